// The demo host: its list of taxpayers and totals, and its button that calls the built module and shows
// the totals the module wrote. The window of the call is driven with real key and mouse events.
#include "DemoHost.h"

#include "ModalScript.h"
#include "fixtures/Keys.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Session.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <memory>
#include <optional>

namespace {

QWidget* moduleControl(const char* name) {
    QWidget* window = ModalScript::ModuleWindow();
    return window != nullptr ? window->findChild<QWidget*>(QLatin1String(name)) : nullptr;
}

bool focusIn(const char* name) {
    QWidget* control = moduleControl(name);
    QWidget* focus = QApplication::focusWidget();
    return control != nullptr && focus != nullptr && (focus == control || control->isAncestorOf(focus));
}

QStringList rowTexts(const QTableWidget& list, int row) {
    QStringList texts;
    for (int column = 0; column < list.columnCount(); ++column) {
        texts << list.item(row, column)->text();
    }
    return texts;
}

} // namespace

class DemoHostTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listsTaxpayersWithTheirTotals();
    void buttonCallsTheModuleForTheSelectedTaxpayer();
    void moduleThatCannotBeUsed_data();
    void moduleThatCannotBeUsed();

private:
    void makeHost();
    QPushButton* button(const QString& text) const;

    std::unique_ptr<TestEnvironment> m_env;
    std::optional<TAliasInfo> m_alias;
    std::unique_ptr<TDemoHost> m_host;
    QByteArray m_savedModule;
};

void DemoHostTest::init() {
    m_env = std::make_unique<TestEnvironment>();
    m_savedModule = qgetenv("VAQ_PGA_MODULE");
    qputenv("VAQ_PGA_MODULE", PGA_MODULE_PATH);
    m_alias = TSession::Instance().FindAlias(QStringLiteral("VAQ09"));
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
    for (QPushButton* candidate : m_host->findChildren<QPushButton*>()) {
        if (candidate->text() == text) {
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
    QTest::newRow("no entry point") << QByteArray("libm.so.6")
                                    << QStringLiteral(
                                           "De module libm.so.6 bevat de functie GetPga_Alimentatie niet.");
}

void DemoHostTest::moduleThatCannotBeUsed() {
    QFETCH(QByteArray, module);
    QFETCH(QString, message);
    qputenv("VAQ_PGA_MODULE", module);
    makeHost();
    ModalScript script;
    QString shown;
    script.Then(
        QStringLiteral("the message box"), [] { return ModalScript::ActiveMessageBox() != nullptr; },
        [&] {
            auto* box = qobject_cast<QMessageBox*>(ModalScript::ActiveMessageBox());
            shown = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        },
        true);
    script.Start();
    QTest::mouseClick(button(QStringLiteral("Alimentatie enz.")), Qt::LeftButton);
    QVERIFY2(script.Failures().isEmpty(), qPrintable(script.Failures().join(QLatin1Char('\n'))));
    QVERIFY2(shown.startsWith(message), qPrintable(shown));
    QVERIFY(m_host->isVisible());
}

QTEST_MAIN(DemoHostTest)
#include "DemoHostTest.moc"
