// Payments imported from a bank's CSV export into the real window over the demo database: the menu item by
// mouse and by keys, the file dialog and the preview driven by keys and mouse, the stored payment lines and
// totals read back, and the ways nothing is imported (cancelled, a refused file, a refused post, another
// page or a read-only database).
#include "../entry/ModalScript.h"
#include "WindowFixture.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"
#include "ui/ImportDialog.h"
#include "ui/PageControl.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QtTest>

namespace {

enum class Opening { MenuByMouse, MenuByKeys };
enum class Choosing { Keys, Mouse };
enum class Before {
    Grid,          // the grid on the last line, nothing pending
    TypingNewLine, // a new line typed, its amount still in the cell editor
};
enum class Layout { AfBij, Signed };

const QString kPayee = QStringLiteral("E.C. Verhoeven");

// A year's statement: the alimony to the payee on the first of every month, among the rent, the salary
// coming in and groceries.
QByteArray yearOfTransfers(Layout layout) {
    QByteArray file;
    const auto add = [&](const QDate& date, const char* name, const char* account, const char* amount,
                         bool out, const char* description) {
        if (layout == Layout::AfBij) {
            file += "\"" + date.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\";\"" + name +
                    "\";\"NL11INGB0001234567\";\"" + account + "\";\"OV\";\"" + (out ? "Af" : "Bij") +
                    "\";\"" + amount + "\";\"Overschrijving\";\"" + description + "\"\r\n";
        } else {
            file += "\"NL11INGB0001234567\",\"EUR\",\"INGBNL2A\",\"1\",\"" +
                    date.toString(Qt::ISODate).toLatin1() + "\",\"\",\"" + (out ? "-" : "+") + amount +
                    "\",\"0,00\",\"" + account + "\",\"" + name + "\",\"" + description + "\",\"\",\"\"\n";
        }
    };
    file = layout == Layout::AfBij
               ? QByteArray(
                     "\"Datum\";\"Naam / Omschrijving\";\"Rekening\";\"Tegenrekening\";\"Code\";\"Af Bij\";"
                     "\"Bedrag (EUR)\";\"Mutatiesoort\";\"Mededelingen\"\r\n")
               : QByteArray(
                     "\"IBAN/BBAN\",\"Munt\",\"BIC\",\"Volgnr\",\"Datum\",\"Rentedatum\",\"Bedrag\","
                     "\"Saldo na trn\",\"Tegenrekening IBAN/BBAN\",\"Naam tegenpartij\",\"Omschrijving-1\","
                     "\"Omschrijving-2\",\"Omschrijving-3\"\n");
    for (int month = 1; month <= 12; ++month) {
        add(QDate(2009, month, 1), "Woonstichting Thuis", "NL50WONI0000111122", "850,00", true, "Huur");
        add(QDate(2009, month, 1), "E.C. Verhoeven", "NL91ABNA0417164300", "612,50", true,
            "Alimentatie, maand");
        add(QDate(2009, month, 25), "Werkgever BV", "NL20INGB0007654321", "3100,00", false, "Salaris");
        add(QDate(2009, month, 27), "Albert Heijn 1234", "", "87,35", true, "Boodschappen");
    }
    return file;
}

// The twelve lines the year's alimony becomes, as storedLines() gives them.
QStringList importedLines(const QString& category) {
    QStringList lines;
    for (int month = 1; month <= 12; ++month) {
        lines << QStringLiteral("%1|01-%2-2009 E.C. Verhoeven|612.50|1")
                     .arg(category)
                     .arg(month, 2, 10, QLatin1Char('0'));
    }
    return lines;
}

const QStringList kDemoLines = {
    "1|Partneralimentatie januari t/m juni|3600.00|1",
    "1|Partneralimentatie juli t/m december|3600.00|1",
    "2|Afkoopsom alimentatie|5000.00|1",
    "3|Verrekening pensioenrechten|1250.50|1",
    "5|Studiekosten kind uit eerste huwelijk|840.25|1",
};
const QString kDemoTotals = QStringLiteral("7200.00|5000.00|1250.50|null|840.25|14290.75");

QString money(const QVariant& value) {
    return value.isNull() ? QStringLiteral("null") : QString::number(value.toDouble(), 'f', 2);
}

// Where a click toggles the check box of a top-level item's first column. An item spanning the row has the
// whole row as its rectangle, the tree's indentation for the expand mark included.
QPoint checkBoxCentre(QTreeWidget& tree, QTreeWidgetItem& item) {
    QStyleOptionViewItem option;
    option.initFrom(tree.viewport());
    option.rect = tree.visualItemRect(&item);
    if (item.isFirstColumnSpanned() && tree.rootIsDecorated()) {
        option.rect.setLeft(option.rect.left() + tree.indentation());
    }
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item.text(0);
    option.checkState = item.checkState(0);
    option.showDecorationSelected = true;
    return tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree).center();
}

template <class Dialog> Dialog* activeDialog(const char* name) {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || dialog->objectName() != QLatin1String(name) || !dialog->isVisible()) {
        return nullptr;
    }
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && dialog->isAncestorOf(focus) ? dialog : nullptr;
}

QFileDialog* fileDialog() {
    return activeDialog<QFileDialog>("ImportFileDialog");
}

ImportDialog* preview() {
    return activeDialog<ImportDialog>("ImportDialog");
}

} // namespace

Q_DECLARE_METATYPE(Opening)
Q_DECLARE_METATYPE(Choosing)
Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(Layout)

class BankImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetScreenSizeOverride(QSize(1024, 768)); }
    void cleanup() { m_fixture.reset(); }

    void importedLinesAndFinalTotals_data();
    void importedLinesAndFinalTotals();
    void nothingImported_data();
    void nothingImported();
    void refusedFiles_data();
    void refusedFiles();
    void refusedPostImportsNone();
    void statementReadAgainAddsNoLineTwice();
    void importItemOnAWritablePaymentsPageOnly_data();
    void importItemOnAWritablePaymentsPageOnly();

private:
    TFrm_Hoofd& showWindow();
    TestEnvironment& env() const { return m_fixture->Env(); }
    TFrm_Hoofd& window() const { return m_fixture->Window(); }
    TDBGrid& grid() const { return *window().DBGrid_Alimentatie; }
    TTable& lines() const { return *DataModule1->Tbl_Pga_Alimentatie; }
    QString writeStatement(const QByteArray& bytes);
    // Opens the menu "Aangifte" (mouse: a click on the bar; keys: F10, Down), leaving it open.
    void openMenu(Opening opening);
    // Opens the menu and chooses "Importeren...", which runs the script's steps.
    void import(Opening opening, ModalScript& script);
    // The file dialog's step: the path typed, Enter.
    static void chooseFile(ModalScript& script, const QString& path);
    // The taxpayer's stored lines, CAT|OMSCHRIJVING|BEDRAG|AANGEVER, sorted.
    QStringList storedLines();
    QString storedTotals();
    QString finalTotals();
    // The descriptions of the lines the payments dataset holds, first to last.
    QStringList datasetLines();

    std::unique_ptr<WindowFixture> m_fixture;
};

TFrm_Hoofd& BankImportTest::showWindow() {
    TFrm_Hoofd& w = m_fixture->Show(1);
    [&] { QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid())); }();
    return w;
}

QString BankImportTest::writeStatement(const QByteArray& bytes) {
    const QString path = env().Dir() + QStringLiteral("/afschrift.csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

void BankImportTest::openMenu(Opening opening) {
    TFrm_Hoofd& w = window();
    if (opening == Opening::MenuByMouse) {
        QTest::mouseClick(w.MainMenu1, Qt::LeftButton, {},
                          w.MainMenu1->actionGeometry(w.Aangifte1->menuAction()).center());
    } else {
        PressKey(Qt::Key_F10);
        PressKey(Qt::Key_Down);
    }
    QTRY_VERIFY(w.Aangifte1->isVisible());
}

void BankImportTest::import(Opening opening, ModalScript& script) {
    TFrm_Hoofd& w = window();
    openMenu(opening);
    QVERIFY(w.Importeren1->isEnabled());
    script.Start();
    if (opening == Opening::MenuByMouse) {
        QTest::mouseClick(w.Aangifte1, Qt::LeftButton, {},
                          w.Aangifte1->actionGeometry(w.Importeren1).center());
    } else {
        PressKey(Qt::Key_Down);
        QCOMPARE(w.Aangifte1->activeAction(), w.Importeren1);
        PressKey(Qt::Key_Return);
    }
    SettleEvents();
    QVERIFY2(script.Failures().isEmpty(), qPrintable(script.Failures().join(QLatin1Char('\n'))));
    QVERIFY2(script.Finished(), "the import ended before the script");
    QVERIFY(!w.Aangifte1->isVisible());
}

void BankImportTest::chooseFile(ModalScript& script, const QString& path) {
    script.Then(
        QStringLiteral("the file dialog"), [] { return fileDialog() != nullptr; },
        [path] {
            SendText(path);
            SendKey(Qt::Key_Return);
        });
}

QStringList BankImportTest::storedLines() {
    QSqlQuery query = env().Exec(
        QStringLiteral("SELECT CAT, OMSCHRIJVING, BEDRAG, AANGEVER FROM Pga_Alimentatie WHERE ID = 1"));
    QStringList rows;
    while (query.next()) {
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(query.value(0).toString(), query.value(1).toString(), money(query.value(2)),
                         query.value(3).toString());
    }
    rows.sort();
    return rows;
}

QString BankImportTest::storedTotals() {
    QSqlQuery query = env().Exec(QStringLiteral("SELECT ALIMEN_CAT1, ALIMEN_CAT2, ALIMEN_CAT3, ALIMEN_CAT4, "
                                                "ALIMEN_CAT5, ALIMENTATIE FROM Tot_Pga WHERE ID = 1"));
    if (!query.next()) {
        return QStringLiteral("no row");
    }
    QStringList values;
    for (int i = 0; i < 6; ++i) {
        values << money(query.value(i));
    }
    return values.join(QLatin1Char('|'));
}

QString BankImportTest::finalTotals() {
    return money(env().ReadValue(QStringLiteral("SELECT PGA_ALIMENTATIE FROM B_Totalen WHERE ID = 1"))) +
           QLatin1Char('|') +
           money(env().ReadValue(QStringLiteral("SELECT PGA_ALIMENTATIE FROM P_Totalen WHERE ID = 1")));
}

QStringList BankImportTest::datasetLines() {
    QStringList descriptions;
    TTable& t = lines();
    for (t.First(); !t.Eof(); t.Next()) {
        descriptions << t.FieldByName(QStringLiteral("OMSCHRIJVING")).AsString();
    }
    t.Last();
    return descriptions;
}

void BankImportTest::importedLinesAndFinalTotals_data() {
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<Choosing>("choosing");
    QTest::addColumn<Before>("before");
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("category"); // the keys choose 3, the mouse 4
    QTest::addColumn<QString>("totals");   // Tot_Pga once imported
    QTest::addColumn<QString>("final");    // B_Totalen | P_Totalen after F12

    // The demo taxpayer's 14 290,75 plus twelve times 612,50 is 21 640,75, of which the partner has 25 %:
    // 16 230,5625 and 5 410,1875, each rounded up. With the typed line of 250 it is 21 890,75.
    QTest::newRow("menu by mouse, preview by keys, Af Bij layout")
        << Opening::MenuByMouse << Choosing::Keys << Before::Grid << Layout::AfBij << "3"
        << "7200.00|5000.00|8600.50|null|840.25|21640.75"
        << "16231.00|5411.00";
    QTest::newRow("menu by keys, preview by mouse, signed layout")
        << Opening::MenuByKeys << Choosing::Mouse << Before::Grid << Layout::Signed << "4"
        << "7200.00|5000.00|1250.50|7350.00|840.25|21640.75"
        << "16231.00|5411.00";
    QTest::newRow("menu by mouse over a line being typed")
        << Opening::MenuByMouse << Choosing::Keys << Before::TypingNewLine << Layout::Signed << "3"
        << "7200.00|5000.00|8600.50|null|1090.25|21890.75"
        << "16419.00|5473.00";
    QTest::newRow("menu by keys over a line being typed")
        << Opening::MenuByKeys << Choosing::Mouse << Before::TypingNewLine << Layout::AfBij << "4"
        << "7200.00|5000.00|1250.50|7350.00|1090.25|21890.75"
        << "16419.00|5473.00";
}

// The payee's twelve transfers, chosen with their group's box, become twelve payment lines of the chosen
// category with the date and the payee as description; the totals follow at once, the final totals at F12.
void BankImportTest::importedLinesAndFinalTotals() {
    QFETCH(Opening, opening);
    QFETCH(Choosing, choosing);
    QFETCH(Before, before);
    QFETCH(Layout, layout);
    QFETCH(QString, category);
    QFETCH(QString, totals);
    QFETCH(QString, final);
    m_fixture = std::make_unique<WindowFixture>();
    TFrm_Hoofd& w = showWindow();
    const QString path = writeStatement(yearOfTransfers(layout));

    QStringList expected = kDemoLines;
    if (before == Before::TypingNewLine) {
        PressKey(Qt::Key_Insert);
        TypeKeys(QStringLiteral("5"));
        PressKey(Qt::Key_Return);
        TypeKeys(QStringLiteral("kinderopvang"));
        PressKey(Qt::Key_Return);
        TypeKeys(QStringLiteral("250"));
        QVERIFY(grid().EditorMode());
        expected << QStringLiteral("5|Kinderopvang|250.00|1");
    }

    ModalScript script;
    chooseFile(script, path);
    QStringList shown;
    script.Then(
        QStringLiteral("the preview"), [] { return preview() != nullptr; },
        [&shown, choosing] {
            ImportDialog& dialog = *preview();
            QTreeWidget& tree = *dialog.Transfers;
            for (int g = 0; g < tree.topLevelItemCount(); ++g) {
                shown << tree.topLevelItem(g)->text(0);
            }
            QTreeWidgetItem* payee = tree.topLevelItem(1);
            for (int i = 0; i < payee->childCount(); i += 11) {
                QTreeWidgetItem* t = payee->child(i);
                shown << t->text(0) + QLatin1Char('|') + t->text(1) + QLatin1Char('|') + t->text(2);
            }
            if (choosing == Choosing::Keys) {
                SendText(QStringLiteral("E")); // to the payee's group by its first letter
                SendKey(Qt::Key_Space);
                SendKey(Qt::Key_Tab);
                SendText(QStringLiteral("3"));
                SendKey(Qt::Key_Return);
                return;
            }
            tree.scrollToItem(payee);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, checkBoxCentre(tree, *payee));
            // Three notches of the wheel down the categories, from the first to the fourth.
            for (int notch = 0; notch < 3; ++notch) {
                const QPointF centre = QRectF(dialog.Category->rect()).center();
                QWheelEvent wheel(centre, dialog.Category->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(dialog.Category, &wheel);
            }
            QTest::mouseClick(dialog.Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    import(opening, script);
    if (QTest::currentTestFailed()) {
        return;
    }

    QCOMPARE(shown,
             (QStringList{"Albert Heijn 1234: 12 afschrijvingen, samen 1.048,20",
                          "E.C. Verhoeven (NL91ABNA0417164300): 12 afschrijvingen, samen 7.350,00",
                          "Woonstichting Thuis (NL50WONI0000111122): 12 afschrijvingen, samen 10.200,00",
                          "01-01-2009|612,50|Alimentatie, maand", "01-12-2009|612,50|Alimentatie, maand"}));
    expected << importedLines(category);
    expected.sort();
    QCOMPARE(storedLines(), expected);
    QCOMPARE(storedTotals(), totals);
    QCOMPARE(lines().State(), TDataSetState::Browse);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid()));
    QCOMPARE(lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(),
             QStringLiteral("01-12-2009 ") + kPayee);
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));

    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(finalTotals(), final);
    QCOMPARE(storedLines(), expected);
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
}

enum class Leaving {
    FileDialogEscape,
    FileDialogCancelButton,
    PreviewEscape,
    PreviewCancelButton,
    NoneChosen
};
Q_DECLARE_METATYPE(Leaving)

void BankImportTest::nothingImported_data() {
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<Leaving>("leaving");
    QTest::newRow("Escape in the file dialog") << Opening::MenuByKeys << Leaving::FileDialogEscape;
    QTest::newRow("the file dialog's Annuleren") << Opening::MenuByMouse << Leaving::FileDialogCancelButton;
    QTest::newRow("Escape in the preview") << Opening::MenuByMouse << Leaving::PreviewEscape;
    QTest::newRow("the preview's Annuleren") << Opening::MenuByKeys << Leaving::PreviewCancelButton;
    QTest::newRow("OK with nothing chosen") << Opening::MenuByKeys << Leaving::NoneChosen;
}

// Leaving the file dialog or the preview without choosing, by key or button, adds no line and leaves the
// totals as they were.
void BankImportTest::nothingImported() {
    QFETCH(Opening, opening);
    QFETCH(Leaving, leaving);
    m_fixture = std::make_unique<WindowFixture>();
    showWindow();
    const QString path = writeStatement(yearOfTransfers(Layout::AfBij));

    ModalScript script;
    switch (leaving) {
    case Leaving::FileDialogEscape:
        script.Then(
            QStringLiteral("the file dialog"), [] { return fileDialog() != nullptr; },
            [] { SendKey(Qt::Key_Escape); });
        break;
    case Leaving::FileDialogCancelButton:
        script.Then(
            QStringLiteral("the file dialog"), [] { return fileDialog() != nullptr; },
            [] {
                QDialogButtonBox* buttons = fileDialog()->findChild<QDialogButtonBox*>();
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            });
        break;
    case Leaving::PreviewEscape:
    case Leaving::PreviewCancelButton:
    case Leaving::NoneChosen:
        chooseFile(script, path);
        script.Then(
            QStringLiteral("the preview"), [] { return preview() != nullptr; },
            [leaving] {
                if (leaving == Leaving::PreviewCancelButton) {
                    QTest::mouseClick(preview()->Buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                } else {
                    SendKey(leaving == Leaving::PreviewEscape ? Qt::Key_Escape : Qt::Key_Return);
                }
            });
        break;
    }
    // The user was on the second line, and stays there.
    lines().First();
    lines().Next();
    import(opening, script);
    if (QTest::currentTestFailed()) {
        return;
    }

    QCOMPARE(storedLines(), kDemoLines);
    QCOMPARE(storedTotals(), kDemoTotals);
    QCOMPARE(lines().State(), TDataSetState::Browse);
    QCOMPARE(lines().RecNo(), 2);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid()));
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
}

void BankImportTest::refusedFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    const QByteArray year = yearOfTransfers(Layout::AfBij);
    const int error = int(TMsgKind::Error);

    QTest::newRow("empty") << QByteArray() << error << "Het bestand is leeg. Er is niets ingelezen.";
    QTest::newRow("another layout")
        << QByteArray("Datum;Bedrag;Omschrijving\n20090101;-612,50;Alimentatie\n") << error
        << "De indeling van het bestand is onbekend: de eerste regel noemt niet de "
           "kolommen van een CSV-bestand van de bank (met \"Af Bij\" en \"Bedrag (EUR)\", "
           "of met \"IBAN/BBAN\" en \"Naam tegenpartij\"). Er is niets ingelezen.";
    QTest::newRow("a bad line near the end")
        << QByteArray(year).replace("\"20091227\"", "\"20091232\"") << error
        << "Regel 49 van het bestand kan niet worden gelezen: de datum \"20091232\" bestaat niet of is niet "
           "geschreven als jjjjmmdd. Er is niets ingelezen.";
    QTest::newRow("UTF-16")
        << QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char*>(QString::fromLatin1(year).utf16()), year.size() * 2)
        << error
        << "Het bestand is niet in UTF-8 of Windows-1252 opgeslagen en kan niet worden gelezen. "
           "Er is niets ingelezen.";
    QTest::newRow("only money coming in")
        << QByteArray("\"Datum\";\"Naam / Omschrijving\";\"Rekening\";\"Tegenrekening\";\"Code\";\"Af Bij\";"
                      "\"Bedrag (EUR)\";\"Mutatiesoort\";\"Mededelingen\"\r\n"
                      "\"20090125\";\"Werkgever "
                      "BV\";\"NL11\";\"NL20\";\"GT\";\"Bij\";\"3100,00\";\"\";\"Salaris\"\r\n")
        << int(TMsgKind::Warning) << "Het bestand bevat geen afschrijvingen. Er is niets ingelezen.";
}

// A file that is refused says why, through one box, and shows no preview; nothing is imported.
void BankImportTest::refusedFiles() {
    QFETCH(QByteArray, file);
    QFETCH(int, kind);
    QFETCH(QString, message);
    m_fixture = std::make_unique<WindowFixture>();
    showWindow();
    ModalScript script;
    chooseFile(script, writeStatement(file));
    // A preview would be a modal window left open after the script's last step: a failure of the script.
    import(Opening::MenuByKeys, script);
    if (QTest::currentTestFailed()) {
        return;
    }

    QCOMPARE(env().MessageBoxes().Texts(), QStringList{message});
    QCOMPARE(int(env().MessageBoxes().Boxes().front().Kind), kind);
    QCOMPARE(storedLines(), kDemoLines);
    QCOMPARE(storedTotals(), kDemoTotals);
}

// A post the database refuses halfway reports as any refused post, then that nothing was imported: the
// lines posted before it are taken back, the grid shows what is stored, and the close writes the old final
// totals. Once the database takes the lines again, the same import stores all twelve.
void BankImportTest::refusedPostImportsNone() {
    m_fixture = std::make_unique<WindowFixture>();
    TFrm_Hoofd& w = showWindow();
    const QString path = writeStatement(yearOfTransfers(Layout::Signed));
    env().RefuseWrites(QStringLiteral("refuse_june"), QStringLiteral("Pga_Alimentatie"),
                       {QStringLiteral("INSERT")}, QStringLiteral("juni geweigerd"),
                       QStringLiteral("NEW.OMSCHRIJVING LIKE '01-06-2009%'"));
    const QStringList shownBefore = datasetLines();
    const auto chooseThePayee = [](ModalScript& script) {
        script.Then(
            QStringLiteral("the preview"), [] { return preview() != nullptr; },
            [] {
                SendText(QStringLiteral("E"));
                SendKey(Qt::Key_Space);
                SendKey(Qt::Key_Return);
            });
    };

    ModalScript refused;
    chooseFile(refused, path);
    chooseThePayee(refused);
    import(Opening::MenuByMouse, refused);
    if (QTest::currentTestFailed()) {
        return;
    }

    // The refused post's own box, with the database's words, then what it means for the import.
    QList<TMsgKind> kinds;
    for (const RecordedBox& box : env().MessageBoxes().Boxes()) {
        kinds << box.Kind;
    }
    QCOMPARE(kinds, (QList<TMsgKind>{TMsgKind::Error, TMsgKind::Error}));
    const QStringList texts = env().MessageBoxes().Texts();
    QVERIFY2(
        texts.at(0).startsWith(QStringLiteral("Fout bij opslaan (Alimentatie)/Pga \nDe database meldt een "
                                              "fout; de regel is niet opgeslagen.\n")) &&
            texts.at(0).contains(QStringLiteral("juni geweigerd")),
        qPrintable(texts.at(0)));
    QCOMPARE(texts.at(1),
             QStringLiteral("De gekozen betalingen zijn niet ingelezen: geen ervan is opgeslagen."));
    QCOMPARE(storedLines(), kDemoLines);
    QCOMPARE(storedTotals(), kDemoTotals);
    QCOMPARE(lines().State(), TDataSetState::Browse);
    QCOMPARE(datasetLines(), shownBefore);

    env().DropRefusal(QStringLiteral("refuse_june"), QStringLiteral("Pga_Alimentatie"));
    env().MessageBoxes().Clear();
    ModalScript again;
    chooseFile(again, path);
    chooseThePayee(again);
    import(Opening::MenuByKeys, again);
    if (QTest::currentTestFailed()) {
        return;
    }
    QStringList expected = kDemoLines + importedLines(QStringLiteral("1"));
    expected.sort();
    QCOMPARE(storedLines(), expected);

    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(finalTotals(), QStringLiteral("16231.00|5411.00"));
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
}

// A statement read a second time offers the transfers that are payment lines now only as already read: the
// payee's group, chosen again, adds nothing, while another group chosen with it is imported.
void BankImportTest::statementReadAgainAddsNoLineTwice() {
    m_fixture = std::make_unique<WindowFixture>();
    showWindow();
    const QString path = writeStatement(yearOfTransfers(Layout::AfBij));
    ModalScript first;
    chooseFile(first, path);
    first.Then(
        QStringLiteral("the preview"), [] { return preview() != nullptr; },
        [] {
            SendText(QStringLiteral("E"));
            SendKey(Qt::Key_Space);
            SendKey(Qt::Key_Return);
        });
    import(Opening::MenuByKeys, first);
    if (QTest::currentTestFailed()) {
        return;
    }

    ModalScript second;
    chooseFile(second, path);
    QStringList shown;
    second.Then(
        QStringLiteral("the preview again"), [] { return preview() != nullptr; },
        [&shown] {
            QTreeWidgetItem* payee = preview()->Transfers->topLevelItem(1);
            for (const int i : {0, 11}) {
                QTreeWidgetItem* t = payee->child(i);
                shown << t->text(0) + QLatin1Char('|') + t->text(2) +
                             (t->flags().testFlag(Qt::ItemIsUserCheckable) ? "|with a box"
                                                                           : "|without a box");
            }
            SendKey(Qt::Key_Space); // the first group's
            SendText(QStringLiteral("E"));
            SendKey(Qt::Key_Space);
            SendKey(Qt::Key_Return);
        });
    import(Opening::MenuByMouse, second);
    if (QTest::currentTestFailed()) {
        return;
    }

    QCOMPARE(shown, (QStringList{"01-01-2009|Alimentatie, maand (al ingelezen)|without a box",
                                 "01-12-2009|Alimentatie, maand (al ingelezen)|without a box"}));
    QStringList expected = kDemoLines + importedLines(QStringLiteral("1"));
    for (int month = 1; month <= 12; ++month) {
        expected
            << QStringLiteral("1|27-%1-2009 Albert Heijn 1234|87.35|1").arg(month, 2, 10, QLatin1Char('0'));
    }
    expected.sort();
    QCOMPARE(storedLines(), expected);
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
}

enum class Place { PaymentsPage, SecondPage, OverviewPage, BackToPayments, ReadOnly };
Q_DECLARE_METATYPE(Place)

void BankImportTest::importItemOnAWritablePaymentsPageOnly_data() {
    QTest::addColumn<Place>("where");
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<bool>("enabled");
    for (const Opening opening : {Opening::MenuByMouse, Opening::MenuByKeys}) {
        const char* by = opening == Opening::MenuByMouse ? "mouse" : "keys";
        QTest::addRow("payments page, %s", by) << Place::PaymentsPage << opening << true;
        QTest::addRow("second page, %s", by) << Place::SecondPage << opening << false;
        QTest::addRow("overview page, %s", by) << Place::OverviewPage << opening << false;
        QTest::addRow("back on the payments page, %s", by) << Place::BackToPayments << opening << true;
        QTest::addRow("read-only database, %s", by) << Place::ReadOnly << opening << false;
    }
}

// The menu offers the import on the payments page of a database that can be written, and nowhere else.
void BankImportTest::importItemOnAWritablePaymentsPageOnly() {
    QFETCH(Place, where);
    QFETCH(Opening, opening);
    QFETCH(bool, enabled);
    m_fixture = std::make_unique<WindowFixture>();
    if (where == Place::ReadOnly) {
        env().SetReadOnly(true);
    }
    const auto restore = qScopeGuard([&] {
        if (where == Place::ReadOnly) {
            env().SetReadOnly(false);
        }
    });
    TFrm_Hoofd& w = showWindow();
    const int pageDowns = where == Place::SecondPage       ? 1
                          : where == Place::OverviewPage   ? 2
                          : where == Place::BackToPayments ? 3
                                                           : 0;
    for (int i = 0; i < pageDowns; ++i) {
        PressKey(Qt::Key_PageDown);
    }
    QCOMPARE(w.PageControl1->currentIndex() == 0, where != Place::SecondPage && where != Place::OverviewPage);

    openMenu(opening);
    QCOMPARE(w.Importeren1->isEnabled(), enabled);
    PressKey(Qt::Key_Escape);
    if (opening == Opening::MenuByKeys) {
        PressKey(Qt::Key_Escape);
    }
    QVERIFY(!w.Aangifte1->isVisible());
    QCOMPARE(storedLines(), kDemoLines);
}

QTEST_MAIN(BankImportTest)
#include "BankImportTest.moc"
