// The built module as a host uses it: loaded with QLibrary, called through GetPga_Alimentatie, its modal
// window driven with real key and mouse events, the results read back through a connection of our own.
//
// The library carries its own copy of everything it is built from, its message-box seam included: boxes
// it shows are real QMessageBox dialogs, found here as the active modal widget.
#include "ModalScript.h"
#include "ModuleLibrary.h"
#include "fixtures/Keys.h"
#include "fixtures/TestEnvironment.h"
#include "pga_alimentatie.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <memory>
#include <optional>

namespace {

enum class CloseBy { F12, CloseBox, MenuItem };

// What a script saw while the window was up.
struct Observed {
    bool windowShown = false;
    bool hostVisible = true;
    int gridRows = -1;
    QPoint windowPosition;
    QSize windowSize;
};

QWidget* moduleControl(const char* name) {
    QWidget* window = ModalScript::ModuleWindow();
    return window != nullptr ? window->findChild<QWidget*>(QLatin1String(name)) : nullptr;
}

bool focusInGrid() {
    QWidget* grid = moduleControl("DBGrid_Alimentatie");
    QWidget* focus = QApplication::focusWidget();
    return grid != nullptr && focus != nullptr && (focus == grid || grid->isAncestorOf(focus));
}

// The grid's cell editor, while it has the focus.
QLineEdit* focusedCellEditor() {
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return editor != nullptr && focusInGrid() ? editor : nullptr;
}

int gridRows() {
    auto* grid = qobject_cast<QAbstractItemView*>(moduleControl("DBGrid_Alimentatie"));
    return grid != nullptr && grid->model() != nullptr ? grid->model()->rowCount() : -1;
}

void clickPage(int index) {
    auto* pages = qobject_cast<QTabWidget*>(moduleControl("PageControl1"));
    if (pages == nullptr) {
        return;
    }
    QTabBar* tabs = pages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
}

QMenu* visibleMenu(const char* name) {
    QWidget* window = ModalScript::ModuleWindow();
    QMenu* menu = window != nullptr ? window->findChild<QMenu*>(QLatin1String(name)) : nullptr;
    return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

QAction* menuAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

bool noModuleWindowLeft() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("Frm_Hoofd")) {
            return false;
        }
    }
    return true;
}

// The first step of every script: the window is up with the focus in the grid (or, when the taxpayer
// was not found, merely up); records what the host and the window look like at that moment.
void whenShown(ModalScript& script, Observed& seen, const QWidget* host, bool focusedGrid = true) {
    script.Then(
        QStringLiteral("the window is shown"),
        [focusedGrid] { return ModalScript::ModuleWindow() != nullptr && (!focusedGrid || focusInGrid()); },
        [&seen, host] {
            QWidget* window = ModalScript::ModuleWindow();
            seen.windowShown = true;
            seen.hostVisible = host != nullptr && host->isVisible();
            seen.gridRows = gridRows();
            seen.windowPosition = window->frameGeometry().topLeft();
            seen.windowSize = window->size();
        });
}

// Changes the amount of the current payment line (the grid starts on the last line) by typing it over,
// moves to the page "Aandeel in %" with a click on its tab and, if given, types the partner share over.
void changeLastLine(ModalScript& script, const QString& amount, const std::optional<QString>& share) {
    script.Then(
        QStringLiteral("the grid has the focus"), [] { return focusInGrid(); },
        [amount] {
            for (int i = 0; i < 3; ++i) {
                SendKey(Qt::Key_Right, Qt::NoModifier,
                        ModalScript::ModuleWindow()); // to the amount column, the last one
            }
            SendText(amount, ModalScript::ModuleWindow());
        });
    script.Then(
        QStringLiteral("the cell editor holds ") + amount,
        [amount] {
            QLineEdit* editor = focusedCellEditor();
            return editor != nullptr && editor->text() == amount;
        },
        [] { clickPage(1); });
    if (!share) {
        return;
    }
    script.Then(
        QStringLiteral("the share field has the focus"),
        [] {
            QWidget* share = moduleControl("DBEdit4");
            return share != nullptr && QApplication::focusWidget() == share;
        },
        [share] {
            SendKey(Qt::Key_End, Qt::NoModifier, ModalScript::ModuleWindow());
            SendKey(Qt::Key_Home, Qt::ShiftModifier, ModalScript::ModuleWindow());
            SendText(*share, ModalScript::ModuleWindow());
        });
    script.Then(
        QStringLiteral("the share field holds ") + *share,
        [share] {
            auto* edit = qobject_cast<QLineEdit*>(moduleControl("DBEdit4"));
            return edit != nullptr && edit->text() == *share;
        },
        [] {});
}

// The first step: the message box the module shows before its window, read and answered with Enter.
struct SeenBox {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

void answerMessageBox(ModalScript& script, SeenBox& seen) {
    script.Then(
        QStringLiteral("the message box"), [] { return ModalScript::ActiveMessageBox() != nullptr; },
        [&seen] {
            auto* box = qobject_cast<QMessageBox*>(ModalScript::ActiveMessageBox());
            seen.text = box->text();
            seen.icon = box->icon();
            QTest::keyClick(box, Qt::Key_Return);
        },
        true);
}

void closeWindow(ModalScript& script, CloseBy closeBy) {
    switch (closeBy) {
    case CloseBy::F12:
        script.Then(
            QStringLiteral("F12"), [] { return ModalScript::ModuleWindow() != nullptr; },
            [] { SendKey(Qt::Key_F12, Qt::NoModifier, ModalScript::ModuleWindow()); });
        break;
    case CloseBy::CloseBox:
        // What the window system delivers for a click on the close box: a close event the window's own
        // code did not start.
        script.Then(
            QStringLiteral("the close box"), [] { return ModalScript::ModuleWindow() != nullptr; },
            [] { ModalScript::ModuleWindow()->close(); });
        break;
    case CloseBy::MenuItem:
        script.Then(
            QStringLiteral("the menu \"Aangifte\""), [] { return ModalScript::ModuleWindow() != nullptr; },
            [] {
                auto* bar = ModalScript::ModuleWindow()->findChild<QMenuBar*>();
                QMenu* aangifte = ModalScript::ModuleWindow()->findChild<QMenu*>(QStringLiteral("Aangifte1"));
                if (bar != nullptr && aangifte != nullptr) {
                    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                                      bar->actionGeometry(aangifte->menuAction()).center());
                }
            });
        script.Then(
            QStringLiteral("the item \"Afsluiten\""),
            [] {
                QMenu* menu = visibleMenu("Aangifte1");
                return menu != nullptr && menuAction(menu, QStringLiteral("Afsluiten")) != nullptr;
            },
            [] {
                QMenu* menu = visibleMenu("Aangifte1");
                QTest::mouseClick(
                    menu, Qt::LeftButton, Qt::NoModifier,
                    menu->actionGeometry(menuAction(menu, QStringLiteral("Afsluiten"))).center());
            });
        break;
    }
}

} // namespace

class EntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void exportsOneSymbol();
    void closePathsWriteTheSplit_data();
    void closePathsWriteTheSplit();
    void twoCallsInARow();
    void unknownTaxpayer();
    void tablesThatCannotBeOpened();
    void failedOpenShowsNoOtherTaxpayersLines_data();
    void failedOpenShowsNoOtherTaxpayersLines();
    void aFailedCloseOffersToLeaveWithoutSaving();
    void hostWindowHiddenDuringTheCall_data();
    void hostWindowHiddenDuringTheCall();
    void unreadArgumentsChangeNothing_data();
    void unreadArgumentsChangeNothing();
    void unloadReleasesTheModule();
    void hostWithoutApplication();
    void hostExitsWithoutUnloading();

private:
    // Every row of a table for one taxpayer (all taxpayers for 0), in a stable order, as text.
    QStringList rows(const QString& table, int id = 0);
    QStringList everything(int id = 0);
    double finalTotal(const QString& table, int id);
    // Runs a call with the script; the script's failures become the test's.
    qint32 runCall(ModalScript& script, qint32 id, const QWidget* host,
                   TPgaPlacement placement = {20, 10, 800, 600}, qint32 reserved = 0);
    // A call on the taxpayer that meets a message box on the way: the script answers the box, notes what
    // it saw once the window showed (the grid not necessarily focused) and closes the window with F12.
    struct PastABox {
        SeenBox box;
        Observed seen;
        qint32 declarant = 0;
        QStringList failures; // of the script
    };
    PastABox callPastABox(qint32 id);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<ModuleLibrary> m_module;
    std::unique_ptr<QWidget> m_host;
};

void EntryTest::init() {
    // The environment first: the module reads the alias file that it points at.
    m_env = std::make_unique<TestEnvironment>();
    m_module = std::make_unique<ModuleLibrary>(QStringLiteral(PGA_MODULE_PATH));
    QVERIFY2(m_module->Load(), qPrintable(m_module->ErrorString()));
    m_host = std::make_unique<QWidget>();
    m_host->setWindowTitle(QStringLiteral("host"));
    m_host->setGeometry(20, 10, 400, 300);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void EntryTest::cleanup() {
    m_host.reset();
    if (m_module) {
        QVERIFY(m_module->Unload());
    }
    m_module.reset();
    m_env.reset();
}

QStringList EntryTest::rows(const QString& table, int id) {
    return m_env->TableRows(table, id != 0 ? QStringLiteral("ID = %1").arg(id) : QString());
}

QStringList EntryTest::everything(int id) {
    return m_env->RowsOfTables({QStringLiteral("Belplichtige"), QStringLiteral("Pga_Alimentatie"),
                                QStringLiteral("Pga_AlimentatieAlg"), QStringLiteral("Tot_Pga"),
                                QStringLiteral("B_Totalen"), QStringLiteral("P_Totalen")},
                               id != 0 ? QStringLiteral("ID = %1").arg(id) : QString());
}

double EntryTest::finalTotal(const QString& table, int id) {
    const QVariant value =
        m_env->ReadValue(QStringLiteral("SELECT PGA_ALIMENTATIE FROM %1 WHERE ID = ?").arg(table), {id});
    return value.isValid() ? value.toDouble() : -1.0;
}

EntryTest::PastABox EntryTest::callPastABox(qint32 id) {
    PastABox result;
    ModalScript script;
    answerMessageBox(script, result.box);
    whenShown(script, result.seen, m_host.get(), false);
    closeWindow(script, CloseBy::F12);
    result.declarant = runCall(script, id, m_host.get());
    result.failures = script.Failures();
    return result;
}

qint32 EntryTest::runCall(ModalScript& script, qint32 id, const QWidget* host, TPgaPlacement placement,
                          qint32 reserved) {
    script.Start();
    return m_module->Call(id, host != nullptr ? quintptr(host->winId()) : 0, placement, reserved);
}

void EntryTest::exportsOneSymbol() {
    QProcess nm;
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-D"), QStringLiteral("--defined-only"), m_module->Path()});
    QVERIFY2(nm.waitForFinished(30000), "nm did not run (binutils)");
    QCOMPARE(nm.exitCode(), 0);
    QStringList symbols;
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty()) {
            symbols << QString::fromLatin1(line.simplified());
        }
    }
    QCOMPARE(symbols.size(), 1);
    const QStringList parts = symbols.first().split(QLatin1Char(' '));
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(1), QStringLiteral("T"));
    QCOMPARE(parts.at(2), QStringLiteral("GetPga_Alimentatie"));
}

void EntryTest::closePathsWriteTheSplit_data() {
    QTest::addColumn<CloseBy>("closeBy");
    QTest::newRow("F12") << CloseBy::F12;
    QTest::newRow("close box") << CloseBy::CloseBox;
    QTest::newRow("menu item Afsluiten") << CloseBy::MenuItem;
}

void EntryTest::closePathsWriteTheSplit() {
    QFETCH(CloseBy, closeBy);
    const QStringList otherTaxpayer = everything(2);
    QCoreApplication* const application = QCoreApplication::instance();

    // Taxpayer 1: lines 3600 + 3600 + 5000 + 1250.50 + 840.25; the last becomes 1000 and the partner's
    // share 40 %, so the grand total is 14 450.50: 60 % is 8 670.30 and 40 % is 5 780.20, each rounded up.
    ModalScript script;
    Observed seen;
    whenShown(script, seen, m_host.get());
    changeLastLine(script, QStringLiteral("1000"), QStringLiteral("40"));
    closeWindow(script, closeBy);
    const qint32 declarant = runCall(script, 1, m_host.get());

    QVERIFY2(script.Failures().isEmpty(), qPrintable(script.Failures().join(QLatin1Char('\n'))));
    QVERIFY(script.Finished());
    QCOMPARE(declarant, 1);
    QVERIFY(seen.windowShown);
    QCOMPARE(seen.gridRows, 5);
    QVERIFY(!seen.hostVisible);
    QVERIFY(m_host->isVisible());
    QCOMPARE(m_env
                 ->ReadValue(
                     QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 1 AND OMSCHRIJVING = ?"),
                     {QStringLiteral("Studiekosten kind uit eerste huwelijk")})
                 .toDouble(),
             1000.0);
    QCOMPARE(m_env->ReadValue(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 1"))
                 .toDouble(),
             40.0);
    QCOMPARE(m_env->ReadValue(QStringLiteral("SELECT ALIMENTATIE FROM Tot_Pga WHERE ID = 1")).toDouble(),
             14450.5);
    QCOMPARE(finalTotal(QStringLiteral("B_Totalen"), 1), 8671.0);
    QCOMPARE(finalTotal(QStringLiteral("P_Totalen"), 1), 5781.0);
    QCOMPARE(everything(2), otherTaxpayer);
    // The host's application served the call, and the call's window went with it.
    QCOMPARE(QCoreApplication::instance(), application);
    QVERIFY(noModuleWindowLeft());
}

void EntryTest::twoCallsInARow() {
    ModalScript first;
    Observed seenFirst;
    whenShown(first, seenFirst, m_host.get());
    changeLastLine(first, QStringLiteral("1000"), QStringLiteral("40"));
    closeWindow(first, CloseBy::F12);
    QCOMPARE(runCall(first, 1, m_host.get()), 1);
    QVERIFY2(first.Failures().isEmpty(), qPrintable(first.Failures().join(QLatin1Char('\n'))));
    const QStringList firstTaxpayer = everything(1);

    // Taxpayer 2 keeps everything: lines 4200 + 1875.40, the last becomes 2000.
    ModalScript second;
    Observed seenSecond;
    whenShown(second, seenSecond, m_host.get());
    changeLastLine(second, QStringLiteral("2000"), std::nullopt);
    closeWindow(second, CloseBy::F12);
    QCOMPARE(runCall(second, 2, m_host.get()), 1);
    QVERIFY2(second.Failures().isEmpty(), qPrintable(second.Failures().join(QLatin1Char('\n'))));

    QCOMPARE(seenFirst.gridRows, 5);
    QCOMPARE(seenSecond.gridRows, 2);
    QCOMPARE(m_env->ReadValue(QStringLiteral("SELECT ALIMENTATIE FROM Tot_Pga WHERE ID = 2")).toDouble(),
             6200.0);
    QCOMPARE(finalTotal(QStringLiteral("B_Totalen"), 2), 6200.0);
    QCOMPARE(finalTotal(QStringLiteral("P_Totalen"), 2), 0.0);
    QCOMPARE(everything(1), firstTaxpayer);
    QCOMPARE(finalTotal(QStringLiteral("B_Totalen"), 1), 8671.0);
    QVERIFY(noModuleWindowLeft());
    QVERIFY(m_host->isVisible());
}

void EntryTest::unknownTaxpayer() {
    const QStringList before = everything();
    const PastABox call = callPastABox(99);

    QVERIFY2(call.failures.isEmpty(), qPrintable(call.failures.join(QLatin1Char('\n'))));
    QCOMPARE(call.box.text, QStringLiteral("Kan record niet vinden"));
    QCOMPARE(call.box.icon, QMessageBox::Critical);
    QVERIFY(call.seen.windowShown);
    QCOMPARE(call.declarant, 1);
    QCOMPARE(everything(), before);
    QVERIFY(m_host->isVisible());
}

void EntryTest::tablesThatCannotBeOpened() {
    // An alias folder without the host's database: opening the tables fails, and still the window shows,
    // closes and gives the host back.
    QVERIFY(m_module->Unload());
    m_env.reset();
    m_env = std::make_unique<TestEnvironment>(TestEnvironment::Content::NoDatabase);
    QVERIFY2(m_module->Load(), qPrintable(m_module->ErrorString()));

    const PastABox call = callPastABox(1);

    QVERIFY2(call.failures.isEmpty(), qPrintable(call.failures.join(QLatin1Char('\n'))));
    QVERIFY2(call.box.text.startsWith(QStringLiteral("Fout bij openen tabellen \n\r")),
             qPrintable(call.box.text));
    QVERIFY(call.seen.windowShown);
    QVERIFY(!call.seen.hostVisible);
    QCOMPARE(call.declarant, 1);
    QVERIFY(m_host->isVisible());
    QVERIFY(noModuleWindowLeft());
}

void EntryTest::failedOpenShowsNoOtherTaxpayersLines_data() {
    QTest::addColumn<bool>("earlierCall");
    QTest::newRow("first call: tables not linked yet") << false;
    QTest::newRow("second call: linked by the first") << true;
}

void EntryTest::failedOpenShowsNoOtherTaxpayersLines() {
    // P_Totalen cannot be opened, after the payment lines are already open and before the taxpayer is
    // found. The grid of taxpayer 3 (who has no lines) must not offer any other taxpayer's lines to edit.
    QFETCH(bool, earlierCall);
    if (earlierCall) {
        ModalScript first;
        Observed seenFirst;
        whenShown(first, seenFirst, m_host.get());
        closeWindow(first, CloseBy::F12);
        QCOMPARE(runCall(first, 2, m_host.get()), 1);
        QVERIFY2(first.Failures().isEmpty(), qPrintable(first.Failures().join(QLatin1Char('\n'))));
    }
    m_env->Exec(QStringLiteral("DROP TABLE P_Totalen"));
    const QStringList before = everything();

    const PastABox call = callPastABox(3);
    QCOMPARE(call.declarant, 1);

    QVERIFY2(call.box.text.startsWith(QStringLiteral("Fout bij openen tabellen \n\r")),
             qPrintable(call.box.text));
    QVERIFY(call.seen.windowShown);
    QVERIFY2(call.seen.gridRows <= 0, qPrintable(QString::number(call.seen.gridRows)));
    QVERIFY2(call.failures.isEmpty(), qPrintable(call.failures.join(QLatin1Char('\n'))));
    QCOMPARE(everything(), before);
    QVERIFY(m_host->isVisible());
}

void EntryTest::aFailedCloseOffersToLeaveWithoutSaving() {
    // The partner share is being edited while another user changes the general row. The close cannot
    // post the share and fails before anything is written: the window stays. The next close asks whether
    // to leave without saving; "Ja" closes the window, writes nothing and gives the host back.
    const QStringList finalTotalsBefore =
        rows(QStringLiteral("B_Totalen")) + rows(QStringLiteral("P_Totalen"));
    ModalScript script;
    Observed seen;
    whenShown(script, seen, m_host.get());
    script.Then(
        QStringLiteral("the grid has the focus"), [] { return focusInGrid(); }, [] { clickPage(1); });
    script.Then(
        QStringLiteral("the share field has the focus"),
        [] {
            QWidget* share = moduleControl("DBEdit4");
            return share != nullptr && QApplication::focusWidget() == share;
        },
        [] {
            SendKey(Qt::Key_End, Qt::NoModifier, ModalScript::ModuleWindow());
            SendKey(Qt::Key_Home, Qt::ShiftModifier, ModalScript::ModuleWindow());
            SendText(QStringLiteral("40"), ModalScript::ModuleWindow());
        });
    int closes = 0;
    script.Then(
        QStringLiteral("the share field holds 40"),
        [] {
            auto* edit = qobject_cast<QLineEdit*>(moduleControl("DBEdit4"));
            return edit != nullptr && edit->text() == QLatin1String("40");
        },
        [&] {
            m_env->Exec(
                QStringLiteral("UPDATE Pga_AlimentatieAlg SET BET_AAN_NAAM = 'Iemand anders' WHERE ID = 1"));
            ++closes;
            ModalScript::ModuleWindow()->close();
        });
    // Each error box is answered; the window is back once none is left.
    script.Then(
        QStringLiteral("the window, still open after the failed close"),
        [] {
            if (QWidget* box = ModalScript::ActiveMessageBox()) {
                QTest::keyClick(box, Qt::Key_Return);
                return false;
            }
            return ModalScript::ModuleWindow() != nullptr;
        },
        [&] {
            ++closes;
            ModalScript::ModuleWindow()->close();
        },
        true);
    QString question;
    script.Then(
        QStringLiteral("the question whether to leave without saving"),
        [] { return ModalScript::ActiveMessageBox() != nullptr; },
        [&] {
            auto* box = qobject_cast<QMessageBox*>(ModalScript::ActiveMessageBox());
            question = box->text();
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            if (yes == nullptr) {
                script.Fail(QStringLiteral("the box has no Yes button: ") + question);
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            QCOMPARE(yes->text(), QStringLiteral("Ja"));
            yes->click();
        },
        true);
    script.Then(
        QStringLiteral("the window closed by the second close"),
        [] { return ModalScript::ModuleWindow() == nullptr; }, [] {});
    QCOMPARE(runCall(script, 1, m_host.get()), 1);

    QVERIFY2(script.Failures().isEmpty(), qPrintable(script.Failures().join(QLatin1Char('\n'))));
    QCOMPARE(closes, 2);
    QCOMPARE(question, QStringLiteral("Wijzigingen niet opslaan en sluiten?"));
    QVERIFY(m_host->isVisible());
    QVERIFY(noModuleWindowLeft());
    // Nothing of the refused edit was written, and the other user's change stands.
    QCOMPARE(m_env->ReadValue(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 1"))
                 .toDouble(),
             25.0);
    QCOMPARE(m_env->ReadValue(QStringLiteral("SELECT BET_AAN_NAAM FROM Pga_AlimentatieAlg WHERE ID = 1"))
                 .toString(),
             QStringLiteral("Iemand anders"));
    QCOMPARE(rows(QStringLiteral("B_Totalen")) + rows(QStringLiteral("P_Totalen")), finalTotalsBefore);
}

void EntryTest::hostWindowHiddenDuringTheCall_data() {
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("normal") << Qt::WindowNoState;
    QTest::newRow("maximised") << Qt::WindowMaximized;
    QTest::newRow("minimised") << Qt::WindowMinimized;
}

void EntryTest::hostWindowHiddenDuringTheCall() {
    QFETCH(Qt::WindowState, state);
    m_host->setWindowState(state);
    QCOMPARE(m_host->windowState(), state);

    ModalScript script;
    Observed seen;
    whenShown(script, seen, m_host.get());
    closeWindow(script, CloseBy::F12);
    QCOMPARE(runCall(script, 2, m_host.get()), 1);

    QVERIFY2(script.Failures().isEmpty(), qPrintable(script.Failures().join(QLatin1Char('\n'))));
    QVERIFY(!seen.hostVisible);
    QVERIFY(m_host->isVisible());
    // Restored: a maximised or minimised host comes back at its normal size.
    QCOMPARE(m_host->windowState(), Qt::WindowNoState);
}

void EntryTest::unreadArgumentsChangeNothing_data() {
    QTest::addColumn<qint32>("reserved");
    QTest::addColumn<qint32>("width");
    QTest::addColumn<qint32>("height");
    QTest::newRow("reserved -1") << qint32(-1) << qint32(800) << qint32(600);
    QTest::newRow("odd width and height") << qint32(0) << qint32(-5) << qint32(100000);
    QTest::newRow("all three") << qint32(0x7fffffff) << qint32(0) << qint32(-1);
}

void EntryTest::unreadArgumentsChangeNothing() {
    QFETCH(qint32, reserved);
    QFETCH(qint32, width);
    QFETCH(qint32, height);

    const auto callOnce = [&](qint32 reservedValue, TPgaPlacement placement, Observed& seen) {
        ModalScript script;
        whenShown(script, seen, m_host.get());
        closeWindow(script, CloseBy::F12);
        const qint32 declarant = runCall(script, 2, m_host.get(), placement, reservedValue);
        if (!script.Failures().isEmpty()) {
            qWarning("%s", qPrintable(script.Failures().join(QLatin1Char('\n'))));
            return -1;
        }
        return declarant;
    };
    Observed plain;
    QCOMPARE(callOnce(0, {30, 40, 400, 300}, plain), 1);
    const QStringList afterPlain = everything();
    Observed odd;
    QCOMPARE(callOnce(reserved, {30, 40, width, height}, odd), 1);

    // The window is held at the host's left and top, whatever else the placement says.
    QCOMPARE(plain.windowPosition, QPoint(30, 40));
    QCOMPARE(odd.windowPosition, plain.windowPosition);
    QCOMPARE(odd.windowSize, plain.windowSize);
    QCOMPARE(everything(), afterPlain);
}

void EntryTest::unloadReleasesTheModule() {
#if !defined(Q_OS_LINUX)
    QSKIP("reads /proc/self");
#else
    // Taxpayer 3 has no final totals: closing creates both rows.
    ModalScript script;
    Observed seen;
    whenShown(script, seen, m_host.get());
    closeWindow(script, CloseBy::F12);
    QCOMPARE(runCall(script, 3, m_host.get()), 1);
    QVERIFY2(script.Failures().isEmpty(), qPrintable(script.Failures().join(QLatin1Char('\n'))));
    QVERIFY(ModuleLibrary::IsMapped(m_module->Path()));
    // Between calls the module keeps its connection to the database.
    QVERIFY(m_env->ConnectionsToTheDatabase() > 0);

    QVERIFY(m_module->Unload());
    QVERIFY(!ModuleLibrary::IsMapped(m_module->Path()));
    // The data module and its database connection went with the module.
    QCOMPARE(m_env->ConnectionsToTheDatabase(), 0);
    QVERIFY(noModuleWindowLeft());
    QVERIFY(rows(QStringLiteral("Pga_Alimentatie"), 3).isEmpty());
    QCOMPARE(finalTotal(QStringLiteral("B_Totalen"), 3), 0.0);
    QCOMPARE(finalTotal(QStringLiteral("P_Totalen"), 3), 0.0);

    // Loaded again, it starts afresh and works as before.
    QVERIFY2(m_module->Load(), qPrintable(m_module->ErrorString()));
    ModalScript again;
    Observed seenAgain;
    whenShown(again, seenAgain, m_host.get());
    closeWindow(again, CloseBy::F12);
    QCOMPARE(runCall(again, 1, m_host.get()), 1);
    QVERIFY2(again.Failures().isEmpty(), qPrintable(again.Failures().join(QLatin1Char('\n'))));
    QCOMPARE(seenAgain.gridRows, 5);
    QCOMPARE(finalTotal(QStringLiteral("B_Totalen"), 1), 10719.0);
    QCOMPARE(finalTotal(QStringLiteral("P_Totalen"), 1), 3573.0);
#endif
}

void EntryTest::hostWithoutApplication() {
#if !defined(Q_OS_LINUX)
    QSKIP("the bare host uses dlopen");
#else
    // A host without any application object: the module creates its own for the call and removes it
    // again when it is unloaded. Taxpayer 3 gets his final totals created by the close.
    m_module->Unload();
    QProcess host;
    host.start(QStringLiteral(PGA_BARE_HOST_PATH), {m_module->Path(), QStringLiteral("3")});
    QVERIFY(host.waitForFinished(60000));
    const QString output = QString::fromUtf8(host.readAllStandardOutput());
    const QString errors = QString::fromUtf8(host.readAllStandardError());
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(output + errors));
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, QStringList({QStringLiteral("application before the call: none"),
                                 QStringLiteral("application during the call: QApplication"),
                                 QStringLiteral("window closed with F12"), QStringLiteral("declarant: 1"),
                                 QStringLiteral("application after the call: QApplication"),
                                 QStringLiteral("application after unload: none"),
                                 QStringLiteral("module mapped after unload: no")}));
    QCOMPARE(finalTotal(QStringLiteral("B_Totalen"), 3), 0.0);
    QCOMPARE(finalTotal(QStringLiteral("P_Totalen"), 3), 0.0);
#endif
}

void EntryTest::hostExitsWithoutUnloading() {
    // A host that keeps the module loaded until its process ends: the module's teardown then runs at exit,
    // after the host's application object and Qt's registry of connections are gone, and must not crash.
    m_module->Unload();
    QProcess host;
    host.start(QStringLiteral(PGA_EXITING_HOST_PATH), {m_module->Path(), QStringLiteral("2")});
    QVERIFY(host.waitForFinished(60000));
    const QString output = QString::fromUtf8(host.readAllStandardOutput());
    const QString errors = QString::fromUtf8(host.readAllStandardError());
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(output + errors));
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, QStringList({QStringLiteral("window closed with F12"), QStringLiteral("declarant: 1"),
                                 QStringLiteral("application destroyed, module still loaded")}));
    QCOMPARE(finalTotal(QStringLiteral("B_Totalen"), 2), 6076.0);
    QCOMPARE(finalTotal(QStringLiteral("P_Totalen"), 2), 0.0);
}

QTEST_MAIN(EntryTest)
#include "EntryTest.moc"
