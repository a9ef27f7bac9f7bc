/*
 * Tests the key filters for number fields, the capitalising of a description's first letter, and
 * the regional settings. The filter tests work on bare characters, while the capital tests need a
 * live grid, which DescriptionGrid builds anew for each case on top of the demo's payment lines.
 * One of them calls the function directly with a prepared selection, another types through the
 * grid's key handler to show the whole path. The last test first sets the shared format settings
 * to other conventions and then checks both the settings and the parsing and formatting that
 * depend on them.
 */
#include "fixtures/TestEnvironment.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/sys/FormatSettings.h"
#include "platform/ui/DBGrid.h"
#include "support/KeyFilters.h"
#include "support/RegionalSettings.h"
#include "support/SuiteConstants.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

namespace {

// A payments grid over the demo's payment lines with the description column current.
struct DescriptionGrid {
    // Members are built in this order and destroyed in reverse, so the environment stands before
    // the table is made, and the grid goes before the source and the table it was connected to.
    TestEnvironment env;
    TTable table{nullptr, QStringLiteral("Tbl_Pga_Alimentatie")};
    TDataSource source{nullptr, QStringLiteral("DtSrc_Pga_Alimentatie")};
    TDBGrid grid;

    DescriptionGrid() {
        table.SetDatabaseName(QString(DatabaseAlias));
        table.SetTableName(QStringLiteral("Pga_Alimentatie"));
        // The fields are declared before Open. ID and AANGEVER get a field but no grid column.
        table.AddField(QStringLiteral("ID"), TFieldType::Integer);
        table.AddField(QStringLiteral("CAT"), TFieldType::String, 1);
        table.AddField(QStringLiteral("OMSCHRIJVING"), TFieldType::String, 70);
        table.AddField(QStringLiteral("BEDRAG"), TFieldType::Currency);
        table.AddField(QStringLiteral("AANGEVER"), TFieldType::String, 1);
        source.SetDataSet(&table);
        grid.SetOptions(TDBGridOption::Editing | TDBGridOption::Titles | TDBGridOption::Tabs);
        grid.SetDataSource(&source);
        grid.AddColumn(QStringLiteral("CAT"));
        grid.AddColumn(QStringLiteral("OMSCHRIJVING"));
        grid.AddColumn(QStringLiteral("BEDRAG"));
        table.Open();
        // Columns count from 0 in the order added above, so 1 is OMSCHRIJVING.
        grid.SetSelectedIndex(1);
        grid.resize(500, 300);
        grid.show();
    }

    // Opens the cell editor over a description that holds text.
    QLineEdit* openEditor() {
        // Looks for at least four characters, because the cases put the caret after the third and
        // select from the second. If no row qualifies the loop stops at the end of the table, and
        // the length check in upperCaseFirstKey fails the test.
        table.First();
        while (!table.Eof() && table.FieldByName(QStringLiteral("OMSCHRIJVING")).AsString().size() < 4) {
            table.Next();
        }
        grid.ShowEditor();
        // The editor is fetched after ShowEditor, since a grid that has not been edited yet has
        // none, as upperCaseFirstKeyWithoutEditor checks.
        return grid.InplaceEditor();
    }
};

} // namespace

class KeysTest : public QObject {
    Q_OBJECT

private slots:
    // One table serves both filters, with a column for what each of them keeps. They differ in two
    // rows only: the comma and the point pass the decimal filter and not the number filter.
    void filters_data() {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<bool>("numberKeeps");
        QTest::addColumn<bool>("decimalKeeps");
        QTest::newRow("7") << QChar(u'7') << true << true;
        QTest::newRow("0") << QChar(u'0') << true << true;
        QTest::newRow("9") << QChar(u'9') << true << true;
        QTest::newRow("-") << QChar(u'-') << true << true;
        QTest::newRow("%") << QChar(u'%') << true << true;
        QTest::newRow("'") << QChar(u'\'') << true << true;
        // The one control character that passes; the others below, such as Enter (13) and Ctrl+V
        // (22), are dropped.
        QTest::newRow("backspace") << QChar(8) << true << true;
        QTest::newRow(",") << QChar(u',') << false << true;
        QTest::newRow(".") << QChar(u'.') << false << true;
        QTest::newRow("+") << QChar(u'+') << false << false;
        QTest::newRow("E") << QChar(u'E') << false << false;
        QTest::newRow("e") << QChar(u'e') << false << false;
        QTest::newRow("a") << QChar(u'a') << false << false;
        QTest::newRow("space") << QChar(u' ') << false << false;
        QTest::newRow("e acute") << QChar(0x00E9) << false << false;
        QTest::newRow("Enter") << QChar(13) << false << false;
        QTest::newRow("Escape") << QChar(27) << false << false;
        QTest::newRow("Ctrl+V") << QChar(22) << false << false;
        QTest::newRow("Ctrl+C") << QChar(3) << false << false;
        QTest::newRow("Ctrl+X") << QChar(24) << false << false;
        QTest::newRow("Tab") << QChar(9) << false << false;
        // These rows are the direct neighbours of accepted characters. The codes of $ % & ' ( run
        // from 0x24 to 0x28 and only % and ' pass, so a range test that reaches one too far fails
        // here.
        QTest::newRow("$ (below %)") << QChar(u'$') << false << false;
        QTest::newRow("& (between % and ')") << QChar(u'&') << false << false;
        QTest::newRow("( (above ')") << QChar(u'(') << false << false;
        QTest::newRow("/ (between . and 0)") << QChar(u'/') << false << false;
        QTest::newRow(": (above 9)") << QChar(u':') << false << false;
        QTest::newRow("0x80") << QChar(0x80) << false << false;
        QTest::newRow("euro sign") << QChar(0x20AC) << false << false;
        // Unicode counts this and the next one as digits, so a filter built on QChar::isDigit()
        // would let them through; only the ASCII digits are accepted.
        QTest::newRow("Arabic-Indic seven") << QChar(0x0667) << false << false;
        QTest::newRow("full-width seven") << QChar(0xFF17) << false << false;
    }

    void filters() {
        QFETCH(QChar, key);
        QFETCH(bool, numberKeeps);
        QFETCH(bool, decimalKeeps);
        // Each filter changes its argument in place, so each gets its own copy of the key.
        QChar number = key;
        FilterNumberKey(number);
        // A dropped key is expected as character 0, not as an unchanged one.
        QCOMPARE(number, numberKeeps ? key : QChar(0));
        QChar decimal = key;
        FilterDecimalKey(decimal);
        QCOMPARE(decimal, decimalKeeps ? key : QChar(0));
    }

    // Where the editor's selection starts (or its caret stands when nothing is selected) decides.
    void upperCaseFirstKey_data() {
        // With -1 the length is not used. The remaining rows give a position counted from 0.
        QTest::addColumn<int>("selectionStart");  // -1: the whole text selected
        QTest::addColumn<int>("selectionLength"); // 0: only the caret
        QTest::addColumn<QChar>("key");
        QTest::addColumn<QChar>("expected");
        QTest::newRow("a, all selected") << -1 << 0 << QChar(u'a') << QChar(u'A');
        QTest::newRow("e acute, all selected") << -1 << 0 << QChar(0x00E9) << QChar(0x00C9);
        // The capital lies outside Latin-1. Subtracting 0x20, which works for e acute (0xE9 to
        // 0xC9), would give 0xDF here, the sharp s.
        QTest::newRow("y diaeresis, all selected") << -1 << 0 << QChar(0x00FF) << QChar(0x0178);
        QTest::newRow("A, all selected") << -1 << 0 << QChar(u'A') << QChar(u'A');
        QTest::newRow("1, all selected") << -1 << 0 << QChar(u'1') << QChar(u'1');
        QTest::newRow("comma, all selected") << -1 << 0 << QChar(u',') << QChar(u',');
        QTest::newRow("backspace, all selected") << -1 << 0 << QChar(8) << QChar(8);
        // Its full upper case is "SS", two characters that do not fit in one key, so the key stays
        // as it is.
        QTest::newRow("sharp s, all selected") << -1 << 0 << QChar(0x00DF) << QChar(0x00DF);
        QTest::newRow("a, caret at 0") << 0 << 0 << QChar(u'a') << QChar(u'A');
        // The typed letter replaces the first two characters and so becomes the first itself.
        QTest::newRow("a, first two selected") << 0 << 2 << QChar(u'a') << QChar(u'A');
        QTest::newRow("a, caret after third") << 3 << 0 << QChar(u'a') << QChar(u'a');
        // The first character is outside the selection and stays in front of the typed letter, so
        // no capital is due.
        QTest::newRow("a, selection from 1") << 1 << 2 << QChar(u'a') << QChar(u'a');
    }

    void upperCaseFirstKey() {
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(QChar, key);
        QFETCH(QChar, expected);
        DescriptionGrid g;
        QLineEdit* editor = g.openEditor();
        QVERIFY(editor != nullptr);
        const QString text = editor->text();
        QVERIFY(text.size() >= 4);
        if (selectionStart < 0) {
            // Qt leaves the caret at the end of the text after selecting all, and at 2 after
            // selecting the first two. These cases would fail if the caret's position were used
            // instead of the selection's start.
            editor->selectAll();
        } else if (selectionLength > 0) {
            editor->setSelection(selectionStart, selectionLength);
        } else {
            editor->deselect();
            editor->setCursorPosition(selectionStart);
        }
        QChar k = key;
        UpperCaseFirstKey(g.grid, k);
        QCOMPARE(k, expected);
        QCOMPARE(editor->text(), text); // only the key changes
    }

    void upperCaseFirstKeyWithoutEditor() {
        DescriptionGrid g;
        // Confirms the starting point: the grid is shown, but nothing has been edited yet.
        QVERIFY(g.grid.InplaceEditor() == nullptr);
        QChar k(u'a');
        UpperCaseFirstKey(g.grid, k);
        QCOMPARE(k, QChar(u'a'));
    }

    // Wired as the description column's key-press handler, as the user types a new line's description:
    // the letter that starts the text is capitalised, letters typed after it keep their case.
    void typedDescriptionStartsWithACapital() {
        DescriptionGrid g;
        // The handler gets the key by reference, so what UpperCaseFirstKey makes of it is what
        // ends up in the editor's text.
        g.grid.OnKeyPress = [](TDBGrid& grid, QChar& key) { UpperCaseFirstKey(grid, key); };
        g.grid.activateWindow();
        g.grid.setFocus();
        // QApplication::focusWidget() below is null unless a window of the application is active,
        // so the test waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(&g.grid));
        QTest::keyClick(&g.grid, Qt::Key_Insert);
        QCOMPARE(g.table.State(), TDataSetState::Insert);
        // Selects the description column explicitly, so the test does not depend on which column
        // is current after the insert.
        g.grid.SetSelectedIndex(1);
        // The grid makes its editor at the first edit; before that the key is left alone.
        QTest::keyClick(&g.grid, Qt::Key_F2);
        // The focus widget is looked up once, after F2, and receives the whole word. The first
        // letter meets an empty text and becomes a capital; the rest arrive behind it and keep
        // their case.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("alimentatie"));
        QLineEdit* editor = g.grid.InplaceEditor();
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), QStringLiteral("Alimentatie"));
        // Position 3 lies between "Ali" and "mentatie", so the x lands inside the text and stays
        // small.
        editor->setCursorPosition(3);
        QTest::keyClicks(editor, QStringLiteral("x"));
        QCOMPARE(editor->text(), QStringLiteral("Alixmentatie"));
        // Back at the start of a text that is not empty, a typed letter is capitalised again.
        editor->setCursorPosition(0);
        // Not ASCII, so sent with its text: Key_Eacute stands for both cases.
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_Eacute, QString(QChar(0x00E9)), Qt::NoModifier);
        QCOMPARE(editor->text(), QString(QChar(0x00C9)) + QStringLiteral("Alixmentatie"));
    }

    // Whatever the settings were before, the Dutch conventions hold afterwards.
    void regionalSettingsAreDutch() {
        // Remembered before the call so that the last comparison can show Qt's default locale did
        // not move with the settings.
        const QLocale defaultLocale;
        TFormatSettings& settings = FormatSettings();
        // Every value set here differs from the one expected later, so the checks cannot pass on
        // settings that were right beforehand.
        settings.ShortDateFormat = QStringLiteral("m/d/yyyy");
        settings.LongDateFormat = QStringLiteral("mmmm d, yyyy");
        settings.DecimalSeparator = QLatin1Char('.');
        settings.ThousandSeparator = QLatin1Char(',');
        settings.DateSeparator = QLatin1Char('/');
        settings.TimeSeparator = QLatin1Char('.');
        settings.CurrencyString = QStringLiteral("$");

        ApplyRegionalSettings();

        // The pattern is written with a comma for grouping, while the output uses the separator
        // from the settings, now a point.
        QCOMPARE(FormatFloat(QStringLiteral("#,0"), 1234), QStringLiteral("1.234"));
        QCOMPARE(FormatFloat(QStringLiteral("#,0"), 12500), QStringLiteral("12.500"));
        long double share = 0;
        QVERIFY(TryParseNumber(QStringLiteral("50,5"), share));
        QCOMPARE(double(share), 50.5);
        // The thousands separator is no part of a typed number: "1.5" is not fifteen.
        QVERIFY(!TryParseNumber(QStringLiteral("1.5"), share));
        QDate born;
        QVERIFY(TryParseDate(QStringLiteral("15-03-1960"), born));
        QCOMPARE(born, QDate(1960, 3, 15));
        // Read as day-month-year the second number would be month 15, so the American order must
        // be refused, not reinterpreted.
        QVERIFY(!TryParseDate(QStringLiteral("03/15/1960"), born));
        QCOMPARE(FormatDate(QStringLiteral("DD-MM-YYYY"), QDate(1960, 3, 15)), QStringLiteral("15-03-1960"));

        QCOMPARE(settings.ShortDateFormat, QStringLiteral("dd-mm-yy"));
        QCOMPARE(settings.LongDateFormat, QStringLiteral("dd-mm-yyyy"));
        QCOMPARE(settings.TimeSeparator, QLatin1Char(':'));
        // U+20AC is the euro sign, written as a code so that the source file's encoding does not
        // matter.
        QCOMPARE(settings.CurrencyString, QString(QChar(0x20AC)));
        // Qt's own locale, which the host formats with, is untouched.
        QCOMPARE(QLocale(), defaultLocale);
    }
};

// The grid and its editor are widgets and need a QApplication, which this macro creates.
QTEST_MAIN(KeysTest)

#include "KeysTest.moc"
