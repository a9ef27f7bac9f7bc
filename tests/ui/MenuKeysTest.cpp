// The keyboard's way into the menu bar and back out of it, and Alt held with a character key, on the real
// window over the demo database: F10 or Alt alone selects the bar without opening a menu, leaving it gives
// the focus back to the control that had it, and an Alt chord never types into the grid.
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

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QtTest>

namespace {

enum class MenuAccess { F10, AltAlone };
// How the user left the window before the next one was made.
enum class LeftBy {
    F12,           // the key, the menu bar untouched
    MenuByMouse,   // "Afsluiten" clicked in the open menu
    MenuByKeys,    // F10, Down to open the menu, Down to "Afsluiten", Enter
    BarSelected,   // F10, and the window freed while the bar was selected
    MenuOpen,      // the menu clicked open, and the window freed while it was open
    PointerOnMenu, // "Aangifte" under the mouse pointer when the window was closed with F12
};
enum class MenuLeave { Escape, SameKeyAgain };
// Where the keys went before the menu key.
enum class Cell {
    Grid,     // the grid itself, no cell open
    Typing,   // the cell editor, an amount typed into it
    Selected, // the cell editor opened by F2, its whole text selected
};

} // namespace

Q_DECLARE_METATYPE(MenuAccess)
Q_DECLARE_METATYPE(MenuLeave)
Q_DECLARE_METATYPE(Cell)
Q_DECLARE_METATYPE(LeftBy)

class MenuKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetScreenSizeOverride(QSize(1024, 768)); }
    void init();
    void cleanup() { m_fixture.reset(); }

    void menuBarAndBack_data();
    void menuBarAndBack();
    void clickOutOfTheMenuBarLeavesTheGrid();
    void menuOpenedFromTheBar_data();
    void menuOpenedFromTheBar();
    void fieldAfterTheMenuBar_data();
    void fieldAfterTheMenuBar();
    void altChordTypesNothing_data();
    void altChordTypesNothing();
    void altChordTypesNothingInAField_data();
    void altChordTypesNothingInAField();
    void nextWindowsMenuBarAsNew_data();
    void nextWindowsMenuBarAsNew();

private:
    TFrm_Hoofd& window() const { return m_fixture->Window(); }
    TestEnvironment& env() const { return m_fixture->Env(); }
    TDBGrid& grid() const { return *window().DBGrid_Alimentatie; }
    TTable& lines() const { return *DataModule1->Tbl_Pga_Alimentatie; }
    void useMenuKey(MenuAccess access);
    // Opens the menu "Aangifte" with a click on the bar.
    void clickMenuOpen(TFrm_Hoofd& w);
    // The taxpayer's stored lines, one text.
    QStringList storedLines();

    std::unique_ptr<WindowFixture> m_fixture;
};

void MenuKeysTest::init() {
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->Show(1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid()));
}

void MenuKeysTest::useMenuKey(MenuAccess access) {
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target != nullptr);
    if (access == MenuAccess::F10) {
        QTest::keyClick(target, Qt::Key_F10);
    } else {
        QTest::keyPress(target, Qt::Key_Alt);
        QTest::keyRelease(target, Qt::Key_Alt);
    }
    QCoreApplication::processEvents();
}

void MenuKeysTest::clickMenuOpen(TFrm_Hoofd& w) {
    QTest::mouseClick(w.MainMenu1, Qt::LeftButton, {},
                      w.MainMenu1->actionGeometry(w.Aangifte1->menuAction()).center());
    QTRY_VERIFY(w.Aangifte1->isVisible());
}

QStringList MenuKeysTest::storedLines() {
    return env().TableRows(QStringLiteral("Pga_Alimentatie"), QStringLiteral("ID = 1"));
}

void MenuKeysTest::menuBarAndBack_data() {
    QTest::addColumn<MenuAccess>("access");
    QTest::addColumn<MenuLeave>("leave");
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QString>("stored"); // what the cell holds once "4" is typed and the line left
    const struct {
        const char* name;
        Cell cell;
        const char* stored;
    } cells[] = {
        {"on the grid", Cell::Grid, "4"},
        {"in an amount being typed", Cell::Typing, "4"},
        {"in a cell opened by F2", Cell::Selected, "4"},
    };
    for (const auto& cell : cells) {
        QTest::addRow("F10, Escape, %s", cell.name)
            << MenuAccess::F10 << MenuLeave::Escape << cell.cell << QString::fromLatin1(cell.stored);
        QTest::addRow("Alt alone, Escape, %s", cell.name)
            << MenuAccess::AltAlone << MenuLeave::Escape << cell.cell << QString::fromLatin1(cell.stored);
    }
    QTest::newRow("F10, F10 again") << MenuAccess::F10 << MenuLeave::SameKeyAgain << Cell::Grid << "4";
    QTest::newRow("Alt alone, Alt again")
        << MenuAccess::AltAlone << MenuLeave::SameKeyAgain << Cell::Grid << "4";
}

// After the menu bar the user is where they were: the same line, the same cell, the editor as it was, so
// the digit typed next lands where the cursor is, and leaving the line stores it.
void MenuKeysTest::menuBarAndBack() {
    QFETCH(MenuAccess, access);
    QFETCH(MenuLeave, leave);
    QFETCH(Cell, cell);
    QFETCH(QString, stored);
    TFrm_Hoofd& w = window();
    QMenuBar* bar = w.MainMenu1;
    const QString lastLine = lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString();
    switch (cell) {
    case Cell::Grid:
        PressKey(Qt::Key_Up); // a line above the last, which the trip must not change
        break;
    case Cell::Typing:
        PressKey(Qt::Key_Tab);
        PressKey(Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9000"));
        QCOMPARE(lines().State(), TDataSetState::Edit);
        break;
    case Cell::Selected:
        PressKey(Qt::Key_Up);
        PressKey(Qt::Key_F2);
        QVERIFY(grid().EditorMode());
        QCOMPARE(grid().InplaceEditor()->selectedText(), grid().InplaceEditor()->text());
        break;
    }
    const int column = grid().SelectedIndex();
    const QString line = lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString();
    QCOMPARE(line != lastLine, cell != Cell::Typing);
    QWidget* focusBefore = QApplication::focusWidget();
    QCOMPARE(focusBefore == &grid(), cell == Cell::Grid);

    useMenuKey(access);

    // The bar is selected at its first menu, which stays closed.
    QCOMPARE(bar->activeAction(), w.Aangifte1->menuAction());
    QVERIFY(!w.Aangifte1->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar));
    if (cell == Cell::Typing) {
        // Keyboard access to the menu is a system command: the line being typed is posted first.
        QCOMPARE(env()
                     .ReadValue(QStringLiteral(
                                    "SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 1 AND OMSCHRIJVING = ?"),
                                {lastLine})
                     .toDouble(),
                 9000.0);
        QCOMPARE(env().ReadValue(QStringLiteral("SELECT ALIMEN_CAT5 FROM Tot_Pga WHERE ID = 1")).toDouble(),
                 9000.0);
    }

    if (leave == MenuLeave::Escape) {
        PressKey(Qt::Key_Escape);
    } else {
        useMenuKey(access);
    }

    QCOMPARE(bar->activeAction(), nullptr);
    QVERIFY(!w.Aangifte1->isVisible());
    QCOMPARE(QApplication::focusWidget(), focusBefore);
    QCOMPARE(grid().SelectedIndex(), column);
    QCOMPARE(lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), line);

    if (cell != Cell::Grid) {
        // The open cell shows its whole text selected (the posted amount read back, or as F2 opened it).
        QVERIFY(grid().EditorMode());
        QVERIFY(!grid().InplaceEditor()->text().isEmpty());
        QCOMPARE(grid().InplaceEditor()->selectedText(), grid().InplaceEditor()->text());
    }
    QVERIFY(SendKey(Qt::Key_4));
    QCOMPARE(grid().InplaceEditor()->text(), stored);
    PressKey(Qt::Key_Up);
    QCOMPARE(lines().State(), TDataSetState::Browse);
    const char* const fields[] = {"CAT", "OMSCHRIJVING", "BEDRAG"};
    QCOMPARE(env()
                 .ReadValue(QStringLiteral("SELECT %1 FROM Pga_Alimentatie WHERE ID = 1 AND OMSCHRIJVING = ?")
                                .arg(QLatin1String(fields[column])),
                            {line})
                 .toString(),
             stored);
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
}

// Leaving the bar by a click elsewhere leaves the grid too: a click on the hint panel hands the focus back
// to the grid, which is entered anew and goes to its last line.
void MenuKeysTest::clickOutOfTheMenuBarLeavesTheGrid() {
    TFrm_Hoofd& w = window();
    const QString lastLine = lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString();
    PressKey(Qt::Key_Up);
    QVERIFY(lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString() != lastLine);
    useMenuKey(MenuAccess::F10);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.MainMenu1));

    QTest::mouseClick(w.Memo_Alimentatie->viewport(), Qt::LeftButton);
    QCoreApplication::processEvents();

    QCOMPARE(w.MainMenu1->activeAction(), nullptr);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid()));
    QCOMPARE(lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), lastLine);
}

void MenuKeysTest::menuOpenedFromTheBar_data() {
    QTest::addColumn<bool>("chooseNieuw"); // Enter on "Nieuw", else Escape twice
    QTest::newRow("Down, Escape, Escape") << false;
    QTest::newRow("Down, Enter on Nieuw") << true;
}

// From the selected bar Down opens the menu; closing it and the bar, or choosing "Nieuw", brings the keys
// back to the grid.
void MenuKeysTest::menuOpenedFromTheBar() {
    QFETCH(bool, chooseNieuw);
    TFrm_Hoofd& w = window();
    PressKey(Qt::Key_Up);
    const QString lineBefore = lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString();
    const int rows = grid().model()->rowCount();
    useMenuKey(MenuAccess::F10);
    PressKey(Qt::Key_Down);
    QVERIFY(w.Aangifte1->isVisible());
    QCOMPARE(w.Aangifte1->activeAction(), w.Nieuw1);

    if (chooseNieuw) {
        PressKey(Qt::Key_Return);
    } else {
        PressKey(Qt::Key_Escape);
        QVERIFY(!w.Aangifte1->isVisible());
        QCOMPARE(w.MainMenu1->activeAction(), w.Aangifte1->menuAction());
        PressKey(Qt::Key_Escape);
    }

    QVERIFY(!w.Aangifte1->isVisible());
    QCOMPARE(w.MainMenu1->activeAction(), nullptr);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid()));
    if (chooseNieuw) {
        QCOMPARE(lines().State(), TDataSetState::Insert);
        QCOMPARE(grid().model()->rowCount(), rows + 1);
        QCOMPARE(grid().currentIndex().row(), rows);
    } else {
        QCOMPARE(lines().State(), TDataSetState::Browse);
        QCOMPARE(lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), lineBefore);
    }
    QVERIFY(SendKey(Qt::Key_3));
    QCOMPARE(grid().SelectedIndex(), 0);
    QCOMPARE(grid().InplaceEditor()->text(), QStringLiteral("3"));
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
}

void MenuKeysTest::fieldAfterTheMenuBar_data() {
    QTest::addColumn<bool>("selected"); // the field's text selected before F10, else the caret after it
    QTest::addColumn<double>("stored");
    QTest::newRow("caret after the text") << false << 45.0;
    QTest::newRow("whole text selected") << true << 5.0;
}

// The share field on the second page: F10 and Escape bring the user back to the field with its caret or
// selection, so the digit typed next goes where it would have gone without the menu.
void MenuKeysTest::fieldAfterTheMenuBar() {
    QFETCH(bool, selected);
    QFETCH(double, stored);
    TFrm_Hoofd& w = window();
    PressKey(Qt::Key_PageDown);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit4));
    PressKey(Qt::Key_Home);
    PressKey(Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(w.DBEdit4, QStringLiteral("4"));
    if (selected) {
        PressKey(Qt::Key_Home);
        PressKey(Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(w.DBEdit4->selectedText(), QStringLiteral("4"));
    }
    useMenuKey(MenuAccess::F10);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.MainMenu1));
    // A system command: the share typed so far is posted before the bar is selected.
    QCOMPARE(env()
                 .ReadValue(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 1"))
                 .toDouble(),
             4.0);
    PressKey(Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit4));
    QCOMPARE(w.DBEdit4->selectedText(), selected ? QStringLiteral("4") : QString());

    QTest::keyClick(w.DBEdit4, Qt::Key_5);
    QCOMPARE(w.DBEdit4->text(), selected ? QStringLiteral("5") : QStringLiteral("45"));
    PressKey(Qt::Key_PageUp);
    QCOMPARE(env()
                 .ReadValue(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 1"))
                 .toDouble(),
             stored);
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
}

void MenuKeysTest::altChordTypesNothing_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("cellOpen"); // the editor open over the cell (F2) before
    QTest::addColumn<int>("key");
    QTest::newRow("Alt+3 in the category") << 0 << false << int(Qt::Key_3);
    QTest::newRow("Alt+A in the description") << 1 << false << int(Qt::Key_A);
    QTest::newRow("Alt+7 in the amount") << 2 << false << int(Qt::Key_7);
    QTest::newRow("Alt+3 in an open category cell") << 0 << true << int(Qt::Key_3);
    QTest::newRow("Alt+X in an open description cell") << 1 << true << int(Qt::Key_X);
    QTest::newRow("Alt+7 in an open amount cell") << 2 << true << int(Qt::Key_7);
}

void MenuKeysTest::altChordTypesNothing() {
    QFETCH(int, column);
    QFETCH(bool, cellOpen);
    QFETCH(int, key);
    const QStringList before = storedLines();
    for (int i = 0; i < column; ++i) {
        PressKey(Qt::Key_Tab);
    }
    QCOMPARE(grid().SelectedIndex(), column);
    if (cellOpen) {
        PressKey(Qt::Key_F2);
        QVERIFY(grid().EditorMode());
    }
    const QString cellText = grid().SelectedField()->EditText();

    PressKey(Qt::Key(key), Qt::AltModifier);

    QCOMPARE(lines().State(), TDataSetState::Browse);
    QCOMPARE(grid().EditorMode(), cellOpen);
    if (grid().InplaceEditor() != nullptr && cellOpen) {
        QCOMPARE(grid().InplaceEditor()->text(), cellText);
    }
    QCOMPARE(window().MainMenu1->activeAction(), nullptr);
    // Leaving the line stores nothing.
    PressKey(Qt::Key_Up);
    QCOMPARE(storedLines(), before);
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
}

void MenuKeysTest::altChordTypesNothingInAField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::newRow("Alt+5 in the share") << QStringLiteral("DBEdit4") << int(Qt::Key_5);
    QTest::newRow("Alt+A in the payee's name") << QStringLiteral("DBEditBET_AAN_NAAM") << int(Qt::Key_A);
}

void MenuKeysTest::altChordTypesNothingInAField() {
    QFETCH(QString, field);
    QFETCH(int, key);
    PressKey(Qt::Key_PageDown);
    auto* edit = window().findChild<QLineEdit*>(field);
    QVERIFY(edit != nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    const QString text = edit->text();

    PressKey(Qt::Key(key), Qt::AltModifier);

    QCOMPARE(edit->text(), text);
    QCOMPARE(DataModule1->Tbl_Pga_AlimentatieAlg->State(), TDataSetState::Browse);
    QCOMPARE(window().MainMenu1->activeAction(), nullptr);
}

void MenuKeysTest::nextWindowsMenuBarAsNew_data() {
    QTest::addColumn<LeftBy>("leftBy");
    QTest::newRow("F12") << LeftBy::F12;
    QTest::newRow("Afsluiten clicked") << LeftBy::MenuByMouse;
    QTest::newRow("Afsluiten by the keys") << LeftBy::MenuByKeys;
    QTest::newRow("freed with the bar selected") << LeftBy::BarSelected;
    QTest::newRow("freed with the menu open") << LeftBy::MenuOpen;
    QTest::newRow("F12 with the pointer on the menu") << LeftBy::PointerOnMenu;
}

// The next window's menu bar looks and works as the last one's did when it was new, whatever the user
// left that one in: nothing selected, no menu open or opened by the pointer passing, its own menu items,
// and "Afsluiten" closes the window and writes the final totals.
void MenuKeysTest::nextWindowsMenuBarAsNew() {
    QFETCH(LeftBy, leftBy);
    TFrm_Hoofd* w = &window();
    const QImage asNew = w->MainMenu1->grab().toImage();
    const QString totals = QStringLiteral("SELECT PGA_ALIMENTATIE FROM B_Totalen WHERE ID = 1");
    env().Exec(QStringLiteral("UPDATE B_Totalen SET PGA_ALIMENTATIE = 0 WHERE ID = 1"));
    bool closes = true;
    switch (leftBy) {
    case LeftBy::F12:
        PressKey(Qt::Key_F12);
        break;
    case LeftBy::MenuByMouse:
        clickMenuOpen(*w);
        QTest::mouseClick(w->Aangifte1, Qt::LeftButton, {},
                          w->Aangifte1->actionGeometry(w->Afsluiten1).center());
        break;
    case LeftBy::MenuByKeys:
        useMenuKey(MenuAccess::F10);
        PressKey(Qt::Key_Down);
        QCOMPARE(w->Aangifte1->activeAction(), w->Nieuw1);
        PressKey(Qt::Key_Down);
        PressKey(Qt::Key_Down); // past "Afdrukken...", which is off on this page
        QCOMPARE(w->Aangifte1->activeAction(), w->Afsluiten1);
        PressKey(Qt::Key_Return);
        break;
    case LeftBy::BarSelected:
        useMenuKey(MenuAccess::F10);
        QCOMPARE(w->MainMenu1->activeAction(), w->Aangifte1->menuAction());
        closes = false;
        break;
    case LeftBy::MenuOpen:
        clickMenuOpen(*w);
        closes = false;
        break;
    case LeftBy::PointerOnMenu:
        QTest::mouseMove(w->MainMenu1, w->MainMenu1->actionGeometry(w->Aangifte1->menuAction()).center());
        PressKey(Qt::Key_F12);
        break;
    }
    if (closes) {
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(env().ReadValue(totals).toDouble() > 0);
    }
    m_fixture->FreeWindow();
    env().Exec(QStringLiteral("UPDATE B_Totalen SET PGA_ALIMENTATIE = 0 WHERE ID = 1"));

    w = &m_fixture->Show(1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid()));
    QMenuBar* bar = w->MainMenu1;
    QCOMPARE(bar->activeAction(), nullptr);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(bar->grab().toImage(), asNew);
    QStringList items;
    for (QAction* action : bar->actions()) {
        items << action->text();
    }
    for (QAction* action : w->Aangifte1->actions()) {
        items << action->text();
    }
    QCOMPARE(items, QStringList({"Aangifte", "Help", "Nieuw", "Importeren...", "Afdrukken...", "Afsluiten"}));
    // The pointer passing over each menu of the bar marks it and opens nothing; a digit still goes to the
    // grid. (The moves are sent as the pointer device sends them: the offscreen platform's own count as
    // Qt's synthesis, which the bar leaves alone.)
    for (QAction* action : bar->actions()) {
        const QPoint on = bar->actionGeometry(action).center();
        QMouseEvent move(QEvent::MouseMove, QPointF(on), QPointF(bar->mapToGlobal(on)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
        QCOMPARE(bar->activeAction(), action);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar, &leave);
    QCOMPARE(bar->activeAction(), nullptr);
    QVERIFY(!w->Aangifte1->isVisible());
    QVERIFY(SendKey(Qt::Key_3));
    QCOMPARE(grid().InplaceEditor()->text(), QStringLiteral("3"));
    PressKey(Qt::Key_Escape);

    clickMenuOpen(*w);
    QTest::mouseClick(w->Aangifte1, Qt::LeftButton, {}, w->Aangifte1->actionGeometry(w->Afsluiten1).center());
    QTRY_VERIFY(!w->isVisible());
    QVERIFY(env().ReadValue(totals).toDouble() > 0);
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
}

QTEST_MAIN(MenuKeysTest)
#include "MenuKeysTest.moc"
