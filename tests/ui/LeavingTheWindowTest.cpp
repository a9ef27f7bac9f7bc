// What the user typed reaches the stored lines and the final totals, whichever way the line or the
// window is left: by F12, the close box, Alt+F4 or the menu, with the cell editor open or closed.
// Everything is read back through a connection of its own.
#include "WindowFixture.h"
#include "data/CallContext.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

namespace {

// Taxpayer 2 of the demo, made small: a refund settlement of 200 (category 2) above a maintenance line
// of 1000 (category 1), totals that match, a partner's share of 25 % and the split 900 / 300.
constexpr int kTaxpayer = 2;

// How the window is closed in a data row. closeBy() turns each value into input from outside the
// window (a key press, a close request to the platform window, mouse clicks on the menu) and never
// calls the window's own code for it.
enum class CloseBy { F12, CloseBox, AltF4, Menu };
enum class Change {
    AmountEditorOpen,   // 200 becomes 350, the editor still open over the cell
    AmountEditorClosed, // the same, then F2 closes the editor with the line still being edited
    AmountPosted,       // the same, then Enter: the line is posted and a new one started
    LineDeleted,        // the line of 200 deleted
    LineAdded,          // Insert, a whole line of 100 typed, its amount's editor still open
    CategoryOnly,       // Insert and "3" typed, nothing else
};

} // namespace

// Lets the enum be a column type for addColumn() and QFETCH. The macro specialises a Qt template,
// so it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(CloseBy)
Q_DECLARE_METATYPE(Change)

class LeavingTheWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first init(), so that every window of this test is laid out for the
    // same 1024 x 768 screen.
    void initTestCase() { SetScreenSizeOverride(QSize(1024, 768)); }
    void init();
    void cleanup();

    // The _data slots are not tests themselves: QtTest pairs each with the slot of the same name
    // and runs that slot once per row, with init() and cleanup() around every row.
    void closeStoresWhatWasTypedAndSplitsIt_data();
    void closeStoresWhatWasTypedAndSplitsIt();
    void closeStoresTheFieldBeingTyped_data();
    void closeStoresTheFieldBeingTyped();
    void leavingTheLinePostsWhatWasTyped_data();
    void leavingTheLinePostsWhatWasTyped();
    void lineWithOnlyACategoryIsKeptOnPageChange();
    void deleteInTheCellEditorTakesOneLineOnly_data();
    void deleteInTheCellEditorTakesOneLineOnly();
    void insertWhileEditingPostsAndTypesIntoTheNewLine_data();
    void insertWhileEditingPostsAndTypesIntoTheNewLine();
    void refusedCloseLeavesTheWindowUsableAndTheRetryWritesTheSplit();
    void unknownTaxpayerTakesNoInput_data();
    void unknownTaxpayerTakesNoInput();
    void readOnlyDatabaseTakesNoInput_data();
    void readOnlyDatabaseTakesNoInput();

private:
    TFrm_Hoofd& showWindow(int taxpayer = kTaxpayer);
    // Needs the fixture that init() creates. The accessors are const but hand out changeable
    // objects, because the constness of the test object does not reach through the pointer.
    TFrm_Hoofd& window() const { return m_fixture->Window(); }
    TDBGrid& grid() const { return *window().DBGrid_Alimentatie; }
    TestEnvironment& env() const { return m_fixture->Env(); }
    // Keys and clicks go where the user's go: to the focused control.
    void clickCell(int row, int column);
    void clickMenuItem(QAction* item);
    void closeBy(CloseBy how);
    int rowOf(const QString& description) const;
    double stored(const QString& sql, const QVariantList& values = {}) const;
    double finalTotal(const char* table) const;
    int storedLines() const;

    // Made anew for every data row, so no row sees the lines or message boxes of an earlier one.
    std::unique_ptr<WindowFixture> m_fixture;
    QWidget* m_host = nullptr; // owned by the fixture
};

// Brings the database to the small case described at the top and shows the host, but not the
// window: the rows must be in place before showWindow() reads them. The statements name ID 2
// literally, so they have to change together with kTaxpayer.
void LeavingTheWindowTest::init() {
    m_fixture = std::make_unique<WindowFixture>();
    TestEnvironment& e = env();
    // The demo's own lines have to go first; storedLines() must start at exactly 2 for the line
    // counts in the tests to hold.
    e.Exec(QStringLiteral("DELETE FROM Pga_Alimentatie WHERE ID = 2"));
    e.Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER) VALUES "
                          "(2, '2', 'Afkoopsom', 200, '1'), (2, '1', 'Partneralimentatie', 1000, '1')"));
    // The totals agree with the two lines (1000 + 200 = 1200), so a difference found after the
    // close comes from what the test did. These are UPDATEs and change nothing where a row is
    // missing, so they count on the demo having a row for taxpayer 2 in each of these tables.
    e.Exec(QStringLiteral("UPDATE Tot_Pga SET ALIMEN_CAT1 = 1000, ALIMEN_CAT2 = 200, ALIMEN_CAT3 = NULL, "
                          "ALIMEN_CAT4 = NULL, ALIMEN_CAT5 = NULL, ALIMENTATIE = 1200 WHERE ID = 2"));
    e.Exec(QStringLiteral("UPDATE Pga_AlimentatieAlg SET AANDEELPARTNER = 25 WHERE ID = 2"));
    // The own share, 1200 less 25 %, is 900; the partner's 300 goes to P_Totalen. Tests that
    // expect 900 afterwards rely on this starting value.
    e.Exec(QStringLiteral("UPDATE B_Totalen SET PGA_ALIMENTATIE = 900 WHERE ID = 2"));
    e.Exec(QStringLiteral("UPDATE P_Totalen SET PGA_ALIMENTATIE = 300 WHERE ID = 2"));

    // Shown before the window, because the tests check that the host is on screen again once the
    // window has closed.
    m_host = &m_fixture->ShowHost(QRect(40, 30, 300, 200));
}

// Ends the fixture, window and host included, also after a failed check. m_host is stale from here
// until the next init() sets it.
void LeavingTheWindowTest::cleanup() {
    m_fixture.reset();
}

// Handles the events that showing has queued before it returns, so that focus and layout have
// settled when the test sends its first key. An ID without a record, such as 99, is allowed and
// brings up the window's error box.
TFrm_Hoofd& LeavingTheWindowTest::showWindow(int taxpayer) {
    TFrm_Hoofd& w = m_fixture->Show(taxpayer);
    QCoreApplication::processEvents();
    return w;
}

// Clicks the middle of a cell. visualRect() gives viewport coordinates, so the click goes to the
// viewport and not to the grid around it. Columns are 0 for the category, 1 for the description
// and 2 for the amount. A failed QVERIFY marks the test as failed but by default leaves just this
// helper; the caller carries on.
void LeavingTheWindowTest::clickCell(int row, int column) {
    const QRect cell = grid().visualRect(grid().model()->index(row, column));
    QVERIFY(cell.isValid());
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
}

// Opens the item's menu from the menu bar and clicks the item, as the mouse does.
void LeavingTheWindowTest::clickMenuItem(QAction* item) {
    // Items of this one menu can be clicked here; an item from another menu fails the check below,
    // before any click is sent.
    QMenu* menu = window().Aangifte1;
    QVERIFY(menu->actions().contains(item));
    QMenuBar* bar = window().MainMenu1;
    // actionGeometry() is relative to the widget it is asked of: the bar for the menu's title, the
    // popup for the item. Each click therefore goes to that same widget.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // The popup must be up before the item's place in it is asked for and clicked.
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QCoreApplication::processEvents();
    // The offscreen platform leaves the activation with the closed popup, where a window system gives it
    // back to the window.
    if (window().isVisible() && QApplication::activeWindow() != &window()) {
        // Without an active window there is no focused control, and the keys a test presses next
        // would have nowhere to go. An item that closed the window skips this step, since the
        // window is then no longer visible.
        window().windowHandle()->requestActivate();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&window()));
    }
}

// Starts the close and handles the pending events, but does not check the outcome, since a close
// may be refused. Callers wait for the window to disappear with QTRY_VERIFY.
void LeavingTheWindowTest::closeBy(CloseBy how) {
    switch (how) {
    case CloseBy::F12:
        // The key goes to whatever has the focus, which may be the cell editor or an edit field,
        // so it has to find its way from there to the window.
        PressKey(Qt::Key_F12);
        break;
    case CloseBy::AltF4:
        PressKey(Qt::Key_F4, Qt::AltModifier);
        break;
    case CloseBy::CloseBox:
        // What a window manager's close box asks of the window.
        window().windowHandle()->close();
        break;
    case CloseBy::Menu:
        clickMenuItem(window().Afsluiten1);
        break;
    }
    QCoreApplication::processEvents();
}

// Finds a line by its description (column 1, exact text), so that tests need not assume the order
// of the lines. Returns the first match, or -1 when there is none.
int LeavingTheWindowTest::rowOf(const QString& description) const {
    const QAbstractItemModel& model = *grid().model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 1).data().toString() == description) {
            return row;
        }
    }
    return -1;
}

// Reads one number from the database, past the window's own tables, so a change that is still in
// an edit buffer does not show. NULL comes back as 0; where the difference matters, the tests ask
// for IS NULL in the query itself.
double LeavingTheWindowTest::stored(const QString& sql, const QVariantList& values) const {
    return env().ReadValue(sql, values).toDouble();
}

// The taxpayer's own share is in B_Totalen, the partner's in P_Totalen, under the same column
// name. A table name cannot be a bound value in SQL, hence the arg().
double LeavingTheWindowTest::finalTotal(const char* table) const {
    return stored(QStringLiteral("SELECT PGA_ALIMENTATIE FROM %1 WHERE ID = 2").arg(QLatin1String(table)));
}

int LeavingTheWindowTest::storedLines() const {
    return env().ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 2")).toInt();
}

// Crosses six changes with four ways of closing into 24 rows. The expected figures depend on the
// change alone: whichever way the window is closed, the same values must be stored.
void LeavingTheWindowTest::closeStoresWhatWasTypedAndSplitsIt_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<CloseBy>("how");
    QTest::addColumn<double>("categoryTotal"); // ALIMEN_CAT of the category changed
    QTest::addColumn<double>("own");
    QTest::addColumn<double>("partner");
    // The category that categoryTotal belongs to is not in the row; the test picks it with the
    // change: 2 for the settlement, 4 for the added line, 3 for the line with just a category.
    struct Row {
        const char* name;
        Change change;
        double categoryTotal, own, partner;
    };
    // 1350 at 25 %: 1012,5 and 337,5, both rounded up; 1000: 750 / 250; 1300: 975 / 325.
    const Row changes[] = {
        {"amount, editor open", Change::AmountEditorOpen, 350, 1013, 338},
        {"amount, editor closed", Change::AmountEditorClosed, 350, 1013, 338},
        {"amount, posted by Enter", Change::AmountPosted, 350, 1013, 338},
        {"line deleted", Change::LineDeleted, 0, 750, 250},
        {"line added", Change::LineAdded, 100, 975, 325},
        {"only a category", Change::CategoryOnly, 0, 900, 300},
    };
    const std::pair<const char*, CloseBy> ways[] = {
        {"F12", CloseBy::F12},
        {"close box", CloseBy::CloseBox},
        {"Alt+F4", CloseBy::AltF4},
        {"menu", CloseBy::Menu},
    };
    for (const Row& row : changes) {
        for (const auto& [way, how] : ways) {
            // Names the row after both parts, as in "line deleted, menu", so that one combination
            // can be run by itself.
            QTest::addRow("%s, %s", row.name, way)
                << row.change << how << row.categoryTotal << row.own << row.partner;
        }
    }
}

// Makes the change with keys and clicks, closes the window, and then checks in turn the line
// itself, the category total and the two shares. The shares come out right only if the close
// stores the line first, then brings the totals up to date and splits them last.
void LeavingTheWindowTest::closeStoresWhatWasTypedAndSplitsIt() {
    QFETCH(Change, change);
    QFETCH(CloseBy, how);
    QFETCH(double, categoryTotal);
    QFETCH(double, own);
    QFETCH(double, partner);
    TFrm_Hoofd& w = showWindow();
    const int settlement = rowOf(QStringLiteral("Afkoopsom"));
    QVERIFY(settlement >= 0);
    // Starting values for the settlement cases; the cases that add or delete a line set their own
    // category or line count in the switch.
    const char* category = "ALIMEN_CAT2";
    int expectedLines = 2;
    switch (change) {
    case Change::AmountEditorOpen:
    case Change::AmountEditorClosed:
    case Change::AmountPosted:
        // Clicks the amount and types at once. The keys open the editor and replace the 200, so
        // the cell holds 350 and not 200350.
        clickCell(settlement, 2);
        TypeKeys(QStringLiteral("350"));
        QVERIFY(grid().EditorMode());
        if (change == Change::AmountEditorClosed) {
            // F2 takes the editor away but does not post: the table is still in Edit, with the 350
            // in its buffer. Closing must not take a closed editor to mean that nothing is left to
            // store.
            PressKey(Qt::Key_F2);
            QVERIFY(!grid().EditorMode());
            QCOMPARE(DataModule1->Tbl_Pga_Alimentatie->State(), TDataSetState::Edit);
        } else if (change == Change::AmountPosted) {
            // Enter in the last column posts the line and starts an empty new one. That new line
            // is still in Insert at the close and must be dropped there, which is why
            // expectedLines stays at 2.
            PressKey(Qt::Key_Return);
            QCOMPARE(DataModule1->Tbl_Pga_Alimentatie->State(), TDataSetState::Insert);
            // The 350 must be stored already here, before the close has had a chance to do it.
            QCOMPARE(stored(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '2'")),
                     350.0);
        }
        break;
    case Change::LineDeleted:
        clickCell(settlement, 1);
        // The question comes up while the key press is being handled, so its answer has to be
        // queued beforehand.
        env().MessageBoxes().QueueAnswer(TMsgResult::Ok);
        PressKey(Qt::Key_Delete);
        expectedLines = 1;
        break;
    case Change::LineAdded:
        // Insert puts the cursor in the category column, and each Enter moves one column on. After
        // the 100 no Enter follows, so the amount is still in the open editor when the window
        // closes.
        PressKey(Qt::Key_Insert);
        TypeKeys(QStringLiteral("4"));
        PressKey(Qt::Key_Return);
        TypeKeys(QStringLiteral("bijstand"));
        PressKey(Qt::Key_Return);
        TypeKeys(QStringLiteral("100"));
        QVERIFY(grid().EditorMode());
        category = "ALIMEN_CAT4";
        expectedLines = 3;
        break;
    case Change::CategoryOnly:
        PressKey(Qt::Key_Insert);
        // Leaves a new line with nothing but an unfinished category. Unlike an empty new line, it
        // has to be kept.
        TypeKeys(QStringLiteral("3"));
        QVERIFY(grid().EditorMode());
        category = "ALIMEN_CAT3";
        expectedLines = 3;
        break;
    }
    // The deletion has already shown its question, so the boxes are counted here and compared
    // after the close: the close itself must not add one.
    const int boxesBefore = int(env().MessageBoxes().Boxes().size());

    closeBy(how);

    // Waits, since the window may still be handling the close when closeBy() returns. The database
    // is read after this, when the close has done its writing.
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(m_host->isVisible());
    QCOMPARE(env().MessageBoxes().Boxes().size(), boxesBefore);
    QCOMPARE(storedLines(), expectedLines);
    // Looks at the changed line itself, so that a right total cannot hide a wrong line.
    switch (change) {
    case Change::AmountEditorOpen:
    case Change::AmountEditorClosed:
    case Change::AmountPosted:
        QCOMPARE(stored(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '2'")),
                 350.0);
        break;
    case Change::LineAdded:
        // Typed as "bijstand" and found as "Bijstand": the first letter has become a capital on
        // the way to the table.
        QCOMPARE(stored(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '4' AND "
                                       "OMSCHRIJVING = 'Bijstand'")),
                 100.0);
        break;
    case Change::CategoryOnly:
        // The columns that were not typed in must be NULL, not an empty text or a 0.
        QCOMPARE(
            env()
                .ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '3' "
                                          "AND OMSCHRIJVING IS NULL AND BEDRAG IS NULL"))
                .toInt(),
            1);
        break;
    case Change::LineDeleted:
        QCOMPARE(
            env()
                .ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE CAT = '2' AND ID = 2"))
                .toInt(),
            0);
        break;
    }
    // Category 3 starts as NULL and may stay so when its line has no amount; COALESCE lets NULL
    // and 0 both pass as no total.
    QCOMPARE(
        stored(
            QStringLiteral("SELECT COALESCE(%1, 0) FROM Tot_Pga WHERE ID = 2").arg(QLatin1String(category))),
        categoryTotal);
    // No case touches the maintenance line, so the total of category 1 must still be 1000.
    QCOMPARE(stored(QStringLiteral("SELECT ALIMEN_CAT1 FROM Tot_Pga WHERE ID = 2")), 1000.0);
    // The two shares are rounded up separately, so they need not add up to the total: 1350 gives
    // 1013 and 338, together 1351.
    QCOMPARE(finalTotal("B_Totalen"), own);
    QCOMPARE(finalTotal("P_Totalen"), partner);
}

void LeavingTheWindowTest::closeStoresTheFieldBeingTyped_data() {
    QTest::addColumn<bool>("share"); // else the payee's name
    QTest::addColumn<CloseBy>("how");
    const std::pair<const char*, CloseBy> ways[] = {
        {"F12", CloseBy::F12},
        {"close box", CloseBy::CloseBox},
        {"Alt+F4", CloseBy::AltF4},
        {"menu", CloseBy::Menu},
    };
    // Two fields by four ways of closing, 8 rows. The share changes the split, the name does not.
    for (const auto& [way, how] : ways) {
        QTest::addRow("share, %s", way) << true << how;
        QTest::addRow("payee's name, %s", way) << false << how;
    }
}

// The field still has the focus and its text is not yet in the record when the window is closed.
void LeavingTheWindowTest::closeStoresTheFieldBeingTyped() {
    QFETCH(bool, share);
    QFETCH(CloseBy, how);
    TFrm_Hoofd& w = showWindow();
    // Goes to the second page by key, as a user would. The focus reaches the share field with the
    // page change, which the next line waits for.
    PressKey(Qt::Key_PageDown);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit4));
    if (!share) {
        // The payee's name is one Tab after the share.
        PressKey(Qt::Key_Tab);
    }
    TDBEdit* field = share ? w.DBEdit4 : w.DBEditBET_AAN_NAAM;
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    // Typing replaces what the field held.
    TypeKeys(share ? QStringLiteral("40") : QStringLiteral("de Vries"));

    // No Tab or Enter comes before this: the close itself has to take the text over from the field
    // into the record and store it.
    closeBy(how);

    QTRY_VERIFY(!w.isVisible());
    QVERIFY(env().MessageBoxes().Boxes().isEmpty());
    if (share) {
        QCOMPARE(stored(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 2")), 40.0);
        // The lines are unchanged, so the total is still 1200; at 40 % the partner gets 480 and
        // 720 remains.
        QCOMPARE(finalTotal("B_Totalen"), 720.0);
        QCOMPARE(finalTotal("P_Totalen"), 480.0);
    } else {
        QCOMPARE(env()
                     .ReadValue(QStringLiteral("SELECT BET_AAN_NAAM FROM Pga_AlimentatieAlg WHERE ID = 2"))
                     .toString(),
                 QStringLiteral("de Vries"));
        // A new name leaves the share at 25 %, so the split is the one init() stored.
        QCOMPARE(finalTotal("B_Totalen"), 900.0);
    }
}

void LeavingTheWindowTest::leavingTheLinePostsWhatWasTyped_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Down") << "Down";
    QTest::newRow("click on the other line") << "click";
    // The wheel scrolls the lines and leaves the line being edited as it is, to be stored at the close.
    QTest::newRow("wheel over the grid") << "wheel";
    QTest::newRow("Ctrl+End") << "Ctrl+End";
}

// The amount is typed into the settlement line with the editor open; the user then goes to the other line.
void LeavingTheWindowTest::leavingTheLinePostsWhatWasTyped() {
    QFETCH(QString, how);
    TFrm_Hoofd& w = showWindow();
    const int settlement = rowOf(QStringLiteral("Afkoopsom"));
    const int other = rowOf(QStringLiteral("Partneralimentatie"));
    // Also fails when the maintenance line is not found, since rowOf() then gives -1.
    QVERIFY(settlement < other); // the keys below go down
    clickCell(settlement, 2);
    TypeKeys(QStringLiteral("350"));
    QVERIFY(grid().EditorMode());

    if (how == QLatin1String("Down")) {
        PressKey(Qt::Key_Down);
    } else if (how == QLatin1String("Ctrl+End")) {
        PressKey(Qt::Key_End, Qt::ControlModifier);
    } else if (how == QLatin1String("click")) {
        // The click lands in the description of the other line, so it changes both line and column
        // while the editor is still open.
        clickCell(other, 1);
    } else {
        // One notch of the wheel (120 units) with the pointer over the other line. A negative
        // delta scrolls down, towards that line.
        const QPoint at = grid().visualRect(grid().model()->index(other, 1)).center();
        QWheelEvent wheel(at, grid().viewport()->mapToGlobal(at), QPoint(),
                          QPoint(0, other > settlement ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Sent straight to the viewport, which handles it before sendEvent() returns.
        QApplication::sendEvent(grid().viewport(), &wheel);
        QCoreApplication::processEvents();
    }

    // Moving to the other line has to store the amount at once. The wheel is left out because it
    // does not change the current line, so the amount is still being edited at this point.
    if (how != QLatin1String("wheel")) {
        QCOMPARE(stored(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '2'")),
                 350.0);
    }
    QVERIFY(env().MessageBoxes().Boxes().isEmpty());
    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    // Now the wheel case must have its 350 as well, stored by the close. The other line is checked
    // too, as the amount could have ended up there.
    QCOMPARE(stored(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '2'")), 350.0);
    QCOMPARE(stored(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '1'")), 1000.0);
    // 1350 at 25 %, rounded up: the same figures for every way of leaving the line.
    QCOMPARE(finalTotal("B_Totalen"), 1013.0);
    QCOMPARE(finalTotal("P_Totalen"), 338.0);
}

void LeavingTheWindowTest::lineWithOnlyACategoryIsKeptOnPageChange() {
    TFrm_Hoofd& w = showWindow();
    PressKey(Qt::Key_Insert);
    TypeKeys(QStringLiteral("3"));
    QVERIFY(grid().EditorMode());

    // Turns the page with the editor still open over the "3". The page change has to post the line
    // without asking or complaining about the missing description and amount.
    PressKey(Qt::Key_PageDown);

    QCOMPARE(w.PageControl1->currentIndex(), 1);
    QVERIFY(env().MessageBoxes().Boxes().isEmpty());
    // Read while the window is still open, so it is the page change that stored the line and not a
    // close.
    QCOMPARE(storedLines(), 3);
    QCOMPARE(env()
                 .ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '3'"))
                 .toInt(),
             1);
}

void LeavingTheWindowTest::deleteInTheCellEditorTakesOneLineOnly_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("byButton"); // the tool bar's waste bin, which does not ask
    QTest::newRow("Delete in the description") << 1 << false;
    QTest::newRow("Delete in the amount") << 2 << false;
    QTest::newRow("waste bin, editor in the description") << 1 << true;
    QTest::newRow("waste bin, editor in the amount") << 2 << true;
}

// Once the window has deleted the line, the key must not reach the editor, which by then stands over the
// next line and would blank its cell.
void LeavingTheWindowTest::deleteInTheCellEditorTakesOneLineOnly() {
    QFETCH(int, column);
    QFETCH(bool, byButton);
    TFrm_Hoofd& w = showWindow();
    const int settlement = rowOf(QStringLiteral("Afkoopsom"));
    clickCell(settlement, column);
    // The editor is opened first, so that it has the focus and would be the first to get the
    // Delete key.
    PressKey(Qt::Key_F2);
    QVERIFY(grid().EditorMode());
    // With the cursor in front, there is text to its right: a Delete that did reach an editor
    // would have something to remove.
    grid().InplaceEditor()->setCursorPosition(0);
    // Gives the line an unsaved change, which has to disappear with the line instead of being
    // posted.
    TypeKeys(QStringLiteral("9"));

    if (byButton) {
        // The mouse takes a different route from the key, but the editor is open here too when its
        // line is deleted. No answer is queued, as no question is expected.
        QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(env().MessageBoxes().Boxes().isEmpty());
    } else {
        env().MessageBoxes().QueueAnswer(TMsgResult::Ok);
        PressKey(Qt::Key_Delete);
        QCOMPARE(env().MessageBoxes().Texts(), QStringList{QStringLiteral("Regel verwijderen ?")});
    }

    // One line must be gone, and the one left must be the maintenance line with its text and
    // amount intact. A cell blanked by the key would show here as an empty description or an
    // amount of 0.
    QCOMPARE(storedLines(), 1);
    QCOMPARE(
        env().ReadValue(QStringLiteral("SELECT OMSCHRIJVING FROM Pga_Alimentatie WHERE ID = 2")).toString(),
        QStringLiteral("Partneralimentatie"));
    QCOMPARE(stored(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 2")), 1000.0);
    // Browse means that the deletion has not left the next line in edit with a change waiting to
    // be posted.
    QCOMPARE(DataModule1->Tbl_Pga_Alimentatie->State(), TDataSetState::Browse);

    // A close posts what is still pending, so the description is read once more afterwards: damage
    // to the remaining line might reach the database only now.
    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!window().isVisible());
    QCOMPARE(
        env().ReadValue(QStringLiteral("SELECT OMSCHRIJVING FROM Pga_Alimentatie WHERE ID = 2")).toString(),
        QStringLiteral("Partneralimentatie"));
    // The 1000 that is left, at 25 %, gives 750.
    QCOMPARE(finalTotal("B_Totalen"), 750.0);
}

void LeavingTheWindowTest::insertWhileEditingPostsAndTypesIntoTheNewLine_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Insert key") << false;
    QTest::newRow("menu Nieuw") << true;
}

// Starts a new line while the amount of another is still in the open editor. The keys typed next
// must land in the new line, and the edited line must keep its 350.
void LeavingTheWindowTest::insertWhileEditingPostsAndTypesIntoTheNewLine() {
    QFETCH(bool, byMenu);
    TFrm_Hoofd& w = showWindow();
    clickCell(rowOf(QStringLiteral("Afkoopsom")), 2);
    TypeKeys(QStringLiteral("350"));
    QVERIFY(grid().EditorMode());

    if (byMenu) {
        // Opens the menu with the mouse, so the editor is left by another route than with the
        // Insert key. clickMenuItem() makes the window active again, which the typing below needs.
        clickMenuItem(w.Nieuw1);
    } else {
        PressKey(Qt::Key_Insert);
    }

    // The edited line is stored, and the new line is where the cursor is.
    QCOMPARE(stored(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '2'")), 350.0);
    QCOMPARE(DataModule1->Tbl_Pga_Alimentatie->State(), TDataSetState::Insert);
    // Column 0 is the category, where the first key typed below has to go.
    QCOMPARE(grid().SelectedIndex(), 0);
    TypeKeys(QStringLiteral("5"));
    PressKey(Qt::Key_Return);
    TypeKeys(QStringLiteral("school"));
    PressKey(Qt::Key_Return);
    TypeKeys(QStringLiteral("40"));
    // The 40 is still in the amount's editor here, so the close has to store the second line as
    // well.
    PressKey(Qt::Key_F12);

    QTRY_VERIFY(!w.isVisible());
    QVERIFY(env().MessageBoxes().Boxes().isEmpty());
    QCOMPARE(storedLines(), 3);
    // Matches on category, description and amount together, so each of the three entries must have
    // reached its own column.
    QCOMPARE(stored(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '5' AND "
                                   "OMSCHRIJVING = 'School'")),
             40.0);
    // The other lines kept what they had.
    QCOMPARE(
        env()
            .ReadValue(QStringLiteral("SELECT OMSCHRIJVING FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '2'"))
            .toString(),
        QStringLiteral("Afkoopsom"));
    QCOMPARE(stored(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '1'")), 1000.0);
    // 1390 at 25 %: 1042,5 and 347,5.
    QCOMPARE(finalTotal("B_Totalen"), 1043.0);
    QCOMPARE(finalTotal("P_Totalen"), 348.0);
}

// A share out of range is refused at close; the window stays as it was, the grid still shows its lines,
// and once the share is put right the next close writes everything.
void LeavingTheWindowTest::refusedCloseLeavesTheWindowUsableAndTheRetryWritesTheSplit() {
    TFrm_Hoofd& w = showWindow();
    clickCell(rowOf(QStringLiteral("Afkoopsom")), 2);
    TypeKeys(QStringLiteral("350"));
    // Posts the 350 before the refusal, so the lines already hold 1350 while the stored split is
    // still the one for 1200.
    PressKey(Qt::Key_Return);
    w.PageControl1->SelectPage(1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit4));
    // Selects the 25 so that the typed figure replaces it; otherwise the digits could be added to
    // it.
    w.DBEdit4->selectAll();
    TypeKeys(QStringLiteral("150"));

    PressKey(Qt::Key_F12);

    // Checked at once, without waiting: the window must not have closed when the key has been
    // handled.
    QVERIFY(w.isVisible());
    QCOMPARE(env().MessageBoxes().Boxes().size(), 1);
    QCOMPARE(env().MessageBoxes().Boxes().first().Kind, TMsgKind::Error);
    // The refused 150 must not be stored, and the split must not be written either: 900 still
    // belongs to the old 1200 at 25 %.
    QCOMPARE(stored(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 2")), 25.0);
    QCOMPARE(finalTotal("B_Totalen"), 900.0);
    // Two rows in the grid and two records in the table show that the refused close has not left
    // the tables closed, and that the empty line started by Enter is gone.
    QCOMPARE(grid().model()->rowCount(), 2);
    QCOMPARE(DataModule1->Tbl_Pga_Alimentatie->RecordCount(), 2);

    // Put right; the next close asks whether to leave without saving, and No goes on to save.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit4));
    w.DBEdit4->selectAll();
    TypeKeys(QStringLiteral("40"));
    // Removes the error box from the record, so that the check of Texts() below sees the question
    // of the second close alone.
    env().MessageBoxes().Clear();
    // Cancel turns down leaving without saving. The close then goes on and saves, as the stored 40
    // shows.
    env().MessageBoxes().QueueAnswer(TMsgResult::Cancel);
    PressKey(Qt::Key_F12);

    QTRY_VERIFY(!w.isVisible());
    QVERIFY(m_host->isVisible());
    QCOMPARE(env().MessageBoxes().Texts(),
             QStringList{QStringLiteral("Wijzigingen niet opslaan en sluiten?")});
    QCOMPARE(stored(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 2")), 40.0);
    // 1350 at 40 %: 810 and 540.
    QCOMPARE(finalTotal("B_Totalen"), 810.0);
    QCOMPARE(finalTotal("P_Totalen"), 540.0);
}

void LeavingTheWindowTest::unknownTaxpayerTakesNoInput_data() {
    QTest::addColumn<QList<Qt::Key>>("keys");
    using K = QList<Qt::Key>;
    QTest::newRow("Enter") << K{Qt::Key_Return};
    QTest::newRow("Tab, Tab, Enter") << K{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return};
    // Key_unknown stands for a step that is not a key: the loop in the test then selects the last
    // column. Enter there starts a new line for a taxpayer that exists, so here it must not.
    QTest::newRow("Enter in the last column") << K{Qt::Key_unknown, Qt::Key_Return};
    QTest::newRow("Insert") << K{Qt::Key_Insert};
    QTest::newRow("a category typed") << K{Qt::Key_3};
    // Column 0 has the focus in most rows; what counts is that neither F2 nor the digits open an
    // editor.
    QTest::newRow("F2, an amount typed") << K{Qt::Key_F2, Qt::Key_1, Qt::Key_2};
}

void LeavingTheWindowTest::unknownTaxpayerTakesNoInput() {
    QFETCH(QList<Qt::Key>, keys);
    // Counts the lines of all taxpayers, because a line wrongly stored could end up under any ID.
    const int allLines = env().ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie")).toInt();
    // No record has ID 99, so showing the window already brings up the one box that is expected.
    TFrm_Hoofd& w = showWindow(99);
    QCOMPARE(env().MessageBoxes().Texts(), QStringList{QStringLiteral("Kan record niet vinden")});
    // Gives the grid the focus explicitly, so that the keys are tried on the control that would
    // take them.
    w.activateWindow();
    grid().setFocus();
    QCoreApplication::processEvents();

    for (const Qt::Key key : keys) {
        if (key == Qt::Key_unknown) {
            grid().SetSelectedIndex(grid().ColumnCount() - 1); // wherever the user may have put it
        } else {
            PressKey(key);
        }
    }

    // Still the single message from opening: none of the keys may bring up a second one.
    QCOMPARE(env().MessageBoxes().Texts(), QStringList{QStringLiteral("Kan record niet vinden")});
    QVERIFY(!grid().EditorMode());
    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(env().MessageBoxes().Boxes().size(), 1);
    QCOMPARE(env().ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie")).toInt(), allLines);
    QCOMPARE(finalTotal("B_Totalen"), 900.0);
}

void LeavingTheWindowTest::readOnlyDatabaseTakesNoInput_data() {
    QTest::addColumn<QList<Qt::Key>>("keys");
    QTest::addColumn<CloseBy>("how");
    using K = QList<Qt::Key>;
    // Two steps to the right lead from the category to the amount, where the digits would
    // otherwise open the editor.
    QTest::newRow("an amount typed, F12")
        << K{Qt::Key_Right, Qt::Key_Right, Qt::Key_1, Qt::Key_2} << CloseBy::F12;
    QTest::newRow("F2, an amount typed, close box")
        << K{Qt::Key_Right, Qt::Key_Right, Qt::Key_F2, Qt::Key_1} << CloseBy::CloseBox;
    QTest::newRow("Insert, a category typed, Alt+F4") << K{Qt::Key_Insert, Qt::Key_3} << CloseBy::AltF4;
    QTest::newRow("down past the last line, menu")
        << K{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << CloseBy::Menu;
    // The row lists a plain Delete; the loop in the test adds Ctrl to it.
    QTest::newRow("Ctrl+Delete, F12") << K{Qt::Key_Delete} << CloseBy::F12;
}

// A database file its owner may not write opens read-only: the window says so once, takes no change by
// any key, and every way of closing writes nothing and asks nothing.
void LeavingTheWindowTest::readOnlyDatabaseTakesNoInput() {
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(CloseBy, how);
    auto everything = [this] {
        return env().RowsOfTables({QStringLiteral("Pga_Alimentatie"), QStringLiteral("Pga_AlimentatieAlg"),
                                   QStringLiteral("Tot_Pga"), QStringLiteral("B_Totalen"),
                                   QStringLiteral("P_Totalen")});
    };
    const QStringList before = everything();
    QVERIFY2(!before.join(QLatin1Char('\n')).contains(QLatin1String("unreadable")),
             qPrintable(before.join(QLatin1Char('\n'))));
    env().SetReadOnly(true);
    const auto restore = qScopeGuard([&] { env().SetReadOnly(false); });

    TFrm_Hoofd& w = showWindow(kTaxpayer);
    QCOMPARE(env().MessageBoxes().Boxes().size(), 1);
    QCOMPARE(env().MessageBoxes().Boxes().front().Kind, TMsgKind::Warning);
    QVERIFY2(env().MessageBoxes().Boxes().front().Text.startsWith(
                 QStringLiteral("De database kan alleen worden gelezen")),
             qPrintable(env().MessageBoxes().Boxes().front().Text));
    w.activateWindow();
    grid().setFocus();
    QCoreApplication::processEvents();
    for (const Qt::Key key : keys) {
        PressKey(key, key == Qt::Key_Delete ? Qt::ControlModifier : Qt::NoModifier);
    }
    QVERIFY(!grid().EditorMode());
    QCOMPARE(DataModule1->Tbl_Pga_Alimentatie->State(), TDataSetState::Browse);
    QVERIFY(w.DBEdit4->isReadOnly());

    closeBy(how);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(env().MessageBoxes().Boxes().size(), 1);
    QVERIFY(m_host->isVisible());
    env().SetReadOnly(false);
    QCOMPARE(everything(), before);
}

QTEST_MAIN(LeavingTheWindowTest)
#include "LeavingTheWindowTest.moc"
