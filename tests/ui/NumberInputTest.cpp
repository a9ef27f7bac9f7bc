// Numbers typed and pasted into the window: the amount cell of the payments grid and the partner share, and
// what reaches the stored lines and the final totals, read back through a separate connection.
#include "WindowFixture.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "ui/PageControl.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

namespace {

// Identifies the line the grid stands on when taxpayer 1 is shown: pastedIntoCell checks that
// first, then finds the stored amount again by this description.
const QString kLastDemoLine = QStringLiteral("Studiekosten kind uit eerste huwelijk"); // 840,25 in category 5

} // namespace

class NumberInputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once, ahead of the first init(), so the screen size is already fixed when
    // the first window is built.
    void initTestCase() { SetScreenSizeOverride(QSize(1024, 768)); }
    // Runs before each data row. The window is not shown yet, which lets taxpayerWithoutTotalsRow
    // change the database before the window reads it.
    void init() { m_fixture = std::make_unique<WindowFixture>(); }
    // Destroys the fixture before the next init(). Without this, make_unique would build the new
    // fixture while the old one still existed, since the assignment frees the old object last.
    void cleanup() { m_fixture.reset(); }

    void typedAmount_data();
    void typedAmount();
    void typedAmountReachesTheTotals_data();
    void typedAmountReachesTheTotals();
    void pastedIntoCell_data();
    void pastedIntoCell();
    void pastedIntoField_data();
    void pastedIntoField();
    void menuCommandsEditTheRow_data();
    void menuCommandsEditTheRow();
    void typedShare_data();
    void typedShare();
    void taxpayerWithoutTotalsRow_data();
    void taxpayerWithoutTotalsRow();

private:
    TFrm_Hoofd& window() const { return m_fixture->Window(); }
    TDBGrid& grid() const { return *window().DBGrid_Alimentatie; }
    QLineEdit* editor() const { return grid().InplaceEditor(); }
    MessageBoxRecorder& boxes() const { return m_fixture->Env().MessageBoxes(); }
    // Insert, category 1, description "Huur", and the amount cell reached by Enter.
    void startNewLineAtTheAmount();
    // Opens the field's context menu as a right click does and chooses the command whose text has `name`.
    void triggerMenuCommand(TFrm_Hoofd& w, TDBEdit& edit, const QString& name);
    QVariant stored(const QString& sql, const QVariantList& values = {}) {
        return m_fixture->Env().ReadValue(sql, values);
    }
    QVariant storedAmount(const QString& description, int taxpayer = 1) {
        return stored(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = ? AND OMSCHRIJVING = ?"),
                      {taxpayer, description});
    }

    // Owns the environment and the window. The accessors above dereference it unchecked, so they
    // may be used only between init() and cleanup().
    std::unique_ptr<WindowFixture> m_fixture;
};

void NumberInputTest::startNewLineAtTheAmount() {
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid()));
    PressKey(Qt::Key_Insert);
    QCOMPARE(DataModule1->Tbl_Pga_Alimentatie->State(), TDataSetState::Insert);
    QCOMPARE(grid().SelectedIndex(), 0);
    TypeKeys(QStringLiteral("1"));
    PressKey(Qt::Key_Return);
    TypeKeys(QStringLiteral("huur"));
    PressKey(Qt::Key_Return);
    QCOMPARE(grid().SelectedIndex(), 2);
}

// Keys from press() go to the focus widget and not to an open popup, so the command is triggered
// through its action instead of by keyboard.
void NumberInputTest::triggerMenuCommand(TFrm_Hoofd& w, TDBEdit& edit, const QString& name) {
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
    // The steps below rely on this call returning while the menu is still open. A menu that
    // blocked until a choice was made would never let them run.
    QApplication::sendEvent(&edit, &menuEvent);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* command = nullptr;
    for (QAction* action : menu->actions()) {
        // The mnemonic's ampersand is dropped and only the start is compared, so a shortcut after
        // the name does no harm: "&Paste" followed by a tab and "Ctrl+V" matches "Paste". If
        // several actions match, the last one is taken.
        if (action->text().remove(QLatin1Char('&')).startsWith(name)) {
            command = action;
        }
    }
    QVERIFY2(command != nullptr, qPrintable(name));
    // Triggering an action from code does not close its menu, hence the explicit close() after it.
    command->trigger();
    menu->close();
    // The offscreen platform leaves the activation with the closed menu; a window system gives it back.
    w.activateWindow();
    // Callers go on with press(), which needs the focus back in the field; otherwise Tab would go
    // elsewhere.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&edit));
}

// Typed into the amount of a new line, then Enter: what the cell shows, what is stored, how many beeps.
void NumberInputTest::typedAmount_data() {
    // A refused key is dropped with one beep and the keys after it still go in. So the beeps equal
    // the characters missing from the shown text: "1.2.3" loses two points, giving "123" and 2.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // in the editor, before Enter
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("beeps");

    QTest::newRow("decimal comma") << "1200,50"
                                   << "1200,50" << 1200.5 << 0;
    QTest::newRow("whole") << "1200"
                           << "1200" << 1200.0 << 0;
    QTest::newRow("cents only") << "0,05"
                                << "0,05" << 0.05 << 0;
    // A minus is taken as the first character only; "12-3" further down loses it.
    QTest::newRow("negative") << "-12,5"
                              << "-12,5" << -12.5 << 0;
    // An amount that ends in its comma is allowed to stand while typing and is stored as 12.
    QTest::newRow("trailing comma") << "12,"
                                    << "12," << 12.0 << 0;
    // The limit of two decimals is applied per key: "12,34" stands and the 5 is refused, so the
    // value is cut and not rounded to 12,35.
    QTest::newRow("third decimal refused") << "12,345"
                                           << "12,34" << 12.34 << 1;
    QTest::newRow("second comma refused") << "1,2,3"
                                          << "1,23" << 1.23 << 1;
    QTest::newRow("points refused") << "1.2.3"
                                    << "123" << 123.0 << 2;
    QTest::newRow("exponent refused") << "1e5"
                                      << "15" << 15.0 << 1;
    QTest::newRow("minus after digits refused") << "12-3"
                                                << "123" << 123.0 << 1;
    QTest::newRow("percent and apostrophe refused") << "5%'0"
                                                    << "50" << 50.0 << 2;
    QTest::newRow("plus and space refused") << "+7 5"
                                            << "75" << 75.0 << 2;
}

void NumberInputTest::typedAmount() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    QFETCH(int, beeps);
    m_fixture->Show(1);
    startNewLineAtTheAmount();

    TypeKeys(typed);
    QVERIFY(editor() != nullptr);
    QCOMPARE(editor()->text(), shown);
    QCOMPARE(boxes().BeepCount(), beeps);
    PressKey(Qt::Key_Return);

    QCOMPARE(storedAmount(QStringLiteral("Huur")).toDouble(), stored);
    QVERIFY2(boxes().Boxes().isEmpty(), qPrintable(boxes().Texts().join(QLatin1Char('|'))));
}

// "1200,50" in a new line of category 1, left in each way a user leaves a cell.
void NumberInputTest::typedAmountReachesTheTotals_data() {
    QTest::addColumn<QString>("how");
    // Decides which checks follow: the grid's display if the window stays open, the final totals
    // if it closes.
    QTest::addColumn<bool>("closes");
    QTest::newRow("Enter") << "Enter" << false;
    QTest::newRow("Up") << "Up" << false;
    QTest::newRow("Tab") << "Tab" << false;
    QTest::newRow("F12") << "F12" << true;
    QTest::newRow("close box") << "close box" << true;
}

void NumberInputTest::typedAmountReachesTheTotals() {
    QFETCH(QString, how);
    QFETCH(bool, closes);
    TFrm_Hoofd& w = m_fixture->Show(1);
    startNewLineAtTheAmount();
    TypeKeys(QStringLiteral("1200,50"));
    if (how == QLatin1String("Enter")) {
        PressKey(Qt::Key_Return);
    } else if (how == QLatin1String("Up")) {
        PressKey(Qt::Key_Up);
    } else if (how == QLatin1String("Tab")) {
        PressKey(Qt::Key_Tab);
    } else if (how == QLatin1String("F12")) {
        PressKey(Qt::Key_F12);
    } else {
        w.close();
    }
    QCOMPARE(storedAmount(QStringLiteral("Huur")).toDouble(), 1200.5);
    QVERIFY2(boxes().Boxes().isEmpty(), qPrintable(boxes().Texts().join(QLatin1Char('|'))));
    if (!closes) {
        // The grid shows the stored amount in its display format.
        int row = 0;
        while (row < grid().model()->rowCount() && grid().CellText(row, 1) != QLatin1String("Huur")) {
            ++row;
        }
        QCOMPARE(grid().CellText(row, 2), QStringLiteral("1.201"));
        return;
    }
    QTRY_VERIFY(!w.isVisible());
    // 7200 + 1200,50 in category 1; 15491,25 split at 25 %: 11618,4375 and 3872,8125, each rounded up.
    QCOMPARE(stored(QStringLiteral("SELECT ALIMEN_CAT1 FROM Tot_Pga WHERE ID = 1")).toDouble(), 8400.5);
    QCOMPARE(stored(QStringLiteral("SELECT PGA_ALIMENTATIE FROM B_Totalen WHERE ID = 1")).toDouble(),
             11619.0);
    QCOMPARE(stored(QStringLiteral("SELECT PGA_ALIMENTATIE FROM P_Totalen WHERE ID = 1")).toDouble(), 3873.0);
}

// Pasted over the whole text of a cell of the demo's last line, then Enter: what typing would take is
// taken; anything else leaves the cell as it was, and text that does not fit is cut. Either beeps once.
void NumberInputTest::pastedIntoCell_data() {
    // A paste is judged as a whole, unlike typing: "12,345" typed gives "12,34", but pasted it
    // leaves 840,25 standing. So a refused row expects the old text in "shown".
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("paste"); // the keys
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("shown"); // in the editor, before Enter
    QTest::addColumn<int>("beeps");

    const QString shiftInsert = QStringLiteral("Shift+Insert");
    const QString ctrlV = QStringLiteral("Ctrl+V");
    const QString amount = QStringLiteral("840,25");
    const QString description = kLastDemoLine;
    QTest::newRow("amount: decimal comma") << 2 << shiftInsert << "1200,50"
                                           << "1200,50" << 0;
    QTest::newRow("amount: points refused") << 2 << shiftInsert << "1.2.3" << amount << 1;
    QTest::newRow("amount: grouped thousands refused") << 2 << shiftInsert << "1.200,50" << amount << 1;
    QTest::newRow("amount: exponent refused") << 2 << shiftInsert << "1e5" << amount << 1;
    QTest::newRow("amount: third decimal refused") << 2 << shiftInsert << "12,345" << amount << 1;
    // The line break at the end is enough to refuse the text; it is not trimmed to 12.
    QTest::newRow("amount: line break refused") << 2 << shiftInsert << "12\n" << amount << 1;
    // In the input method rows the clipboard column holds the text that is committed through an
    // event; nothing is pasted.
    QTest::newRow("amount: composed by an input method") << 2 << "input method"
                                                         << "12,5"
                                                         << "12,5" << 0;
    QTest::newRow("amount: composed, refused") << 2 << "input method"
                                               << "\u00e9" << amount << 1;
    QTest::newRow("description: composed, a capital first") << 1 << "input method"
                                                            << "\u00e9t\u00e9"
                                                            << "\u00c9t\u00e9" << 0;
    // No beep here: the key is ignored, which differs from a paste that is tried and refused.
    QTest::newRow("amount: Ctrl+V is no key here") << 2 << ctrlV << "1200" << amount << 0;
    QTest::newRow("description: Ctrl+V") << 1 << ctrlV << "Huur juni"
                                         << "Huur juni" << 0;
    QTest::newRow("description: Shift+Insert") << 1 << shiftInsert << "Huur juni"
                                               << "Huur juni" << 0;
    QTest::newRow("description: a capital first, as typed") << 1 << ctrlV << "huur"
                                                            << "Huur" << 0;
    QTest::newRow("description: tab refused") << 1 << ctrlV << "Huur\tjuni" << description << 1;
    QTest::newRow("description: line break refused") << 1 << ctrlV << "Huur\njuni" << description << 1;
    // The one kind of cell row that beeps and still changes the text: 75 characters are cut to the
    // 70 the description holds.
    QTest::newRow("description: longer than the field, cut")
        << 1 << ctrlV << QString(75, QLatin1Char('X')) << QString(70, QLatin1Char('X')) << 1;
}

void NumberInputTest::pastedIntoCell() {
    QFETCH(int, column);
    QFETCH(QString, paste);
    QFETCH(QString, clipboard);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    m_fixture->Show(1);
    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid()));
    QCOMPARE(lines.FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), kLastDemoLine);
    for (int i = 0; i < column; ++i) {
        PressKey(Qt::Key_Tab);
    }
    PressKey(Qt::Key_F2);
    QVERIFY(grid().EditorMode());
    QApplication::clipboard()->setText(clipboard);

    if (paste == QLatin1String("Ctrl+V")) {
        PressKey(Qt::Key_V, Qt::ControlModifier);
    } else if (paste == QLatin1String("input method")) {
        QInputMethodEvent composed;
        composed.setCommitString(clipboard);
        QApplication::sendEvent(editor(), &composed);
    } else {
        PressKey(Qt::Key_Insert, Qt::ShiftModifier);
    }
    QCOMPARE(editor()->text(), shown);
    QCOMPARE(boxes().BeepCount(), beeps);
    const bool changed = column == 2 ? shown != QLatin1String("840,25") : shown != kLastDemoLine;
    QCOMPARE(lines.State(), changed ? TDataSetState::Edit : TDataSetState::Browse);
    for (int i = column; i < 3; ++i) {
        PressKey(Qt::Key_Return); // on to the last column and past it: the line is posted
    }

    const QString description = column == 1 ? shown : kLastDemoLine;
    const double amount =
        column == 2 ? QString(shown).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() : 840.25;
    QCOMPARE(storedAmount(description).toDouble(), amount);
    QVERIFY2(boxes().Boxes().isEmpty(), qPrintable(boxes().Texts().join(QLatin1Char('|'))));
}

// Pasted over the whole text of a field on the second page, then Tab and F12: the same rules as for a cell.
void NumberInputTest::pastedIntoField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("paste"); // the keys, or the field's context menu
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("shown"); // in the field, before Tab
    QTest::addColumn<int>("beeps");
    // A variant, since the share is a number and the name a text; its type later picks the
    // comparison.
    QTest::addColumn<QVariant>("stored");

    const QString share = QStringLiteral("AANDEELPARTNER");
    const QString name = QStringLiteral("BET_AAN_NAAM");
    const QString demoName = QStringLiteral("E.C. Verhoeven");
    QTest::newRow("share: Shift+Insert") << share << "Shift+Insert"
                                         << "12,5"
                                         << "12,5" << 0 << QVariant(12.5);
    QTest::newRow("share: menu") << share << "menu"
                                 << "12,5"
                                 << "12,5" << 0 << QVariant(12.5);
    QTest::newRow("share: point refused") << share << "Shift+Insert"
                                          << "1.5"
                                          << "25" << 1 << QVariant(25.0);
    QTest::newRow("share: exponent refused") << share << "menu"
                                             << "1e1"
                                             << "25" << 1 << QVariant(25.0);
    QTest::newRow("share: composed, point refused") << share << "input method"
                                                    << "1.5"
                                                    << "25" << 1 << QVariant(25.0);
    // The share ignores Ctrl+V without a beep, while the name field in the next row accepts it.
    QTest::newRow("share: Ctrl+V is no key here") << share << "Ctrl+V"
                                                  << "12,5"
                                                  << "25" << 0 << QVariant(25.0);
    QTest::newRow("name: Ctrl+V") << name << "Ctrl+V"
                                  << "A. de Vries"
                                  << "A. de Vries" << 0 << QVariant(QStringLiteral("A. de Vries"));
    QTest::newRow("name: line break refused") << name << "Ctrl+V"
                                              << "A. de Vries\n"
                                              << demoName << 1 << QVariant(demoName);
    QTest::newRow("name: tab refused, menu") << name << "menu"
                                             << "A.\tde Vries" << demoName << 1 << QVariant(demoName);
    // The name holds 35 characters, so 40 are cut with one beep, and the cut text is what gets
    // stored.
    QTest::newRow("name: longer than the field, cut")
        << name << "Shift+Insert" << QString(40, QLatin1Char('N')) << QString(35, QLatin1Char('N')) << 1
        << QVariant(QString(35, QLatin1Char('N')));
}

void NumberInputTest::pastedIntoField() {
    QFETCH(QString, field);
    QFETCH(QString, paste);
    QFETCH(QString, clipboard);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    QFETCH(QVariant, stored);
    TFrm_Hoofd& w = m_fixture->Show(1);
    w.PageControl1->SelectPage(1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit4));
    TDBEdit* edit = field == QLatin1String("AANDEELPARTNER") ? w.DBEdit4 : w.DBEditBET_AAN_NAAM;
    if (edit != w.DBEdit4) {
        PressKey(Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    }
    edit->selectAll();
    QApplication::clipboard()->setText(clipboard);

    if (paste == QLatin1String("Ctrl+V")) {
        PressKey(Qt::Key_V, Qt::ControlModifier);
    } else if (paste == QLatin1String("Shift+Insert")) {
        PressKey(Qt::Key_Insert, Qt::ShiftModifier);
    } else if (paste == QLatin1String("input method")) {
        QInputMethodEvent composed;
        composed.setCommitString(clipboard);
        QApplication::sendEvent(edit, &composed);
    } else {
        triggerMenuCommand(w, *edit, QStringLiteral("Paste"));
    }
    QCOMPARE(edit->text(), shown);
    QCOMPARE(boxes().BeepCount(), beeps);

    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY2(boxes().Boxes().isEmpty(), qPrintable(boxes().Texts().join(QLatin1Char('|'))));
    const QVariant value = m_fixture->Env().ReadValue(
        QStringLiteral("SELECT %1 FROM Pga_AlimentatieAlg WHERE ID = 1").arg(field));
    if (stored.metaType().id() == QMetaType::Double) {
        QCOMPARE(value.toDouble(), stored.toDouble());
    } else {
        QCOMPARE(value.toString(), stored.toString());
    }
}

// The menu's commands that change the payee's name, then Tab and F12: the row is edited and stored.
void NumberInputTest::menuCommandsEditTheRow_data() {
    QTest::addColumn<QString>("command");
    // Serves twice: as the text the field shows right after the command, and as the value in the
    // database.
    QTest::addColumn<QString>("stored"); // empty: null
    QTest::newRow("Cut") << "Cut" << QString();
    QTest::newRow("Delete") << "Delete" << QString();
    QTest::newRow("Paste") << "Paste"
                           << "A. de Vries";
}

void NumberInputTest::menuCommandsEditTheRow() {
    QFETCH(QString, command);
    QFETCH(QString, stored);
    TFrm_Hoofd& w = m_fixture->Show(1);
    w.PageControl1->SelectPage(1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit4));
    PressKey(Qt::Key_Tab);
    TDBEdit& name = *w.DBEditBET_AAN_NAAM;
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&name));
    name.selectAll();
    QApplication::clipboard()->setText(QStringLiteral("A. de Vries"));
    triggerMenuCommand(w, name, command);
    QCOMPARE(name.text(), stored);
    QCOMPARE(DataModule1->Tbl_Pga_AlimentatieAlg->State(), TDataSetState::Edit);
    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY2(boxes().Boxes().isEmpty(), qPrintable(boxes().Texts().join(QLatin1Char('|'))));
    const QVariant value = m_fixture->Env().ReadValue(
        QStringLiteral("SELECT BET_AAN_NAAM FROM Pga_AlimentatieAlg WHERE ID = 1"));
    QCOMPARE(value.isNull(), stored.isEmpty());
    QCOMPARE(value.toString(), stored);
}

// Typed into the partner share on the second page, then Tab; an accepted share is then split by F12.
void NumberInputTest::typedShare_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // the box shown, empty when the share is taken
    // Zero in the refused rows is a filler, as in the two total columns next to the share: the
    // test returns before it compares totals, though it does compare the share, which stays 25.
    QTest::addColumn<double>("share");    // stored at the end
    QTest::addColumn<double>("taxpayer"); // of the demo's 14290,75
    QTest::addColumn<double>("partner");

    // The text is compared exactly, including the space at its end.
    const QString tooHigh = QStringLiteral("Percentage kan niet groter dan 100 % zijn ");
    const QString tooLow = QStringLiteral("Percentage kan niet kleiner dan 0 % zijn ");
    // 12,5 % of 14290,75 is 1786,34375 for the partner and leaves 12504,40625 for the taxpayer;
    // each is rounded up, to 1787 and 12505.
    QTest::newRow("12,5") << "12,5" << QString() << 12.5 << 12505.0 << 1787.0;
    QTest::newRow("0,5") << "0,5" << QString() << 0.5 << 14220.0 << 72.0;
    QTest::newRow("100") << "100" << QString() << 100.0 << 0.0 << 14291.0;
    QTest::newRow("0") << "0" << QString() << 0.0 << 14291.0 << 0.0;
    // 100,4 and -0,4 would round to the limits 100 and 0, so these rows fail if the range check
    // looks at a rounded share.
    QTest::newRow("100,4 above 100") << "100,4" << tooHigh << 25.0 << 0.0 << 0.0;
    QTest::newRow("100,01 above 100") << "100,01" << tooHigh << 25.0 << 0.0 << 0.0;
    QTest::newRow("-0,4 below 0") << "-0,4" << tooLow << 25.0 << 0.0 << 0.0;
}

void NumberInputTest::typedShare() {
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(double, share);
    QFETCH(double, taxpayer);
    QFETCH(double, partner);
    TFrm_Hoofd& w = m_fixture->Show(1);
    w.PageControl1->SelectPage(1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit4));
    w.DBEdit4->selectAll();
    TypeKeys(typed);
    QCOMPARE(w.DBEdit4->text(), typed);
    PressKey(Qt::Key_Tab);
    const QString storedShare = QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 1");
    TField& field = DataModule1->Tbl_Pga_AlimentatieAlg->FieldByName(QStringLiteral("AANDEELPARTNER"));
    if (!refusal.isEmpty()) {
        QTRY_COMPARE(boxes().Texts(), QStringList{refusal});
        // The field keeps the focus and the row its share.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit4));
        QCOMPARE(field.AsCurrency(), Currency::FromWhole(25));
        QCOMPARE(stored(storedShare).toDouble(), share);
        return;
    }
    QCOMPARE(field.AsCurrency().ToDouble(), share);
    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY2(boxes().Boxes().isEmpty(), qPrintable(boxes().Texts().join(QLatin1Char('|'))));
    QCOMPARE(stored(storedShare).toDouble(), share);
    QCOMPARE(stored(QStringLiteral("SELECT PGA_ALIMENTATIE FROM B_Totalen WHERE ID = 1")).toDouble(),
             taxpayer);
    QCOMPARE(stored(QStringLiteral("SELECT PGA_ALIMENTATIE FROM P_Totalen WHERE ID = 1")).toDouble(),
             partner);
}

// The demo's third taxpayer has nothing but a totals row; an older host may not even have made that one.
void NumberInputTest::taxpayerWithoutTotalsRow_data() {
    QTest::addColumn<bool>("rowMissing");
    QTest::newRow("the demo's empty totals row") << false;
    QTest::newRow("no totals row") << true;
}

void NumberInputTest::taxpayerWithoutTotalsRow() {
    QFETCH(bool, rowMissing);
    if (rowMissing) {
        m_fixture->Env().Exec(QStringLiteral("DELETE FROM Tot_Pga WHERE ID = 3"));
    }
    TFrm_Hoofd& w = m_fixture->Show(3);
    startNewLineAtTheAmount();
    TypeKeys(QStringLiteral("1200,50"));
    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY2(boxes().Boxes().isEmpty(), qPrintable(boxes().Texts().join(QLatin1Char('|'))));
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM Tot_Pga WHERE ID = 3")).toInt(), 1);
    QCOMPARE(stored(QStringLiteral("SELECT ALIMEN_CAT1 FROM Tot_Pga WHERE ID = 3")).toDouble(), 1200.5);
    QCOMPARE(stored(QStringLiteral("SELECT ALIMENTATIE FROM Tot_Pga WHERE ID = 3")).toDouble(), 1200.5);
    // No general row: a share of 0, the whole amount rounded up is the taxpayer's.
    QCOMPARE(stored(QStringLiteral("SELECT PGA_ALIMENTATIE FROM B_Totalen WHERE ID = 3")).toDouble(), 1201.0);
    QCOMPARE(stored(QStringLiteral("SELECT PGA_ALIMENTATIE FROM P_Totalen WHERE ID = 3")).toDouble(), 0.0);
    // Nobody else's totals moved.
    QCOMPARE(stored(QStringLiteral("SELECT ALIMENTATIE FROM Tot_Pga WHERE ID = 1")).toDouble(), 14290.75);
}

// Supplies main() with an application object and runs the private slots, which it finds through
// the class's meta-object. The .moc include after it brings in that meta-object code, needed
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(NumberInputTest)
#include "NumberInputTest.moc"
