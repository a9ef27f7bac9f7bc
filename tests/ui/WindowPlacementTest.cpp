// The deduction window's place and size on a 1024 x 768 screen: the window settings as the outer size,
// held at the host's place inside the screen's available area, bad settings that still leave a whole
// window taking input, the tab height, and which moves commit the current line.
#include "WindowFixture.h"
#include "data/CallContext.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "fixtures/WindowSystemMoves.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QTabBar>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <algorithm>

namespace {

// Used twice: as the screen size the test run pretends to have, and as the available area in rows
// without a task bar.
const QRect kScreen(0, 0, 1024, 768);
// In an expected rectangle: the window's smallest usable width or height, its design size on this screen;
// or that design size inside the frame, where the settings were not applied.
constexpr int kSmallest = -1;
// Both markers are negative, so they cannot collide with a real expected size; withSmallest()
// replaces them once a window is there to measure.
constexpr int kDesign = -2;
// The demo taxpayer's current line when the window opens, and its amount.
const QString kLastLine = QStringLiteral("Studiekosten kind uit eerste huwelijk");

// How the line came to be edited before the move. None and Click both change the amount through
// the table; TypedAmount leaves it as text in the grid's editor.
enum class Input { None, TypedAmount, Click };
// WindowSystem moves the native window by its frame position, Program calls move() on the widget.
enum class Mover { WindowSystem, Program };

} // namespace

// QTest::addColumn and QFETCH carry these enums as meta types. The macro specialises a global
// template, so it has to stand outside the namespace above.
Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(Mover)

class WindowPlacementTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetScreenSizeOverride(kScreen.size()); }
    // Runs before each data row. The call context is global and the fixture leaves the host's
    // place alone, so a place set by an earlier row would otherwise carry over into this one.
    void init() {
        m_fixture = std::make_unique<WindowFixture>();
        CallContext.HostWindow = 0;
        CallContext.HostLeft = 0;
        CallContext.HostTop = 0;
    }
    // The old fixture must be gone before init() builds the next one. Assigning over a live
    // fixture would construct the new data module first, and the old destructor would then delete
    // that one through the global DataModule1 pointer.
    void cleanup() { m_fixture.reset(); }

    void settingsAreTheOuterGeometryInsideTheArea_data();
    void settingsAreTheOuterGeometryInsideTheArea();
    void badSettingsLeaveAWholeWindowThatTakesInput_data();
    void badSettingsLeaveAWholeWindowThatTakesInput();
    void tabHeight_data();
    void tabHeight();
    void onlyTheUsersMoveCommitsTheLine_data();
    void onlyTheUsersMoveCommitsTheLine();
    void scrollArrowsOfTheTabsTakeNoFocus();

private:
    TestEnvironment& env() { return m_fixture->Env(); }
    static QRect frameOf(const TFrm_Hoofd& w) { return {w.Left(), w.Top(), w.Width(), w.Height()}; }
    // The window's design size on this 1024 x 768 screen (the design screen): its design client area below
    // the menu bar.
    static QSize smallest(const TFrm_Hoofd& w) { return {632, 418 + w.MainMenu1->sizeHint().height()}; }
    static QRect withSmallest(QRect rect, const TFrm_Hoofd& w) {
        const QSize frame = w.frameGeometry().size() - w.size();
        if (rect.width() == kSmallest || rect.width() == kDesign) {
            rect.setWidth(smallest(w).width() + (rect.width() == kDesign ? frame.width() : 0));
        }
        if (rect.height() == kSmallest || rect.height() == kDesign) {
            rect.setHeight(smallest(w).height() + (rect.height() == kDesign ? frame.height() : 0));
        }
        return rect;
    }
    static QRect globalRect(const QWidget* widget) {
        return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
    }

    std::unique_ptr<WindowFixture> m_fixture;
};

// Each row gives the stored settings, the usable area, the host's corner and the frame these must
// lead to. The registry file stays empty where the settings are empty.
void WindowPlacementTest::settingsAreTheOuterGeometryInsideTheArea_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("host");
    QTest::addColumn<QRect>("expected"); // the frame
    // 40 pixels less than the screen's height, so a window that used the screen instead of the
    // area would end 40 pixels too low.
    const QRect taskBarBelow(0, 0, 1024, 728);
    QTest::newRow("no settings: the whole screen") << QByteArray() << kScreen << QPoint(0, 0) << kScreen;
    QTest::newRow("no settings, a task bar below")
        << QByteArray() << taskBarBelow << QPoint(0, 0) << taskBarBelow;
    QTest::newRow("no settings, a task bar on the left")
        << QByteArray() << QRect(60, 0, 964, 768) << QPoint(0, 0) << QRect(60, 0, 964, 768);
    QTest::newRow("a size of its own at the host's place")
        << QByteArray("Width=800\nHeight=600\n") << kScreen << QPoint(40, 30) << QRect(40, 30, 800, 600);
    // The host's corner replaces Left and Top, while the stored 700 x 500 stays.
    QTest::newRow("the stored place lasts until the window is shown")
        << QByteArray("Left=300\nTop=200\nWidth=700\nHeight=500\n") << kScreen << QPoint(10, 20)
        << QRect(10, 20, 700, 500);
    // The size gives way here and the place is kept: 1024 - 40 = 984 wide and 768 - 30 = 738 high.
    QTest::newRow("the screen's size at the host's place: smaller")
        << QByteArray() << kScreen << QPoint(40, 30) << QRect(40, 30, 984, 738);
    // The place gives way here and the size is kept: 1024 - 800 = 224 and 768 - 600 = 168.
    QTest::newRow("a host near the corner: moved in whole")
        << QByteArray("Width=800\nHeight=600\n") << kScreen << QPoint(900, 600) << QRect(224, 168, 800, 600);
    QTest::newRow("a host above and left of the screen: moved in")
        << QByteArray() << taskBarBelow << QPoint(-8, -8) << taskBarBelow;
    // The missing height falls back to the screen's 768, independently of the bad width.
    QTest::newRow("a negative width: the smallest")
        << QByteArray("Width=-5\n") << kScreen << QPoint(0, 0) << QRect(0, 0, kSmallest, 768);
    QTest::newRow("no size at all: the smallest")
        << QByteArray("Width=0\nHeight=0\n") << kScreen << QPoint(0, 0) << QRect(0, 0, kSmallest, kSmallest);
    QTest::newRow("a height far beyond the screen: the area's")
        << QByteArray("Height=999999\n") << taskBarBelow << QPoint(0, 0) << taskBarBelow;
    // Both ends of the 32-bit range: the upper one is cut to the area's 1024, the lower one ends
    // at the smallest height like other negative sizes.
    QTest::newRow("the largest and smallest numbers")
        << QByteArray("Width=2147483647\nHeight=-2147483648\n") << kScreen << QPoint(0, 0)
        << QRect(0, 0, 1024, kSmallest);
}

void WindowPlacementTest::settingsAreTheOuterGeometryInsideTheArea() {
    QFETCH(QByteArray, settings);
    QFETCH(QRect, area);
    QFETCH(QPoint, host);
    QFETCH(QRect, expected);
    // Settings, area and host place are set before Show() creates the window. Without settings the
    // section header is left out too, so those rows cover a missing section.
    env().WriteRegistryFile(settings.isEmpty() ? QByteArray() : "[WindowInfo]\n" + settings);
    env().SetAvailableArea(area);
    CallContext.HostLeft = host.x();
    CallContext.HostTop = host.y();
    TFrm_Hoofd& w = m_fixture->Show(1);
    expected = withSmallest(expected, w);
    // Without a frame the outer and inner sizes are equal, and the checks below could not tell
    // which of the two the settings describe.
    QVERIFY2(w.frameGeometry() != w.geometry(), "the window system gives the window a frame");
    // Retried, because the window system may apply a place or size some time after the window is
    // shown.
    QTRY_COMPARE(frameOf(w), expected);
    QCOMPARE(w.frameGeometry(), expected);
    // The page tabs at the bottom are on the screen.
    QVERIFY2(area.contains(globalRect(w.PageControl1->tabBar())),
             qPrintable(QStringLiteral("tabs at %1,%2")
                            .arg(globalRect(w.PageControl1->tabBar()).x())
                            .arg(globalRect(w.PageControl1->tabBar()).bottom())));
    QVERIFY(env().MessageBoxes().Boxes().isEmpty());
}

// The settings take effect one after another, and the first that cannot be read stops the rest.
// What was applied before it stays; a size not reached keeps the design size inside the frame.
void WindowPlacementTest::badSettingsLeaveAWholeWindowThatTakesInput_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("message"); // the one box; empty for none
    QTest::addColumn<QSize>("expected");  // the frame's size
    QTest::newRow("a negative width") << QByteArray("Width=-5\n") << QString() << QSize(kSmallest, 768);
    QTest::newRow("a height far beyond the screen")
        << QByteArray("Height=999999\n") << QString() << QSize(1024, 768);
    QTest::newRow("a place that is no number: the sizes after it are skipped")
        << QByteArray("Left=abc\nWidth=800\nHeight=600\n") << QStringLiteral("Invalid data type for 'Left'")
        << QSize(kDesign, kDesign);
    QTest::newRow("a width that is no number")
        << QByteArray("Width=12px\n") << QStringLiteral("Invalid data type for 'Width'")
        << QSize(kDesign, kDesign);
    // 4294967296 is 2 to the power 32, which cut to 32 bits would be 0 and pass for a valid
    // height. It is reported instead, with the width of 800 already applied.
    QTest::newRow("a height beyond 32 bits")
        << QByteArray("Width=800\nHeight=4294967296\n") << QStringLiteral("Invalid data type for 'Height'")
        << QSize(800, kDesign);
    // 40000 is above 32767, the largest signed 16-bit value. Width and height are already in
    // effect by then, so the window has its full size.
    QTest::newRow("a tab height beyond 16 bits")
        << QByteArray("TabHeight=40000\n") << QStringLiteral("Range check error") << QSize(1024, 768);
}

void WindowPlacementTest::badSettingsLeaveAWholeWindowThatTakesInput() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, message);
    QFETCH(QSize, expected);
    env().WriteRegistryFile("[WindowInfo]\n" + settings);
    TFrm_Hoofd& w = m_fixture->Show(1);
    expected = withSmallest(QRect(QPoint(), expected), w).size();

    const QStringList boxes = env().MessageBoxes().Texts();
    QCOMPARE(boxes.size(), message.isEmpty() ? 0 : 1);
    QVERIFY2(message.isEmpty() || boxes.first().contains(message), qPrintable(boxes.join(QLatin1Char('|'))));
    QTRY_COMPARE(w.frameGeometry().size(), expected);
    QVERIFY(kScreen.contains(w.frameGeometry()));

    // Whole: the three tabs side by side in the tab bar, and the grid's columns in view up to the amount's.
    const QTabBar& tabs = *w.PageControl1->tabBar();
    QCOMPARE(tabs.count(), 3);
    QTRY_VERIFY2(
        tabs.tabRect(2).right() < tabs.width() && tabs.tabRect(2).right() >= tabs.width() - 20,
        qPrintable(
            QStringLiteral("last tab ends at %1 of %2").arg(tabs.tabRect(2).right()).arg(tabs.width())));
    QVERIFY(tabs.tabRect(0).height() > 0);
    TDBGrid& grid = *w.DBGrid_Alimentatie;
    const QRect amount = grid.visualRect(grid.model()->index(0, 2));
    QVERIFY2(amount.left() >= 0 && amount.right() < grid.viewport()->width(),
             qPrintable(QStringLiteral("amount column %1..%2 in a view of %3")
                            .arg(amount.left())
                            .arg(amount.right())
                            .arg(grid.viewport()->width())));

    // The focus is in the grid, and a line typed there is stored as typed.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid));
    PressKey(Qt::Key_Insert);
    TypeKeys(QStringLiteral("1"));
    PressKey(Qt::Key_Return);
    TypeKeys(QStringLiteral("x"));
    PressKey(Qt::Key_Return);
    TypeKeys(QStringLiteral("12"));
    PressKey(Qt::Key_Return);
    QSqlQuery stored = env().Exec(QStringLiteral("SELECT CAT, BEDRAG FROM Pga_Alimentatie WHERE ID = 1 AND "
                                                 "OMSCHRIJVING = 'X'"));
    QVERIFY2(stored.next(), "the typed line is stored");
    QCOMPARE(stored.value(0).toString(), QStringLiteral("1"));
    QCOMPARE(stored.value(1).toDouble(), 12.0);
    QVERIFY(!stored.next());
    QCOMPARE(env().MessageBoxes().Boxes().size(), message.isEmpty() ? 0 : 1);
}

// Zero and negative values both mean automatic. The last row is the lower end of the 16-bit range,
// a value whose negation does not fit in 16 bits.
void WindowPlacementTest::tabHeight_data() {
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<int>("expected"); // 0: the height the captions need
    QTest::newRow("24 pixels") << QByteArray("24") << 24;
    QTest::newRow("none stored: 30 pixels") << QByteArray() << 30;
    QTest::newRow("0: automatic") << QByteArray("0") << 0;
    QTest::newRow("negative: automatic") << QByteArray("-5") << 0;
    QTest::newRow("the smallest 16-bit value: automatic") << QByteArray("-32768") << 0;
}

void WindowPlacementTest::tabHeight() {
    QFETCH(QByteArray, setting);
    QFETCH(int, expected);
    // The row without a height still writes the section with a width, so that TabHeight alone is
    // missing.
    env().WriteRegistryFile(setting.isEmpty() ? QByteArray("[WindowInfo]\nWidth=1024\n")
                                              : "[WindowInfo]\nTabHeight=" + setting + "\n");
    TFrm_Hoofd& w = m_fixture->Show(1);
    const QTabBar& tabs = *w.PageControl1->tabBar();
    QVERIFY(tabs.isVisible());
    const int height = tabs.tabRect(0).height();
    if (expected > 0) {
        QCOMPARE(height, expected);
    } else {
        // The automatic height depends on the font, so a range is checked: with text 16 pixels
        // high, 16 to 47 passes.
        const int text = tabs.fontMetrics().height();
        QVERIFY2(height >= text && height < 3 * text,
                 qPrintable(QStringLiteral("tabs %1 high for text %2 high").arg(height).arg(text)));
    }
    QVERIFY(env().MessageBoxes().Boxes().isEmpty());
}

// A move commits the line only when both hold: the user has typed or clicked in the window, and
// the move came from the window system. The first row matters because the window system also moves
// a window when it places it.
void WindowPlacementTest::onlyTheUsersMoveCommitsTheLine_data() {
    QTest::addColumn<Input>("input");
    QTest::addColumn<Mover>("mover");
    QTest::addColumn<bool>("committed");
    QTest::newRow("placed by the window system before any input")
        << Input::None << Mover::WindowSystem << false;
    QTest::newRow("moved by the program") << Input::None << Mover::Program << false;
    QTest::newRow("an amount typed, then moved by the program")
        << Input::TypedAmount << Mover::Program << false;
    QTest::newRow("an amount typed, then dragged by the user")
        << Input::TypedAmount << Mover::WindowSystem << true;
    QTest::newRow("a click in the grid, then dragged by the user")
        << Input::Click << Mover::WindowSystem << true;
}

// The line's amount is changed to 12, by typing or through the table; a category total stored behind the
// window's back shows whether the totals were computed again.
void WindowPlacementTest::onlyTheUsersMoveCommitsTheLine() {
    QFETCH(Input, input);
    QFETCH(Mover, mover);
    QFETCH(bool, committed);
    env().Exec(QStringLiteral("UPDATE Tot_Pga SET ALIMEN_CAT2 = 1 WHERE ID = 1"));
    CallContext.HostLeft = 40;
    CallContext.HostTop = 30;
    TFrm_Hoofd& w = m_fixture->Show(1);
    QTRY_COMPARE(frameOf(w).topLeft(), QPoint(40, 30));
    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
    TDBGrid& grid = *w.DBGrid_Alimentatie;
    QCOMPARE(lines.FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), kLastLine);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid));
    switch (input) {
    case Input::TypedAmount:
        grid.SetSelectedIndex(2);
        TypeKeys(QStringLiteral("12"));
        QVERIFY(grid.InplaceEditor() != nullptr);
        QCOMPARE(grid.InplaceEditor()->text(), QStringLiteral("12"));
        break;
    case Input::Click: {
        const QRect cell = grid.visualRect(grid.currentIndex());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(lines.FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), kLastLine);
        [[fallthrough]];
    }
    case Input::None:
        lines.Edit();
        lines.FieldByName(QStringLiteral("BEDRAG")).SetAsCurrency(Currency::FromWhole(12));
        break;
    }

    if (mover == Mover::WindowSystem) {
        WindowSystemMoves moves(&w);
        w.windowHandle()->setFramePosition(QPoint(240, 180));
        QTRY_VERIFY(moves.Count() >= 1);
    } else {
        w.move(240, 180);
    }
    // Whoever moved it, the window goes back to the host's place.
    QTRY_COMPARE(frameOf(w).topLeft(), QPoint(40, 30));

    const double amount = env()
                              .ReadValue(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 1 AND "
                                                        "OMSCHRIJVING = ?"),
                                         {kLastLine})
                              .toDouble();
    const double category2 =
        env().ReadValue(QStringLiteral("SELECT ALIMEN_CAT2 FROM Tot_Pga WHERE ID = 1")).toDouble();
    if (committed) {
        QCOMPARE(amount, 12.0);
        QCOMPARE(category2, 5000.0);
        QCOMPARE(env().ReadValue(QStringLiteral("SELECT ALIMEN_CAT5 FROM Tot_Pga WHERE ID = 1")).toDouble(),
                 12.0);
    } else {
        QCOMPARE(amount, 840.25);
        QCOMPARE(category2, 1.0);
        QVERIFY(lines.State() == TDataSetState::Edit || grid.EditorMode());
    }
    QVERIFY(env().MessageBoxes().Boxes().isEmpty());
}

// Tabs wider than their bar get scroll arrows; walking the fields with Tab never lands on them, so keys
// always go to a control the user sees as focused.
void WindowPlacementTest::scrollArrowsOfTheTabsTakeNoFocus() {
    TFrm_Hoofd& w = m_fixture->Show(1);
    w.PageControl1->SelectPage(1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit4));
    w.PageControl1->SetTabWidth(2000);
    const QList<QToolButton*> arrows = w.PageControl1->tabBar()->findChildren<QToolButton*>();
    QVERIFY(!arrows.isEmpty());
    QTRY_VERIFY(
        std::any_of(arrows.cbegin(), arrows.cend(), [](const QToolButton* b) { return b->isVisible(); }));
    QList<QWidget*> visited;
    for (int i = 0; i < 12; ++i) {
        PressKey(Qt::Key_Tab);
        QCoreApplication::processEvents();
        visited << QApplication::focusWidget();
    }
    for (QWidget* focused : visited) {
        QVERIFY2(!arrows.contains(focused), qPrintable(focused->objectName()));
    }
    QVERIFY(visited.contains(w.DBEditBET_AAN_GEBDATUM));
}

QTEST_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
