// The payments grid of the deduction window, driven by keys on the demo database: what each column
// takes, Enter from column to column and on to a new line, the cell colours, the hint panel, and the
// window's Insert and Delete keys.
#include "data/CallContext.h"
#include "data/DataModule.h"
#include "fixtures/Keys.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Expected cell backgrounds, compared pixel for pixel with a picture of the grid, so a new shade
// in the grid has to be repeated here. The current row has one pair of colours while browsing and
// another while editing; in both pairs the darker shade belongs to the cell that has the grid's
// focus.
const QColor kBrowseRow(0x00, 0x72, 0xA8);
const QColor kBrowseFocused(0x00, 0x5E, 0x8A);
const QColor kEditRow(0xC0, 0xC0, 0xC0);
const QColor kEditFocused(0x80, 0x80, 0x80);
// White serves twice: as the background of rows that are not current, and as the text colour on
// the current row.
const QColor kWhite(0xFF, 0xFF, 0xFF);
// Red is both the text of a negative amount outside the current row and the editor's background
// after a rejected value.
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);

// The demo taxpayer's five lines, then one the tests add: a negative amount, the last line.
constexpr int kDemoLines = 5;
// With five demo lines this gives 6 lines and, as grid rows count from 0, a last row of 5.
constexpr int kLines = kDemoLines + 1;
constexpr int kLastRow = kLines - 1;

// How far the cell editor has come before a character is typed. Never and Closed look alike on
// screen but behave differently: a first "a" in the description stays "a" in the one and becomes
// "A" in the other.
enum class EditorBefore {
    Never,  // the grid has not made its cell editor yet
    Closed, // made, then closed
    Open,   // open over the cell, its text all selected
};

} // namespace

// The test tables keep their values in QVariant, which needs the enum declared as a metatype. The
// macro specialises a Qt template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(EditorBefore)

class PaymentsGridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs init and cleanup around every test function and every row of its data table, so
    // a row never sees lines added or deleted by the one before it.
    void init();
    void cleanup();

    void typedCharacters_data();
    void typedCharacters();
    void typingReplacesTheWholeCell_data();
    void typingReplacesTheWholeCell();
    void descriptionCapitalOnlyAtTheStart();
    void enterMovesOnAndAppends();
    void enterOnAnUntouchedNewLineStartsAnother();
    void editorTurnsYellowAtEveryKey();
    void currentRowColours();
    void negativeAmountRedOutsideTheCurrentRow();
    void hintFollowsTheCurrentColumn_data();
    void hintFollowsTheCurrentColumn();
    void insertKey_data();
    void insertKey();
    void deleteKey_data();
    void deleteKey();

private:
    void showWindow(int taxpayer = 1);
    TDBGrid& grid() const { return *m_window->DBGrid_Alimentatie; }
    TTable& lines() const { return *DataModule1->Tbl_Pga_Alimentatie; }
    QLineEdit* editor() const { return grid().InplaceEditor(); }
    // Keys go where the user's keys go: to the focused control.
    QImage gridImage() const;
    QRect cell(int row, int column) const;
    QColor background(const QImage& image, int row, int column) const;
    bool holdsColour(const QImage& image, int row, int column, const QColor& colour) const;
    int storedLines(int taxpayer = 1);

    // Owned by the smart pointer, unlike the window and the global data module, which cleanup
    // deletes by hand to keep the order of destruction fixed.
    std::unique_ptr<TestEnvironment> m_env;
    TFrm_Hoofd* m_window = nullptr;
};

void PaymentsGridTest::initTestCase() {
    SetScreenSizeOverride(QSize(1024, 768));
}

// The extra line is stored before the data module is made and long before the window opens, so the
// window finds six lines from the start. Its description is unique enough for later queries to
// find it by, and its negative amount is what the colour test needs.
void PaymentsGridTest::init() {
    m_env = std::make_unique<TestEnvironment>();
    QSqlQuery insert(m_env->ReadBack());
    QVERIFY(
        insert.prepare(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER) "
                                      "VALUES (1, '1', 'Terugbetaling', -250, '1')")));
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    DataModule1 = new TDataModule1;
}

// Takes things down in the reverse order of their making: the window, then the data module whose
// table it shows, then the environment with the database. Deleting a null window is harmless, so
// this also works when a test stopped before showing one. The pointers are cleared so that nothing
// from one row is left for the next.
void PaymentsGridTest::cleanup() {
    delete m_window;
    m_window = nullptr;
    delete DataModule1;
    DataModule1 = nullptr;
    m_env.reset();
}

// Puts the taxpayer and declarant in the shared call context, then builds the window and waits
// until it is ready for keys. On return the grid has the focus, the table is open and browsing,
// and no message box has appeared; the tests count on all of that.
void PaymentsGridTest::showWindow(int taxpayer) {
    CallContext.BelplichtigeId = taxpayer;
    CallContext.DeclarantCode = 1;
    m_window = new TFrm_Hoofd;
    m_window->show();
    // Without an active window the application has no focus widget, and press and type would have
    // nowhere to send their keys.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTRY_COMPARE(QApplication::focusWidget(), &grid());
    QVERIFY(lines().Active());
    QCOMPARE(lines().State(), TDataSetState::Browse);
    QVERIFY(m_env->MessageBoxes().Boxes().isEmpty());
}

// Grabs the viewport and not the whole grid, because visualRect gives cell positions in viewport
// coordinates. Grabbing paints the cells, and one test calls this for that effect alone.
QImage PaymentsGridTest::gridImage() const {
    return grid().viewport()->grab().toImage();
}

QRect PaymentsGridTest::cell(int row, int column) const {
    return grid().visualRect(grid().model()->index(row, column));
}

// A point at the cell's left edge, clear of the text and of the row line.
QColor PaymentsGridTest::background(const QImage& image, int row, int column) const {
    const QRect r = cell(row, column);
    return image.pixelColor(r.left() + 1, r.top() + 2);
}

// True as soon as one pixel has exactly this colour; the blended shades at the edges of smoothed
// text do not count. The cell is first cut to the picture, so no pixel outside it is asked for.
// Since bottom() and right() of a QRect are its last pixels, the loops leave out the cell's last
// row and column of pixels.
bool PaymentsGridTest::holdsColour(const QImage& image, int row, int column, const QColor& colour) const {
    const QRect r = cell(row, column).intersected(image.rect());
    for (int y = r.top(); y < r.bottom(); ++y) {
        for (int x = r.left(); x < r.right(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}

// Counts in the database and not in the window's table, so a line that is still being entered does
// not count until it is posted. That difference is how the tests tell posting from mere typing.
int PaymentsGridTest::storedLines(int taxpayer) {
    return m_env->ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = ?"), {taxpayer})
        .toInt();
}

// The current line is the added one: category "1", "Terugbetaling", -250.
void PaymentsGridTest::typedCharacters_data() {
    // A dropped character has no text of its own to expect: the test then compares the editor with
    // the cell's original text, and the empty string in the last column goes unused.
    QTest::addColumn<int>("column");
    QTest::addColumn<EditorBefore>("editorBefore");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("editorText"); // when accepted

    QTest::newRow("category: 6 dropped") << 0 << EditorBefore::Open << "6" << false << "";
    QTest::newRow("category: 0 dropped") << 0 << EditorBefore::Open << "0" << false << "";
    QTest::newRow("category: - dropped") << 0 << EditorBefore::Open << "-" << false << "";
    QTest::newRow("category: a dropped") << 0 << EditorBefore::Open << "a" << false << "";
    QTest::newRow("category: % dropped") << 0 << EditorBefore::Open << "%" << false << "";
    // The cell holds "1" and is fully selected, so the result is "3" and not "13".
    QTest::newRow("category: 3 replaces the selection") << 0 << EditorBefore::Open << "3" << true << "3";
    QTest::newRow("category: 5 replaces the selection") << 0 << EditorBefore::Open << "5" << true << "5";
    // Here the empty text is a real expectation: Backspace removes the whole selection and counts
    // as an accepted key that starts an edit.
    QTest::newRow("category: backspace empties it") << 0 << EditorBefore::Open << "\b" << true << "";
    QTest::newRow("category: 3 opens the editor") << 0 << EditorBefore::Never << "3" << true << "3";
    QTest::newRow("category: 6 in the grid dropped") << 0 << EditorBefore::Never << "6" << false << "";
    QTest::newRow("description: a first gives A") << 1 << EditorBefore::Open << "a" << true << "A";
    QTest::newRow("description: a in the grid gives A") << 1 << EditorBefore::Closed << "a" << true << "A";
    // The capital depends on the editor having been made, not on its being open. After F2 twice an
    // "a" typed in the grid becomes "A"; in a grid that never had an editor it goes in as typed.
    QTest::newRow("description: no editor yet, a stays a") << 1 << EditorBefore::Never << "a" << true << "a";
    QTest::newRow("description: 1 first stays 1") << 1 << EditorBefore::Open << "1" << true << "1";
    // The amount takes digits, a comma and a minus sign, while a full stop is dropped.
    QTest::newRow("amount: , replaces the selection") << 2 << EditorBefore::Open << "," << true << ",";
    QTest::newRow("amount: . dropped") << 2 << EditorBefore::Open << "." << false << "";
    QTest::newRow("amount: a dropped") << 2 << EditorBefore::Open << "a" << false << "";
    QTest::newRow("amount: 7 replaces the selection") << 2 << EditorBefore::Open << "7" << true << "7";
    QTest::newRow("amount: - replaces the selection") << 2 << EditorBefore::Open << "-" << true << "-";
    QTest::newRow("amount: 7 opens the editor") << 2 << EditorBefore::Never << "7" << true << "7";
}

void PaymentsGridTest::typedCharacters() {
    QFETCH(int, column);
    QFETCH(EditorBefore, editorBefore);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, editorText);
    showWindow();
    QCOMPARE(lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), QStringLiteral("Terugbetaling"));
    grid().SetSelectedIndex(column);
    const QString cellText = grid().SelectedField()->EditText();
    if (editorBefore != EditorBefore::Never) {
        PressKey(Qt::Key_F2);
        QVERIFY(grid().EditorMode());
        QCOMPARE(editor()->selectedText(), cellText);
        if (editorBefore == EditorBefore::Closed) {
            PressKey(Qt::Key_F2);
            QVERIFY(!grid().EditorMode());
        }
    } else {
        QVERIFY(editor() == nullptr);
    }

    TypeKeys(typed);

    if (accepted) {
        QVERIFY(editor() != nullptr);
        QCOMPARE(editor()->text(), editorText);
        QCOMPARE(lines().State(), TDataSetState::Edit);
    } else {
        QCOMPARE(lines().State(), TDataSetState::Browse);
        if (editor() != nullptr) {
            QCOMPARE(editor()->text(), cellText);
        }
    }
    QCOMPARE(grid().SelectedIndex(), column);
    QVERIFY(m_env->MessageBoxes().Boxes().isEmpty());
}

// However the editor came over a cell, its whole text is selected and what is typed replaces it.
void PaymentsGridTest::typingReplacesTheWholeCell_data() {
    QTest::addColumn<QList<Qt::Key>>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");
    using K = QList<Qt::Key>;
    // Row and column tell where the keys should have led. The last row is the added line, so each
    // Up ends one row higher.
    QTest::newRow("F2") << K{Qt::Key_F2} << "4" << kLastRow << 0 << "4";
    // Tab carries the open editor from the category to the description, where "x" replaces
    // "Terugbetaling" and, being the first letter, becomes "X".
    QTest::newRow("F2, Tab") << K{Qt::Key_F2, Qt::Key_Tab} << "x" << kLastRow << 1 << "X";
    QTest::newRow("F2, Tab, Tab") << K{Qt::Key_F2, Qt::Key_Tab, Qt::Key_Tab} << "9" << kLastRow << 2 << "9";
    QTest::newRow("F2, Up") << K{Qt::Key_F2, Qt::Key_Up} << "4" << kLastRow - 1 << 0 << "4";
    QTest::newRow("F2 in the amount, Up")
        << K{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_F2, Qt::Key_Up} << "9" << kLastRow - 1 << 2 << "9";
    QTest::newRow("F2 in the amount, Shift+Tab")
        << K{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_F2, Qt::Key_Backtab} << "x" << kLastRow << 1 << "X";
    // Enter closes the editor and moves to the description; the "h" then opens it again over the
    // next cell.
    QTest::newRow("typed, Enter") << K{Qt::Key_3, Qt::Key_Return} << "h" << kLastRow << 1 << "H";
    QTest::newRow("typed, Enter, Enter")
        << K{Qt::Key_3, Qt::Key_Return, Qt::Key_H, Qt::Key_Return} << "8" << kLastRow << 2 << "8";
    // Escape drops the "3", so the next key gives "4" and not "34".
    QTest::newRow("typed, Escape, typed") << K{Qt::Key_3, Qt::Key_Escape} << "4" << kLastRow << 0 << "4";
}

void PaymentsGridTest::typingReplacesTheWholeCell() {
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(QString, typed);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, expected);
    showWindow();
    for (const Qt::Key key : keys) {
        PressKey(key);
    }
    TypeKeys(typed);
    QCOMPARE(grid().currentIndex().row(), row);
    QCOMPARE(grid().SelectedIndex(), column);
    QVERIFY(editor() != nullptr);
    QCOMPARE(editor()->text(), expected);
    QVERIFY(m_env->MessageBoxes().Boxes().isEmpty());
}

void PaymentsGridTest::descriptionCapitalOnlyAtTheStart() {
    showWindow();
    grid().SetSelectedIndex(1);
    PressKey(Qt::Key_F2);
    TypeKeys(QStringLiteral("alimentatie"));
    QCOMPARE(editor()->text(), QStringLiteral("Alimentatie"));
    editor()->setCursorPosition(3);
    TypeKeys(QStringLiteral("x"));
    QCOMPARE(editor()->text(), QStringLiteral("Alixmentatie"));
    editor()->setCursorPosition(0);
    TypeKeys(QStringLiteral("b"));
    QCOMPARE(editor()->text(), QStringLiteral("BAlixmentatie"));
}

// Category, description and amount typed with Enter after each, as the user enters a line.
void PaymentsGridTest::enterMovesOnAndAppends() {
    showWindow();
    PressKey(Qt::Key_Insert);
    QCOMPARE(lines().State(), TDataSetState::Insert);
    QCOMPARE(grid().SelectedIndex(), 0);
    TypeKeys(QStringLiteral("3"));
    PressKey(Qt::Key_Return);
    QCOMPARE(grid().SelectedIndex(), 1);
    QCOMPARE(lines().FieldByName(QStringLiteral("CAT")).AsString(), QStringLiteral("3"));
    TypeKeys(QStringLiteral("huur kamer"));
    QCOMPARE(editor()->text(), QStringLiteral("Huur kamer"));
    PressKey(Qt::Key_Return);
    QCOMPARE(grid().SelectedIndex(), 2);
    QCOMPARE(lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), QStringLiteral("Huur kamer"));
    QCOMPARE(storedLines(), kLines);
    TypeKeys(QStringLiteral("1200"));
    PressKey(Qt::Key_Return);

    // The line is posted and a new one started in the first column.
    QCOMPARE(storedLines(), kLines + 1);
    QCOMPARE(m_env
                 ->ReadValue(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 1 AND CAT = '3' "
                                            "AND OMSCHRIJVING = 'Huur kamer'"))
                 .toDouble(),
             1200.0);
    QCOMPARE(lines().State(), TDataSetState::Insert);
    QCOMPARE(grid().SelectedIndex(), 0);
    QCOMPARE(grid().model()->rowCount(), kLines + 2);
    QVERIFY(QApplication::focusWidget() == &grid() || QApplication::focusWidget() == editor());
    QVERIFY(m_env->MessageBoxes().Boxes().isEmpty());
}

void PaymentsGridTest::enterOnAnUntouchedNewLineStartsAnother() {
    showWindow();
    PressKey(Qt::Key_Insert);
    QCOMPARE(lines().State(), TDataSetState::Insert);
    QCOMPARE(grid().model()->rowCount(), kLines + 1);
    PressKey(Qt::Key_Return);
    QCOMPARE(grid().SelectedIndex(), 1);
    PressKey(Qt::Key_Return);
    QCOMPARE(grid().SelectedIndex(), 2);
    PressKey(Qt::Key_Return);
    // The empty line went; another stands in its place, in the first column.
    QCOMPARE(lines().State(), TDataSetState::Insert);
    QCOMPARE(grid().SelectedIndex(), 0);
    QCOMPARE(grid().model()->rowCount(), kLines + 1);
    QCOMPARE(lines().RecordCount(), kLines);
    QCOMPARE(storedLines(), kLines);
    QVERIFY(m_env->MessageBoxes().Boxes().isEmpty());
}

void PaymentsGridTest::editorTurnsYellowAtEveryKey() {
    showWindow();
    const auto base = [this] { return editor()->palette().color(QPalette::Base); };
    const auto painted = [this] { return editor()->grab().toImage().pixelColor(1, 1); };
    PressKey(Qt::Key_F2); // the key that makes the editor comes before it
    QVERIFY(editor() != nullptr);
    QVERIFY(base() != kYellow);
    TypeKeys(QStringLiteral("6")); // dropped in the category column, but a key all the same
    QCOMPARE(base(), kYellow);
    QCOMPARE(painted(), kYellow);

    // Red after a rejected value, until the next key.
    QCOMPARE(m_window->ActiveControl(), editor());
    QVERIFY(m_window->RecoverCellEditor());
    QCOMPARE(base(), kRed);
    PressKey(Qt::Key_Right);
    QCOMPARE(base(), kYellow);
    QCOMPARE(painted(), kYellow);
}

void PaymentsGridTest::currentRowColours() {
    showWindow();
    QCOMPARE(grid().SelectedIndex(), 0);
    QCOMPARE(grid().currentIndex().row(), kLastRow);

    // Browsing, the grid itself focused.
    QImage image = gridImage();
    QCOMPARE(background(image, kLastRow, 0), kBrowseFocused);
    QCOMPARE(background(image, kLastRow, 1), kBrowseRow);
    QCOMPARE(background(image, kLastRow, 2), kBrowseRow);
    QVERIFY(holdsColour(image, kLastRow, 1, kWhite)); // the text
    for (int row = 0; row < kLastRow; ++row) {
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(background(image, row, column), kWhite);
        }
    }

    // Editing, the grid focused again after Enter has closed the editor.
    TypeKeys(QStringLiteral("3"));
    PressKey(Qt::Key_Return);
    QCOMPARE(lines().State(), TDataSetState::Edit);
    QVERIFY(!grid().EditorMode());
    QCOMPARE(QApplication::focusWidget(), &grid());
    image = gridImage();
    QCOMPARE(background(image, kLastRow, 0), kEditRow);
    QCOMPARE(background(image, kLastRow, 1), kEditFocused);
    QCOMPARE(background(image, kLastRow, 2), kEditRow);
    QVERIFY(holdsColour(image, kLastRow, 0, kWhite));
    QCOMPARE(background(image, 0, 1), kWhite);

    // In the editor no cell is the focused one.
    TypeKeys(QStringLiteral("b"));
    QCOMPARE(QApplication::focusWidget(), editor());
    image = gridImage();
    QCOMPARE(background(image, kLastRow, 0), kEditRow);
    QCOMPARE(background(image, kLastRow, 2), kEditRow);
    QVERIFY(!holdsColour(image, kLastRow, 0, kEditFocused));
    QVERIFY(!holdsColour(image, kLastRow, 2, kEditFocused));

    // Posted by leaving the line: the line above is current and the colours are the browsing ones.
    PressKey(Qt::Key_Up);
    QCOMPARE(lines().State(), TDataSetState::Browse);
    QCOMPARE(m_env->ReadValue(QStringLiteral("SELECT CAT FROM Pga_Alimentatie WHERE OMSCHRIJVING = 'B'"))
                 .toString(),
             QStringLiteral("3"));
    QCOMPARE(grid().currentIndex().row(), kLastRow - 1);
    if (grid().EditorMode()) {
        PressKey(Qt::Key_F2);
    }
    QCOMPARE(QApplication::focusWidget(), &grid());
    image = gridImage();
    QCOMPARE(background(image, kLastRow - 1, 0), kBrowseRow);
    QCOMPARE(background(image, kLastRow - 1, 1), kBrowseFocused);
    QCOMPARE(background(image, kLastRow, 0), kWhite);
    QCOMPARE(background(image, kLastRow, 1), kWhite);

    // The focus outside the grid: the current row keeps its colour, no cell is the focused one.
    m_window->PageControl1->setFocus(Qt::OtherFocusReason);
    SettleEvents();
    QVERIFY(!grid().hasFocus());
    image = gridImage();
    const int current = grid().currentIndex().row();
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(background(image, current, column), kBrowseRow);
    }
}

void PaymentsGridTest::negativeAmountRedOutsideTheCurrentRow() {
    showWindow();
    QCOMPARE(grid().CellText(kLastRow, 2), QStringLiteral("-250"));
    PressKey(Qt::Key_Up);
    QCOMPARE(grid().currentIndex().row(), kLastRow - 1);
    QImage image = gridImage();
    QCOMPARE(background(image, kLastRow, 2), kWhite);
    QVERIFY(holdsColour(image, kLastRow, 2, kRed));
    // Only the amount is red, and only the negative one.
    QVERIFY(!holdsColour(image, kLastRow, 1, kRed));
    QVERIFY(!holdsColour(image, 0, 2, kRed));
    QVERIFY(!holdsColour(image, kLastRow - 1, 2, kRed));

    // As the current line it is white on the current-row colour.
    PressKey(Qt::Key_Down);
    QCOMPARE(grid().currentIndex().row(), kLastRow);
    QCOMPARE(lines().State(), TDataSetState::Browse);
    image = gridImage();
    QCOMPARE(background(image, kLastRow, 2), kBrowseRow);
    QVERIFY(holdsColour(image, kLastRow, 2, kWhite));
    QVERIFY(!holdsColour(image, kLastRow, 2, kRed));
}

void PaymentsGridTest::hintFollowsTheCurrentColumn_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QString>("hint");
    // Three tabs go from column 0 through 1 and 2 and back to 0, so this row also covers the step
    // from the last column to the first.
    QTest::newRow("category") << 0 << 3
                              << "Categorie 1 = Periodieke betalingen en aanvullingen \n"
                                 "Categorie 2 = Afkoopsom alimentatie\n"
                                 "Categorie 3 = Betaling voor verrekening pensioensrechten ed.\n"
                                 "Categorie 4 = Op u verhaalde bijstand\n"
                                 "Categorie 5 = Overige onderhoudsverplichtingen";
    QTest::newRow("description") << 1 << 1 << "Omschrijving";
    QTest::newRow("amount") << 2 << 2 << "Bedrag";
}

void PaymentsGridTest::hintFollowsTheCurrentColumn() {
    QFETCH(int, column);
    QFETCH(int, tabs);
    QFETCH(QString, hint);
    showWindow();
    for (int i = 0; i < tabs; ++i) {
        PressKey(Qt::Key_Tab);
    }
    QCOMPARE(grid().SelectedIndex(), column);
    gridImage();
    QCOMPARE(m_window->Memo_Alimentatie->toPlainText(), hint);
    // Shown from its first line, the caret before it.
    QCOMPARE(m_window->Memo_Alimentatie->textCursor().position(), 0);
    QCOMPARE(m_window->Memo_Alimentatie->verticalScrollBar()->value(), 0);

    // Painting a cell of another column writes the current column's hint.
    m_window->Memo_Alimentatie->setPlainText(QStringLiteral("anders"));
    const int other = (column + 1) % 3;
    grid().viewport()->repaint(cell(0, other));
    QCOMPARE(m_window->Memo_Alimentatie->toPlainText(), hint);

    // A hint that is already there is left alone, so repainting the grid does not repaint the panel.
    QSignalSpy rewrites(m_window->Memo_Alimentatie, &QPlainTextEdit::textChanged);
    grid().viewport()->repaint();
    QCOMPARE(rewrites.count(), 0);
}

// What the window is doing when Insert is pressed. The table passes it as an int, so this enum
// needs no metatype declaration.
enum class InsertCase { Browsing, EditingALine, AddingALine, SecondPage, OverviewPage };

void PaymentsGridTest::insertKey_data() {
    QTest::addColumn<int>("situation");
    QTest::addColumn<bool>("appends");
    QTest::newRow("browsing") << int(InsertCase::Browsing) << true;
    // The line being edited is posted first, with the cell being typed in.
    QTest::newRow("editing a line") << int(InsertCase::EditingALine) << true;
    // While a line is being added, Insert must not start a second one.
    QTest::newRow("adding a line") << int(InsertCase::AddingALine) << false;
    QTest::newRow("second page") << int(InsertCase::SecondPage) << false;
    QTest::newRow("overview page") << int(InsertCase::OverviewPage) << false;
}

void PaymentsGridTest::insertKey() {
    QFETCH(int, situation);
    QFETCH(bool, appends);
    showWindow();
    switch (InsertCase(situation)) {
    case InsertCase::Browsing:
        break;
    case InsertCase::EditingALine:
        TypeKeys(QStringLiteral("2"));
        QCOMPARE(lines().State(), TDataSetState::Edit);
        break;
    case InsertCase::AddingALine:
        lines().Append();
        QCOMPARE(lines().State(), TDataSetState::Insert);
        break;
    case InsertCase::SecondPage:
        m_window->PageControl1->SelectPage(1);
        break;
    case InsertCase::OverviewPage:
        m_window->PageControl1->SelectPage(2);
        break;
    }
    SettleEvents();
    const TDataSetState stateBefore = lines().State();
    const int rowsBefore = grid().model()->rowCount();
    const int pageBefore = m_window->PageControl1->currentIndex();

    PressKey(Qt::Key_Insert);

    if (appends) {
        QCOMPARE(lines().State(), TDataSetState::Insert);
        QCOMPARE(grid().model()->rowCount(), rowsBefore + 1);
        QCOMPARE(grid().currentIndex().row(), rowsBefore);
        QCOMPARE(grid().SelectedIndex(), 0);
    } else {
        QCOMPARE(lines().State(), stateBefore);
        QCOMPARE(grid().model()->rowCount(), rowsBefore);
    }
    QCOMPARE(m_window->PageControl1->currentIndex(), pageBefore);
    QCOMPARE(storedLines(), kLines);
    if (InsertCase(situation) == InsertCase::EditingALine) {
        QCOMPARE(m_env
                     ->ReadValue(QStringLiteral("SELECT CAT FROM Pga_Alimentatie WHERE OMSCHRIJVING = ?"),
                                 {QStringLiteral("Terugbetaling")})
                     .toString(),
                 QStringLiteral("2"));
    }
}

void PaymentsGridTest::deleteKey_data() {
    QTest::addColumn<int>("taxpayer");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("linesBefore");
    QTest::addColumn<bool>("deletes");
    QTest::addColumn<bool>("control");
    QTest::newRow("OK deletes the current line") << 1 << int(TMsgResult::Ok) << kLines << true << false;
    QTest::newRow("Cancel deletes nothing") << 1 << int(TMsgResult::Cancel) << kLines << false << false;
    // Taxpayer 3 has no lines. The question still comes, and answering OK must delete nothing.
    QTest::newRow("no lines: asked all the same") << 3 << int(TMsgResult::Ok) << 0 << false << false;
    // The grid's own Ctrl+Delete would ask again and take a second line.
    QTest::newRow("Ctrl+Delete: one question, one line")
        << 1 << int(TMsgResult::Ok) << kLines << true << true;
}

void PaymentsGridTest::deleteKey() {
    QFETCH(int, taxpayer);
    QFETCH(int, answer);
    QFETCH(int, linesBefore);
    QFETCH(bool, deletes);
    QFETCH(bool, control);
    showWindow(taxpayer);
    QCOMPARE(storedLines(taxpayer), linesBefore);
    const int allLines = m_env->ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie")).toInt();
    m_env->MessageBoxes().QueueAnswer(TMsgResult(answer));

    PressKey(Qt::Key_Delete, control ? Qt::ControlModifier : Qt::NoModifier);

    QCOMPARE(m_env->MessageBoxes().Boxes().size(), 1);
    QCOMPARE(m_env->MessageBoxes().Boxes().first().Kind, TMsgKind::Confirmation);
    QCOMPARE(m_env->MessageBoxes().Boxes().first().Text, QStringLiteral("Regel verwijderen ?"));
    const int gone = deletes ? 1 : 0;
    QCOMPARE(storedLines(taxpayer), linesBefore - gone);
    QCOMPARE(m_env->ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie")).toInt(),
             allLines - gone);
    // The current line was the last one, the added line.
    QCOMPARE(m_env
                 ->ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE OMSCHRIJVING = "
                                            "'Terugbetaling'"))
                 .toInt(),
             deletes ? 0 : 1);
    QCOMPARE(lines().State(), TDataSetState::Browse);
    QCOMPARE(lines().RecordCount(), linesBefore - gone);
    QCOMPARE(QApplication::focusWidget(), &grid());
}

QTEST_MAIN(PaymentsGridTest)
#include "PaymentsGridTest.moc"
