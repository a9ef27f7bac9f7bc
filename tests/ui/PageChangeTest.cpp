// Every way of changing pages asks the window first: leaving the payments page posts the line being
// typed and recomputes the category totals before the overview shows them, and a line that cannot be
// posted keeps the user on the page. Driven by real mouse, wheel and key events on the demo database.
#include "WindowFixture.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTabBar>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Each value names one way of asking for another page; changePage() turns it into events. Only the
// two tab clicks and Code use the target index to act. The others move relative to the page shown,
// so for them the target in the test data is purely the page expected afterwards.
enum class PageInput {
    TabClick,     // a click on the target's tab
    TabDblClick,  // a double click on it (the bar takes a double click as a second press)
    PageDown,     // the window's key, from the focused control
    PageUp,       //
    CtrlTab,      // on the focused tab bar, as the page control takes it
    CtrlShiftTab, //
    WheelDown,    // the wheel over the tab bar, the focus where it is
    WheelUp,      //
    Left,         // keys on the focused tab bar
    Right,        //
    Home,         //
    End,          //
    Code,         // the program sets the active page
};

// The window's caption on each page.
const char* const kCaptions[] = {"Alimentatie", "Alimentatie algemeen", "Overzicht Alimentatie"};

} // namespace

// QTest::addColumn and QFETCH carry the values through QVariant, which needs the enum known as a
// metatype. The macro has to stand at global scope, hence outside the unnamed namespace.
Q_DECLARE_METATYPE(PageInput)

class PageChangeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before init() builds the first window, so that the size applies to every window
    // of the run.
    void initTestCase() { SetScreenSizeOverride(QSize(1024, 768)); }
    // QtTest calls this before each data row, not just each test function, so every row gets a
    // fixture of its own.
    void init() { m_fixture = std::make_unique<WindowFixture>(); }
    // Also called after a row that failed. window(), env() and tabBar() dereference the fixture
    // and may only be used between init() and this.
    void cleanup() { m_fixture.reset(); }

    void everyChangeAsksFirst_data();
    void everyChangeAsksFirst();
    void leavingThePaymentsPage_data();
    void leavingThePaymentsPage();
    void leavingTheSecondPage_data();
    void leavingTheSecondPage();

private:
    TFrm_Hoofd& window() const { return m_fixture->Window(); }
    TestEnvironment& env() const { return m_fixture->Env(); }
    QTabBar* tabBar() const { return window().PageControl1->tabBar(); }
    void clickTab(int index);
    void wheel(int delta);
    void changePage(PageInput input, int target);
    // Each stored category total against the sum of the taxpayer's stored lines of that category.
    void verifyTotalsMatchTheLines();

    std::unique_ptr<WindowFixture> m_fixture;
    int m_boxesBeforeInput = 0; // boxes shown while the focus was put where the input needs it
};

void PageChangeTest::clickTab(int index) {
    QTest::mouseClick(tabBar(), Qt::LeftButton, Qt::NoModifier, tabBar()->tabRect(index).center());
    QCoreApplication::processEvents();
}

void PageChangeTest::wheel(int delta) {
    // The event is placed over the tab of the page shown. The direction of the turn, not the tab
    // under the pointer, decides which page is asked for.
    const QPointF at = tabBar()->tabRect(tabBar()->currentIndex()).center();
    // A delta of 120 is one notch of an ordinary mouse wheel; negative turns towards the user and
    // goes to the next tab, positive to the previous one. No pixel delta is given, as with a plain
    // wheel.
    QWheelEvent event(at, tabBar()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent() delivers at once and does not take ownership, which is why the event can live on
    // the stack. It goes straight to the bar and leaves the focus where it was.
    QApplication::sendEvent(tabBar(), &event);
    QCoreApplication::processEvents();
}

void PageChangeTest::changePage(PageInput input, int target) {
    const int current = window().PageControl1->currentIndex();
    switch (input) {
    case PageInput::CtrlTab:
    case PageInput::CtrlShiftTab:
    case PageInput::Left:
    case PageInput::Right:
    case PageInput::Home:
    case PageInput::End:
        // The user gives the tab bar the focus with a click on the tab of the page shown.
        clickTab(current);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tabBar()));
        QCOMPARE(window().PageControl1->currentIndex(), current);
        break;
    default:
        break;
    }
    m_boxesBeforeInput = int(env().MessageBoxes().Boxes().size());
    switch (input) {
    case PageInput::TabClick:
        clickTab(target);
        break;
    case PageInput::TabDblClick:
        QTest::mouseDClick(tabBar(), Qt::LeftButton, Qt::NoModifier, tabBar()->tabRect(target).center());
        break;
    case PageInput::PageDown:
        PressKey(Qt::Key_PageDown);
        break;
    case PageInput::PageUp:
        PressKey(Qt::Key_PageUp);
        break;
    case PageInput::CtrlTab:
        PressKey(Qt::Key_Tab, Qt::ControlModifier);
        break;
    case PageInput::CtrlShiftTab:
        PressKey(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case PageInput::WheelDown:
        wheel(-120);
        break;
    case PageInput::WheelUp:
        wheel(120);
        break;
    case PageInput::Left:
        PressKey(Qt::Key_Left);
        break;
    case PageInput::Right:
        PressKey(Qt::Key_Right);
        break;
    case PageInput::Home:
        PressKey(Qt::Key_Home);
        break;
    case PageInput::End:
        PressKey(Qt::Key_End);
        break;
    case PageInput::Code:
        window().PageControl1->SetActivePage(target);
        break;
    }
    QCoreApplication::processEvents();
}

void PageChangeTest::verifyTotalsMatchTheLines() {
    for (int category = 1; category <= 5; ++category) {
        // The column name is put together from the category number: 5 gives ALIMEN_CAT5. A column
        // name cannot be a bound parameter.
        const double stored =
            env()
                .ReadValue(QStringLiteral("SELECT ALIMEN_CAT%1 FROM Tot_Pga WHERE ID = 1").arg(category))
                .toDouble();
        const double lines = env()
                                 .ReadValue(QStringLiteral("SELECT SUM(BEDRAG) FROM Pga_Alimentatie "
                                                           "WHERE ID = 1 AND CAT = ?"),
                                            {QString::number(category)})
                                 .toDouble();
        // Compared exactly, without tolerance. The message names the category, since the loop
        // would otherwise not tell which of the five differs.
        QVERIFY2(
            stored == lines,
            qPrintable(
                QStringLiteral("category %1: %2 stored, lines %3").arg(category).arg(stored).arg(lines)));
    }
    // The grand total is summed over all lines whatever their category, so a line outside 1 to 5
    // would also show up here as a difference between the totals.
    QCOMPARE(
        env().ReadValue(QStringLiteral("SELECT ALIMENTATIE FROM Tot_Pga WHERE ID = 1")).toDouble(),
        env().ReadValue(QStringLiteral("SELECT SUM(BEDRAG) FROM Pga_Alimentatie WHERE ID = 1")).toDouble());
}

void PageChangeTest::everyChangeAsksFirst_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("allow");
    // The targets are counted from page 0 of three: one step forward gives 1, End gives 2, and
    // Ctrl+Shift+Tab wraps round to 2. The names are matched as text in the test; one without a
    // branch there ends up as a call from the program.
    const struct {
        const char* name;
        int target;
    } inputs[] = {
        {"click", 2},    {"double click", 2},   {"wheel", 1},    {"Right", 1},   {"End", 2},
        {"Ctrl+Tab", 1}, {"Ctrl+Shift+Tab", 2}, {"mnemonic", 2}, {"program", 2},
    };
    for (const auto& row : inputs) {
        QTest::addRow("%s, allowed", row.name) << QString::fromLatin1(row.name) << row.target << true;
        QTest::addRow("%s, refused", row.name) << QString::fromLatin1(row.name) << row.target << false;
    }
}

// The page control on its own: the changing handler runs on the page being left, and a refusal keeps it.
void PageChangeTest::everyChangeAsksFirst() {
    QFETCH(QString, input);
    QFETCH(int, target);
    QFETCH(bool, allow);
    TPageControl pages;
    // The ampersands give the pages the mnemonics Alt+E, Alt+T and Alt+D. The tab widget takes
    // ownership of the line edits. The first page added becomes the current one, so each row
    // starts at index 0.
    for (const char* title : {"&Eerste", "&Tweede", "&Derde"}) {
        pages.addTab(new QLineEdit, QString::fromLatin1(title));
    }
    pages.resize(600, 300);
    QStringList calls;
    // Set only after the pages are added, so that nothing from filling the control lands in the
    // list. The index is read during the call: "changing 0" shows that the old page is still
    // current when the question is asked.
    pages.OnChanging = [&](bool& allowChange) {
        calls << QStringLiteral("changing %1").arg(pages.currentIndex());
        allowChange = allow;
    };
    // Here the same index must already be that of the new page.
    pages.OnChange = [&] { calls << QStringLiteral("change %1").arg(pages.currentIndex()); };
    pages.show();
    // Keyboard focus and mnemonics work only in an active window, and activation comes from the
    // window system some time after show().
    QVERIFY(QTest::qWaitForWindowActive(&pages));
    QTabBar* bar = pages.tabBar();
    bar->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar));
    // Taken after the window is shown, when the tabs have their final layout.
    const QPoint tab = bar->tabRect(target).center();
    if (input == QLatin1String("click")) {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, tab);
    } else if (input == QLatin1String("double click")) {
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, tab);
    } else if (input == QLatin1String("wheel")) {
        QWheelEvent event(QPointF(tab), bar->mapToGlobal(QPointF(tab)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &event);
    } else if (input == QLatin1String("Right")) {
        QTest::keyClick(bar, Qt::Key_Right);
    } else if (input == QLatin1String("End")) {
        QTest::keyClick(bar, Qt::Key_End);
    } else if (input == QLatin1String("Ctrl+Tab")) {
        QTest::keyClick(bar, Qt::Key_Tab, Qt::ControlModifier);
    } else if (input == QLatin1String("Ctrl+Shift+Tab")) {
        QTest::keyClick(bar, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (input == QLatin1String("mnemonic")) {
        // Alt+D belongs to "&Derde", the third page, index 2.
        QTest::keyClick(bar, Qt::Key_D, Qt::AltModifier);
    } else {
        // SetActivePage() returns whether the page was changed, so its result must equal the
        // handler's answer.
        QCOMPARE(pages.SetActivePage(target), allow);
    }
    QCoreApplication::processEvents();

    // An allowed click on the third tab gives "changing 0", "change 2"; a refused one gives just
    // "changing 0". Comparing the whole list also checks the order, and that one input asks once,
    // even a double click.
    QStringList expected{QStringLiteral("changing 0")};
    if (allow) {
        expected << QStringLiteral("change %1").arg(target);
    }
    QCOMPARE(calls, expected);
    QCOMPARE(pages.currentIndex(), allow ? target : 0);
}

void PageChangeTest::leavingThePaymentsPage_data() {
    QTest::addColumn<PageInput>("input");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("postable");
    // The start is page 0, so Page Up and Ctrl+Shift+Tab wrap round to the overview, index 2.
    // Left, Home and wheel up have no row here, as page 0 is the first; they are in the table for
    // the second page.
    const struct {
        const char* name;
        PageInput input;
        int target;
    } inputs[] = {
        {"tab click on the overview", PageInput::TabClick, 2},
        {"tab click on the second page", PageInput::TabClick, 1},
        {"double click on the overview's tab", PageInput::TabDblClick, 2},
        {"Page Down", PageInput::PageDown, 1},
        {"Page Up", PageInput::PageUp, 2},
        {"Ctrl+Tab", PageInput::CtrlTab, 1},
        {"Ctrl+Shift+Tab", PageInput::CtrlShiftTab, 2},
        {"wheel down over the tabs", PageInput::WheelDown, 1},
        {"Right on the tab bar", PageInput::Right, 1},
        {"End on the tab bar", PageInput::End, 2},
        {"from the program", PageInput::Code, 2},
    };
    for (const auto& row : inputs) {
        QTest::addRow("%s", row.name) << row.input << row.target << true;
        QTest::addRow("%s, the line deleted meanwhile", row.name) << row.input << row.target << false;
    }
}

// The amount of the last line is typed over and the cell left open; then the page is changed.
void PageChangeTest::leavingThePaymentsPage() {
    QFETCH(PageInput, input);
    QFETCH(int, target);
    QFETCH(bool, postable);
    TFrm_Hoofd& w = m_fixture->Show(1);
    TDBGrid& grid = *w.DBGrid_Alimentatie;
    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid));
    // The last line is the only one of category 5 (840,25).
    const QString description = lines.FieldByName(QStringLiteral("OMSCHRIJVING")).AsString();
    QCOMPARE(lines.FieldByName(QStringLiteral("CAT")).AsString(), QStringLiteral("5"));
    QCOMPARE(w.DBEdit3->text(), QStringLiteral("840"));
    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_Tab);
    QCOMPARE(grid.SelectedIndex(), 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9000"));
    QVERIFY(grid.InplaceEditor() != nullptr);
    QCOMPARE(grid.InplaceEditor()->text(), QStringLiteral("9000"));
    QCOMPARE(lines.State(), TDataSetState::Edit);
    if (!postable) {
        env().Exec(QStringLiteral("DELETE FROM Pga_Alimentatie WHERE ID = 1 AND OMSCHRIJVING = ?"),
                   {description});
    }

    changePage(input, target);

    if (postable) {
        QCOMPARE(w.PageControl1->currentIndex(), target);
        QCOMPARE(w.windowTitle(), QString::fromLatin1(kCaptions[target]));
        QCOMPARE(env()
                     .ReadValue(QStringLiteral(
                                    "SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 1 AND OMSCHRIJVING = ?"),
                                {description})
                     .toDouble(),
                 9000.0);
        verifyTotalsMatchTheLines();
        QCOMPARE(env().ReadValue(QStringLiteral("SELECT ALIMEN_CAT5 FROM Tot_Pga WHERE ID = 1")).toDouble(),
                 9000.0);
        // The overview shows the new sums (14 290,75 - 840,25 + 9 000).
        QCOMPARE(w.DBEdit3->text(), QStringLiteral("9.000"));
        QCOMPARE(w.DBEdit5->text(), QStringLiteral("22.451"));
        QVERIFY(TotalsCurrent);
        QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
    } else {
        // The post was refused: the page stays, with the line still being edited, and nothing is stored.
        QCOMPARE(w.PageControl1->currentIndex(), 0);
        QCOMPARE(w.windowTitle(), QStringLiteral("Alimentatie enz."));
        // One failure, one box; the click that gave the tab bar the focus was a try of its own.
        QCOMPARE(env().MessageBoxes().Boxes().size(), m_boxesBeforeInput + 1);
        QVERIFY2(env().MessageBoxes().Texts().last().startsWith(
                     QStringLiteral("Fout bij opslaan (Alimentatie)/Pga ")),
                 qPrintable(env().MessageBoxes().Texts().join('|')));
        QCOMPARE(lines.State(), TDataSetState::Edit);
        QCOMPARE(lines.FieldByName(QStringLiteral("BEDRAG")).AsCurrency(), Currency::FromWhole(9000));
        QCOMPARE(env()
                     .ReadValue(QStringLiteral(
                                    "SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 1 AND OMSCHRIJVING = ?"),
                                {description})
                     .toInt(),
                 0);
        QCOMPARE(env().ReadValue(QStringLiteral("SELECT ALIMEN_CAT5 FROM Tot_Pga WHERE ID = 1")).toDouble(),
                 840.25);
        QCOMPARE(w.DBEdit3->text(), QStringLiteral("840"));
    }
}

void PageChangeTest::leavingTheSecondPage_data() {
    QTest::addColumn<PageInput>("input");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("postable");
    // Page 1 lies in the middle, so both directions lead to a real neighbour without wrapping:
    // back to 0, forward to 2.
    const struct {
        const char* name;
        PageInput input;
        int target;
    } inputs[] = {
        {"tab click", PageInput::TabClick, 0},          {"Page Down", PageInput::PageDown, 2},
        {"Ctrl+Shift+Tab", PageInput::CtrlShiftTab, 0}, {"wheel up over the tabs", PageInput::WheelUp, 0},
        {"Left on the tab bar", PageInput::Left, 0},    {"Right on the tab bar", PageInput::Right, 2},
        {"Home on the tab bar", PageInput::Home, 0},    {"End on the tab bar", PageInput::End, 2},
        {"from the program", PageInput::Code, 0},
    };
    for (const auto& row : inputs) {
        QTest::addRow("%s", row.name) << row.input << row.target << true;
        QTest::addRow("%s, the row deleted meanwhile", row.name) << row.input << row.target << false;
    }
}

// A new partner share is typed on the second page; then the page is changed.
void PageChangeTest::leavingTheSecondPage() {
    QFETCH(PageInput, input);
    QFETCH(int, target);
    QFETCH(bool, postable);
    TFrm_Hoofd& w = m_fixture->Show(1);
    PressKey(Qt::Key_PageDown);
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit4));
    PressKey(Qt::Key_Home);
    PressKey(Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(w.DBEdit4, QStringLiteral("40"));
    QCOMPARE(w.DBEdit4->text(), QStringLiteral("40"));
    if (!postable) {
        env().Exec(QStringLiteral("DELETE FROM Pga_AlimentatieAlg WHERE ID = 1"));
    }

    changePage(input, target);

    const QVariant stored =
        env().ReadValue(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 1"));
    if (postable) {
        QCOMPARE(w.PageControl1->currentIndex(), target);
        QCOMPARE(w.windowTitle(), QString::fromLatin1(kCaptions[target]));
        QCOMPARE(stored.toDouble(), 40.0);
        QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
    } else {
        QCOMPARE(w.PageControl1->currentIndex(), 1);
        QCOMPARE(w.windowTitle(), QString::fromLatin1(kCaptions[1]));
        QVERIFY(!stored.isValid());
        QVERIFY2(!env().MessageBoxes().Boxes().isEmpty(), "the refused post is reported");
        QCOMPARE(DataModule1->Tbl_Pga_AlimentatieAlg->State(), TDataSetState::Edit);
    }
}

// Supplies main() with the QApplication the widgets need. The moc output is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(PageChangeTest)
#include "PageChangeTest.moc"
