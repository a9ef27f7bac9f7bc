// The demo host: its list of taxpayers and totals, and its button, Enter on the list, Alt+A and a
// double-click that call the built module and show the totals the module wrote; after each call the host
// is where it was with the same taxpayer selected. The window of the call is driven with real key and
// mouse events.
#include "DemoHost.h"

#include "ModalScript.h"
#include "fixtures/Keys.h"
#include "fixtures/TestEnvironment.h"
#include "hostdb/HostDatabase.h"
#include "platform/db/Session.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <memory>
#include <optional>

namespace {

// Null both while the module's window is not up and when it has no child with that object name, so
// script conditions can ask before the window exists.
QWidget* moduleControl(const char* name) {
    QWidget* window = ModalScript::ModuleWindow();
    return window != nullptr ? window->findChild<QWidget*>(QLatin1String(name)) : nullptr;
}

// A focused descendant counts too: while a grid cell is edited, the focus is in the editor inside
// the grid, not in the grid itself.
bool focusIn(const char* name) {
    QWidget* control = moduleControl(name);
    QWidget* focus = QApplication::focusWidget();
    return control != nullptr && focus != nullptr && (focus == control || control->isAncestorOf(focus));
}

// Needs an item in every cell of the row, since item() gives null for a cell that was never
// filled.
QStringList rowTexts(const QTableWidget& list, int row) {
    QStringList texts;
    for (int column = 0; column < list.columnCount(); ++column) {
        texts << list.item(row, column)->text();
    }
    return texts;
}

// The ways a user calls the module from the host.
enum class CallBy { ButtonClick, Enter, Return, AltA, DoubleClick };

} // namespace

Q_DECLARE_METATYPE(CallBy)

class DemoHostTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listsTaxpayersWithTheirTotals();
    void buttonCallsTheModuleForTheSelectedTaxpayer();
    void moduleThatCannotBeUsed_data();
    void moduleThatCannotBeUsed();
    void eachWayCallsTheModuleForTheSelectedTaxpayer_data();
    void eachWayCallsTheModuleForTheSelectedTaxpayer();
    void longListShowsTheSamePartAfterACall();

private:
    void makeHost();
    // Calls the module as the user does by `how`, with the script running, and returns once the call
    // has returned.
    void callBy(CallBy how, ModalScript& script);
    QPushButton* button(const QString& text) const;

    std::unique_ptr<TestEnvironment> m_env;
    std::optional<TAliasInfo> m_alias;
    std::unique_ptr<TDemoHost> m_host;
    // Null when the variable was not set, which cleanup() tells apart from a value to put back.
    QByteArray m_savedModule;
};

void DemoHostTest::init() {
    // Built first and dropped last in cleanup(), so that the alias lookup and the host's whole
    // life fall within it.
    m_env = std::make_unique<TestEnvironment>();
    m_savedModule = qgetenv("VAQ_PGA_MODULE");
    qputenv("VAQ_PGA_MODULE", PGA_MODULE_PATH);
    m_alias = TSession::Instance().FindAlias(QStringLiteral("VAQ09"));
    // A failure here keeps the test function from running, so makeHost() may dereference the
    // alias.
    QVERIFY(m_alias);
}

void DemoHostTest::cleanup() {
    m_host.reset(); // unloads the module
    if (m_savedModule.isNull()) {
        qunsetenv("VAQ_PGA_MODULE");
    } else {
        qputenv("VAQ_PGA_MODULE", m_savedModule);
    }
    m_env.reset();
}

void DemoHostTest::makeHost() {
    m_host = std::make_unique<TDemoHost>(*m_alias, QStringLiteral("Database VAQ09"));
    m_host->move(50, 40);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

QPushButton* DemoHostTest::button(const QString& text) const {
    // By its caption as shown: without the mnemonic's marker.
    for (QPushButton* candidate : m_host->findChildren<QPushButton*>()) {
        if (candidate->text().remove(QLatin1Char('&')) == text) {
            return candidate;
        }
    }
    return nullptr;
}

void DemoHostTest::listsTaxpayersWithTheirTotals() {
    makeHost();
    auto* list = m_host->findChild<QTableWidget*>(QStringLiteral("Taxpayers"));
    QVERIFY(list);
    QCOMPARE(list->rowCount(), 3);
    // Taxpayer 1 before any call: the lines add up to 14 290.75 and the partner's share is 25 %,
    // so 10 718.06 and 3 572.69, each rounded up. Taxpayer 2 has 6 075.40 and no partner share,
    // hence 6.076 and 0.
    QCOMPARE(rowTexts(*list, 0), QStringList({"1", "H.J. van Dommelen", "ja", QStringLiteral("10.719"),
                                              QStringLiteral("3.573")}));
    QCOMPARE(rowTexts(*list, 1), QStringList({"2", "P. Jansen", "nee", QStringLiteral("6.076"), "0"}));
    QCOMPARE(rowTexts(*list, 2), QStringList({"3", "K. Smit-Brouwer", "-", "-", "-"}));
}

void DemoHostTest::buttonCallsTheModuleForTheSelectedTaxpayer() {
    makeHost();
    auto* list = m_host->findChild<QTableWidget*>(QStringLiteral("Taxpayers"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(0, 1)).center());
    QPushButton* call = button(QStringLiteral("Alimentatie enz."));
    QVERIFY(call);

    // Taxpayer 1: the last line 840.25 becomes 1000 and the share 40 %, so 14 450.50 splits 8 671 / 5 781.
    ModalScript script;
    bool hostVisible = true;
    QPoint windowPosition;
    script.Then(
        QStringLiteral("the window is shown"),
        [] { return ModalScript::ModuleWindow() != nullptr && focusIn("DBGrid_Alimentatie"); },
        [&] {
            hostVisible = m_host->isVisible();
            windowPosition = ModalScript::ModuleWindow()->frameGeometry().topLeft();
            for (int i = 0; i < 3; ++i) {
                SendKey(Qt::Key_Right, Qt::NoModifier, ModalScript::ModuleWindow());
            }
            SendText(QStringLiteral("1000"));
        });
    script.Then(
        QStringLiteral("the amount is typed"),
        [] {
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor != nullptr && focusIn("DBGrid_Alimentatie") &&
                   editor->text() == QLatin1String("1000");
        },
        [] {
            auto* pages = qobject_cast<QTabWidget*>(moduleControl("PageControl1"));
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, Qt::NoModifier,
                              pages->tabBar()->tabRect(1).center());
        });
    script.Then(
        QStringLiteral("the share field has the focus"), [] { return focusIn("DBEdit4"); },
        [] {
            SendKey(Qt::Key_End, Qt::NoModifier, ModalScript::ModuleWindow());
            SendKey(Qt::Key_Home, Qt::ShiftModifier, ModalScript::ModuleWindow());
            SendText(QStringLiteral("40"));
            SendKey(Qt::Key_F12, Qt::NoModifier, ModalScript::ModuleWindow());
        });
    const QPoint hostPosition = m_host->frameGeometry().topLeft();
    script.Start();
    QTest::mouseClick(call, Qt::LeftButton);

    QVERIFY2(script.Failures().isEmpty(), qPrintable(script.Failures().join(QLatin1Char('\n'))));
    QVERIFY(script.Finished());
    QVERIFY(!hostVisible);
    QVERIFY(m_host->isVisible());
    // The host handed over its own position.
    QCOMPARE(windowPosition, hostPosition);
    QCOMPARE(rowTexts(*list, 0),
             QStringList({"1", "H.J. van Dommelen", "ja", QStringLiteral("8.671"), QStringLiteral("5.781")}));
    QCOMPARE(list->selectedItems().value(0)->row(), 0);
    auto* status = m_host->findChild<QLabel*>(QStringLiteral("Status"));
    QVERIFY(status);
    QCOMPARE(status->text(),
             QStringLiteral("Belastingplichtige 1 (H.J. van Dommelen): aftrek belastingplichtige "
                            "8.671, aftrek partner 5.781; aangever 1."));
}

void DemoHostTest::moduleThatCannotBeUsed_data() {
    QTest::addColumn<QByteArray>("module");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such file") << QByteArray("/nonexistent/libpga_alimentatie.so")
                                  << QStringLiteral(
                                         "De module \"Alimentatie enz.\" kan niet worden geladen.");
    // The C maths library does load, so this row gets past loading and fails on the lookup of the
    // function.
    QTest::newRow("no entry point") << QByteArray("libm.so.6")
                                    << QStringLiteral(
                                           "De module libm.so.6 bevat de functie GetPga_Alimentatie niet.");
}

void DemoHostTest::moduleThatCannotBeUsed() {
    QFETCH(QByteArray, module);
    QFETCH(QString, message);
    // Replaces the path set by init() before the host is made; cleanup() restores the value from
    // before the test.
    qputenv("VAQ_PGA_MODULE", module);
    makeHost();
    ModalScript script;
    QString shown;
    script.Then(
        QStringLiteral("the message box"), [] { return ModalScript::ActiveMessageBox() != nullptr; },
        [&] {
            auto* box = qobject_cast<QMessageBox*>(ModalScript::ActiveMessageBox());
            shown = box->text();
            // Enter answers the box; until then the click on the host's button does not return.
            QTest::keyClick(box, Qt::Key_Return);
        },
        true);
    script.Start();
    QTest::mouseClick(button(QStringLiteral("Alimentatie enz.")), Qt::LeftButton);
    QVERIFY2(script.Failures().isEmpty(), qPrintable(script.Failures().join(QLatin1Char('\n'))));
    // Only the start is compared, which leaves room for further details after the message.
    QVERIFY2(shown.startsWith(message), qPrintable(shown));
    QVERIFY(m_host->isVisible());
}

void DemoHostTest::callBy(CallBy how, ModalScript& script) {
    auto* list = m_host->findChild<QTableWidget*>(QStringLiteral("Taxpayers"));
    script.Start();
    switch (how) {
    case CallBy::ButtonClick:
        QTest::mouseClick(button(QStringLiteral("Alimentatie enz.")), Qt::LeftButton);
        break;
    case CallBy::Enter:
        QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    case CallBy::Return:
        QTest::keyClick(list, Qt::Key_Return);
        break;
    case CallBy::AltA:
        // The button's mnemonic: the button clicks itself a moment later, from the event loop.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(script.Finished() || !script.Failures().isEmpty(), 30000);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        break;
    case CallBy::DoubleClick: {
        // As a window system delivers it: a click, then the second press as a double-click (QTest's
        // double-click alone leaves out the first press).
        const QPoint where = list->visualItemRect(list->currentItem()).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, where);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, where);
        break;
    }
    }
}

void DemoHostTest::eachWayCallsTheModuleForTheSelectedTaxpayer_data() {
    QTest::addColumn<CallBy>("how");
    QTest::newRow("button click") << CallBy::ButtonClick;
    QTest::newRow("Enter on the list") << CallBy::Enter;
    QTest::newRow("Return on the list") << CallBy::Return;
    QTest::newRow("Alt+A") << CallBy::AltA;
    QTest::newRow("double-click on the taxpayer") << CallBy::DoubleClick;
}

void DemoHostTest::eachWayCallsTheModuleForTheSelectedTaxpayer() {
    QFETCH(CallBy, how);
    makeHost();
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    auto* list = m_host->findChild<QTableWidget*>(QStringLiteral("Taxpayers"));
    QVERIFY(list);
    // Taxpayer 2, not the first one: selected with the mouse, the focus in the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(1, 1)).center());
    QCOMPARE(list->currentRow(), 1);
    if (how == CallBy::ButtonClick) {
        button(QStringLiteral("Alimentatie enz."))->setFocus(Qt::TabFocusReason);
    }
    QWidget* const focused = QApplication::focusWidget();
    QVERIFY(focused);
    const QRect geometry = m_host->geometry();

    // Taxpayer 2's share 0 becomes 50 %: 6 075,40 splits 3 038 / 3 038, both rounded up.
    ModalScript first;
    first.Then(
        QStringLiteral("the window is shown"),
        [] { return ModalScript::ModuleWindow() != nullptr && focusIn("DBGrid_Alimentatie"); },
        [] { SendKey(Qt::Key_PageDown, Qt::NoModifier, ModalScript::ModuleWindow()); });
    first.Then(
        QStringLiteral("the share field has the focus"), [] { return focusIn("DBEdit4"); },
        [] {
            SendKey(Qt::Key_End, Qt::NoModifier, ModalScript::ModuleWindow());
            SendKey(Qt::Key_Home, Qt::ShiftModifier, ModalScript::ModuleWindow());
            SendText(QStringLiteral("50"));
            SendKey(Qt::Key_F12, Qt::NoModifier, ModalScript::ModuleWindow());
        });
    callBy(how, first);
    QVERIFY2(first.Failures().isEmpty(), qPrintable(first.Failures().join(QLatin1Char('\n'))));
    QVERIFY(first.Finished());

    QCOMPARE(
        m_env->ReadValue(QStringLiteral("SELECT PGA_ALIMENTATIE FROM B_Totalen WHERE ID = 2")).toDouble(),
        3038.0);
    QCOMPARE(
        m_env->ReadValue(QStringLiteral("SELECT PGA_ALIMENTATIE FROM P_Totalen WHERE ID = 2")).toDouble(),
        3038.0);
    QCOMPARE(rowTexts(*list, 0), QStringList({"1", "H.J. van Dommelen", "ja", QStringLiteral("10.719"),
                                              QStringLiteral("3.573")}));
    QCOMPARE(rowTexts(*list, 1),
             QStringList({"2", "P. Jansen", "nee", QStringLiteral("3.038"), QStringLiteral("3.038")}));

    // After each call: the host where and as large as it was, the same taxpayer selected, the focus back.
    for (int call = 1; call <= 2; ++call) {
        QVERIFY(m_host->isVisible());
        QCOMPARE(m_host->geometry(), geometry);
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list->selectionModel()->selectedRows().value(0).row(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), focused);
        if (call == 2) {
            break;
        }
        ModalScript again;
        again.Then(
            QStringLiteral("the window is shown again"),
            [] { return ModalScript::ModuleWindow() != nullptr && focusIn("DBGrid_Alimentatie"); },
            [] { SendKey(Qt::Key_F12, Qt::NoModifier, ModalScript::ModuleWindow()); });
        callBy(how, again);
        QVERIFY2(again.Failures().isEmpty(), qPrintable(again.Failures().join(QLatin1Char('\n'))));
        QVERIFY(again.Finished());
    }
}

void DemoHostTest::longListShowsTheSamePartAfterACall() {
    QSqlDatabase db = m_env->ReadBack();
    hostdb::GenerateLarge(db, 300, 1);
    makeHost();
    auto* list = m_host->findChild<QTableWidget*>(QStringLiteral("Taxpayers"));
    QVERIFY(list);
    // Down the list by the keys, to a taxpayer far enough down that the list is scrolled.
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(list, Qt::Key_PageUp);
    }
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(list, Qt::Key_Down);
    }
    const int row = list->currentRow();
    const QString id = list->item(row, 0)->text();
    const int scrolledTo = list->verticalScrollBar()->value();
    QVERIFY(scrolledTo > 0);

    ModalScript script;
    script.Then(
        QStringLiteral("the window is shown"),
        [] { return ModalScript::ModuleWindow() != nullptr && focusIn("DBGrid_Alimentatie"); },
        [] { SendKey(Qt::Key_F12, Qt::NoModifier, ModalScript::ModuleWindow()); });
    callBy(CallBy::Return, script);
    QVERIFY2(script.Failures().isEmpty(), qPrintable(script.Failures().join(QLatin1Char('\n'))));
    QVERIFY(script.Finished());

    QCOMPARE(list->currentRow(), row);
    QCOMPARE(list->item(list->currentRow(), 0)->text(), id);
    QCOMPARE(list->verticalScrollBar()->value(), scrolledTo);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
}

// Makes the QApplication that the widgets need. The .moc file is included because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(DemoHostTest)
#include "DemoHostTest.moc"
