// The overview on paper: the printed page of a taxpayer, read back from its PDF with pdftotext, holds the
// person, the lines under their categories, the totals, the share and the two parts the close then writes,
// and the payee; the menu item (mouse, keyboard, shortcut) and the tool-bar button reach Qt's print
// dialog, and only on the overview page. Driven by real keys and clicks on the real window.
#include "ui/OverviewPrint.h"

#include "WindowFixture.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBEdit.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"
#include "ui/WindowFonts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

struct PaymentLine {
    const char* category; // nullptr: none chosen
    const char* description;
    double amount;
};
using PaymentLines = QList<PaymentLine>;
// Rows of the printed text: the pieces of each row stand on one line of the text, in this order and with
// nothing else on it; the rows follow each other in this order.
using PrintedRows = QList<QStringList>;

enum class Way { MenuByMouse, MenuByKeyboard, Shortcut, ToolBarButton };
enum class Answer { PrintToFile, Cancel };

// The text of a PDF as pdftotext lays it out, each text line of the page on a line of its own.
QString pdfText(const QString& pdf) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        return QStringLiteral("<pdftotext is not installed (poppler-utils)>");
    }
    QProcess process;
    process.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                         QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return QStringLiteral("<pdftotext failed: %1>")
            .arg(QString::fromUtf8(process.readAllStandardError()));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Empty when the rows stand in the text as PrintedRows says, else which row is missing.
QString missingRow(const QString& text, const PrintedRows& rows) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    int next = 0;
    for (const QStringList& row : rows) {
        QStringList pieces;
        for (const QString& piece : row) {
            pieces << QRegularExpression::escape(piece);
        }
        const QRegularExpression pattern(QStringLiteral("^\\s*") + pieces.join(QStringLiteral("\\s+")) +
                                         QStringLiteral("\\s*$"));
        while (next < lines.size() && !pattern.match(lines.at(next)).hasMatch()) {
            ++next;
        }
        if (next == lines.size()) {
            return QStringLiteral("no line \"%1\" after the rows before it in:\n%2")
                .arg(row.join(QStringLiteral(" | ")), text);
        }
        ++next;
    }
    return QString();
}

// The payee of the first demo taxpayer, as the sheet prints it.
const PrintedRows kFirstPayee = {
    {QStringLiteral("Betaald aan")},
    {QStringLiteral("Naam"), QStringLiteral("E.C. Verhoeven")},
    {QStringLiteral("Adres"), QStringLiteral("Lindenlaan 14")},
    {QStringLiteral("Postcode"), QStringLiteral("3514 KD")},
    {QStringLiteral("Woonplaats"), QStringLiteral("Utrecht")},
    {QStringLiteral("Land"), QStringLiteral("NLD")},
    {QStringLiteral("Geboortedatum"), QStringLiteral("23-04-1968")},
};

// The totals, share and parts section: five category totals, the total, the share and the two parts.
PrintedRows totalsRows(const QStringList& categories, const QString& total, const QString& share,
                       const QString& taxpayer, const QString& partner) {
    const QStringList captions{QStringLiteral("Periodieke betalingen"), QStringLiteral("Afkoopsom"),
                               QStringLiteral("Pensioenrechten enz."),
                               QStringLiteral("Op u verhaalde bijstand"), QStringLiteral("Overig")};
    PrintedRows rows{{QStringLiteral("Totalen")}};
    for (int i = 0; i < captions.size(); ++i) {
        rows << QStringList{captions.at(i), categories.at(i)};
    }
    rows << QStringList{QStringLiteral("Totaal"), total} << QStringList{QStringLiteral("Verdeling")}
         << QStringList{QStringLiteral("Aandeel Partner"), share + QLatin1Char('%')}
         << QStringList{QStringLiteral("Deel belastingplichtige"), taxpayer}
         << QStringList{QStringLiteral("Deel partner"), partner};
    return rows;
}

// Answers Qt's print dialog from inside its modal loop with the keys and clicks of a user: the PDF file
// chosen as the printer and a file name typed, then Enter; or Escape. Seen() tells whether a print dialog
// came up at all.
class PrintDialogAnswer : public QObject {
public:
    PrintDialogAnswer(Answer answer, QString file) : m_answer(answer), m_file(std::move(file)) {
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start(10);
    }

    bool Seen() const { return m_seen; }
    // What went wrong while answering; empty when nothing did.
    QString Problem() const { return m_problem; }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Qt's own question about the file: the file name did not do.
            m_problem += QStringLiteral("the dialog asked: ") + box->text();
            box->reject();
            return;
        }
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        if (dialog == nullptr) {
            return;
        }
        QWidget* focus = QApplication::focusWidget();
        if (!dialog->isActiveWindow() || focus == nullptr || !dialog->isAncestorOf(focus)) {
            if (++m_waits > 1000) {
                m_problem += QStringLiteral("the print dialog never took the keys");
                dialog->reject();
            }
            return;
        }
        if (m_seen) {
            // Still open after the answer: the answer did not do.
            m_problem += QStringLiteral("the print dialog stayed open");
            dialog->reject();
            return;
        }
        m_seen = true;
        if (m_answer == Answer::Cancel) {
            SendKey(Qt::Key_Escape);
            return;
        }
        // The dialog opens on its printer list, whose last entry is the PDF file.
        if (qobject_cast<QComboBox*>(focus) == nullptr) {
            m_problem += QStringLiteral("the print dialog did not open on its printer list");
            dialog->reject();
            return;
        }
        SendKey(Qt::Key_End);
        // Qt's dialog names its file-name field "filename".
        auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (fileName == nullptr || !fileName->isEnabled() || !fileName->isVisible()) {
            m_problem += QStringLiteral("the print dialog offers no file to print to");
            dialog->reject();
            return;
        }
        QTest::mouseClick(fileName, Qt::LeftButton);
        SendKey(Qt::Key_A, Qt::ControlModifier);
        SendText(m_file);
        SendKey(Qt::Key_Return);
    }

    Answer m_answer;
    QString m_file;
    QTimer m_poll;
    bool m_seen = false;
    int m_waits = 0;
    QString m_problem;
};

} // namespace

Q_DECLARE_METATYPE(PaymentLines)
Q_DECLARE_METATYPE(PrintedRows)
Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Answer)

class OverviewPrintTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        SetScreenSizeOverride(QSize(1024, 768));
        // As the module does when it is loaded: the window's faces, and the sheet's, are found.
        RegisterFontSubstitutions();
    }
    void init() { m_fixture = std::make_unique<WindowFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void printedSheet_data();
    void printedSheet();
    void typedShareIsPrintedAndWritten();
    void longListRunsOverPages();
    void printPath_data();
    void printPath();
    void offeredOnTheOverviewOnly_data();
    void offeredOnTheOverviewOnly();
    void printsFromADatabaseThatMayOnlyBeRead();
    void unwritableFileIsReported();
    void pictureOfTheSheet();

private:
    TestEnvironment& env() const { return m_fixture->Env(); }
    TFrm_Hoofd& window() const { return m_fixture->Window(); }
    // Gives the taxpayer these lines and this share, and no totals row: the window sums the lines into
    // a new one when the payments page is left.
    void replaceLines(int taxpayer, const PaymentLines& lines, double share);
    // Shows the window and goes to the overview page with Page Down, as a user does.
    void showOverview(int taxpayer);
    void goToPage(int page);
    // Prints the window's sheet into a PDF without the dialog and gives its text.
    QString printedText(const QString& fileName);
    void useWay(Way way);
    double finalTotal(const char* table, int taxpayer) {
        return env()
            .ReadValue(
                QStringLiteral("SELECT PGA_ALIMENTATIE FROM %1 WHERE ID = ?").arg(QLatin1String(table)),
                {taxpayer})
            .toDouble();
    }
    QStringList storedRows() {
        return env().RowsOfTables({QStringLiteral("Pga_Alimentatie"), QStringLiteral("Pga_AlimentatieAlg"),
                                   QStringLiteral("Tot_Pga"), QStringLiteral("B_Totalen"),
                                   QStringLiteral("P_Totalen")});
    }

    std::unique_ptr<WindowFixture> m_fixture;
};

void OverviewPrintTest::replaceLines(int taxpayer, const PaymentLines& lines, double share) {
    env().Exec(QStringLiteral("DELETE FROM Pga_Alimentatie WHERE ID = ?"), {taxpayer});
    for (const PaymentLine& line : lines) {
        const QVariant category = line.category ? QVariant(QString::fromLatin1(line.category))
                                                : QVariant(QMetaType::fromType<QString>());
        env().Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER) "
                                  "VALUES (?, ?, ?, ?, '1')"),
                   {taxpayer, category, QString::fromUtf8(line.description), line.amount});
    }
    env().Exec(QStringLiteral("DELETE FROM Tot_Pga WHERE ID = ?"), {taxpayer});
    env().Exec(QStringLiteral("UPDATE Pga_AlimentatieAlg SET AANDEELPARTNER = ? WHERE ID = ?"),
               {share, taxpayer});
}

void OverviewPrintTest::goToPage(int page) {
    TPageControl& pages = *window().PageControl1;
    while (pages.currentIndex() != page) {
        const int before = pages.currentIndex();
        PressKey(before < page ? Qt::Key_PageDown : Qt::Key_PageUp);
        QVERIFY2(pages.currentIndex() != before, "Page Down or Page Up changed no page");
    }
}

void OverviewPrintTest::showOverview(int taxpayer) {
    m_fixture->Show(taxpayer);
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    goToPage(2);
}

QString OverviewPrintTest::printedText(const QString& fileName) {
    const QString pdf = env().Dir() + QLatin1Char('/') + fileName;
    {
        QPdfWriter writer(pdf);
        PrepareOverviewPage(writer);
        if (!RenderOverview(CollectOverview(window()), writer)) {
            return QStringLiteral("<the PDF could not be written>");
        }
    }
    return pdfText(pdf);
}

void OverviewPrintTest::printedSheet_data() {
    QTest::addColumn<int>("taxpayer");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<PaymentLines>("lines");
    QTest::addColumn<double>("share");
    QTest::addColumn<PrintedRows>("rows");
    QTest::addColumn<double>("taxpayerPart"); // what the close then writes
    QTest::addColumn<double>("partnerPart");

    const QStringList first{QStringLiteral("H.J. van Dommelen"), QStringLiteral("Bel.plichtige")};
    const QStringList none{QStringLiteral("Geen betalingen")};
    const auto heading = [](const char* text) { return QStringList{QString::fromUtf8(text)}; };
    const auto line = [](const char* description, const char* amount) {
        return QStringList{QString::fromUtf8(description), QString::fromUtf8(amount)};
    };

    QTest::newRow("demo taxpayer with a partner share of 25 %")
        << 1 << false << PaymentLines{} << 0.0
        << (PrintedRows{heading("Overzicht Alimentatie"), first, heading("Betalingen"),
                        heading("Periodieke betalingen"),
                        line("Partneralimentatie januari t/m juni", "3.600"),
                        line("Partneralimentatie juli t/m december", "3.600"), heading("Afkoopsom"),
                        line("Afkoopsom alimentatie", "5.000"), heading("Pensioenrechten enz."),
                        line("Verrekening pensioenrechten", "1.251"), heading("Op u verhaalde bijstand"),
                        none, heading("Overig"), line("Studiekosten kind uit eerste huwelijk", "840")} +
            totalsRows({"7.200", "5.000", "1.251", "0", "840"}, "14.291", "25", "10.719", "3.573") +
            kFirstPayee)
        << 10719.0 << 3573.0;

    QTest::newRow("demo taxpayer without a partner share")
        << 2 << false << PaymentLines{} << 0.0
        << (PrintedRows{heading("Overzicht Alimentatie"),
                        {"P. Jansen", "Bel.plichtige"},
                        heading("Betalingen"),
                        heading("Periodieke betalingen"),
                        line("Partneralimentatie", "4.200"),
                        heading("Afkoopsom"),
                        none,
                        heading("Pensioenrechten enz."),
                        none,
                        heading("Op u verhaalde bijstand"),
                        line("Op mij verhaalde bijstand", "1.875"),
                        heading("Overig"),
                        none} +
            totalsRows({"4.200", "0", "0", "1.875", "0"}, "6.075", "0", "6.076", "0") +
            PrintedRows{heading("Betaald aan"),
                        {"Naam", "A.M. Hendriks"},
                        {"Adres", "Kerkstraat 3"},
                        {"Postcode", "9712 BN"},
                        {"Woonplaats", "Groningen"},
                        {"Land", "NLD"},
                        {"Geboortedatum", "05-11-1972"}})
        << 6076.0 << 0.0;

    // Neither lines nor a general row nor totals: every category empty, nothing to split, no payee.
    QTest::newRow("demo taxpayer without lines or general data")
        << 3 << false << PaymentLines{} << 0.0
        << (PrintedRows{heading("Overzicht Alimentatie"),
                        {"K. Smit-Brouwer", "Bel.plichtige"},
                        heading("Betalingen"),
                        heading("Periodieke betalingen"),
                        none,
                        heading("Afkoopsom"),
                        none,
                        heading("Pensioenrechten enz."),
                        none,
                        heading("Op u verhaalde bijstand"),
                        none,
                        heading("Overig"),
                        none} +
            totalsRows({"0", "0", "0", "0", "0"}, "0", "0", "0", "0") +
            PrintedRows{heading("Betaald aan"), heading("Naam"), heading("Adres"), heading("Postcode"),
                        heading("Woonplaats"), heading("Land"), heading("Geboortedatum")})
        << 0.0 << 0.0;

    // The share 25 % of 5 000,39: 1 250,0975 and 3 750,2925, each rounded up.
    QTest::newRow("all five categories")
        << 1 << true
        << PaymentLines{{"1", "Alimentatie ex-partner", 1200},
                        {"2", "Afkoopsom na scheiding", 3000},
                        {"3", "Pensioenverevening", 450.40},
                        {"4", "Verhaalde bijstand gemeente", 99.99},
                        {"5", "Onderhoud kind", 250}}
        << 25.0
        << (PrintedRows{first, heading("Periodieke betalingen"), line("Alimentatie ex-partner", "1.200"),
                        heading("Afkoopsom"), line("Afkoopsom na scheiding", "3.000"),
                        heading("Pensioenrechten enz."), line("Pensioenverevening", "450"),
                        heading("Op u verhaalde bijstand"), line("Verhaalde bijstand gemeente", "100"),
                        heading("Overig"), line("Onderhoud kind", "250")} +
            totalsRows({"1.200", "3.000", "450", "100", "250"}, "5.000", "25", "3.751", "1.251") +
            kFirstPayee)
        << 3751.0 << 1251.0;

    // A line without a category stands apart and counts in no total.
    QTest::newRow("empty categories and a line without one")
        << 1 << true
        << PaymentLines{{"1", "Januari", 1000.40}, {"5", "Studie", 1}, {nullptr, "Nog in te delen", 75}}
        << 50.0
        << (PrintedRows{heading("Periodieke betalingen"), line("Januari", "1.000"), heading("Afkoopsom"),
                        none, heading("Pensioenrechten enz."), none, heading("Op u verhaalde bijstand"), none,
                        heading("Overig"), line("Studie", "1"), heading("Zonder categorie (in geen totaal)"),
                        line("Nog in te delen", "75")} +
            totalsRows({"1.000", "0", "0", "0", "1"}, "1.001", "50", "501", "501"))
        << 501.0 << 501.0;

    QTest::newRow("a negative amount")
        << 1 << true
        << PaymentLines{{"1", "Alimentatie", 2000}, {"1", "Terugbetaald", -500}, {"2", "Afkoop", 100}} << 33.0
        << (PrintedRows{heading("Periodieke betalingen"), line("Alimentatie", "2.000"),
                        line("Terugbetaald", "-500"), heading("Afkoopsom"), line("Afkoop", "100")} +
            totalsRows({"1.500", "100", "0", "0", "0"}, "1.600", "33", "1.072", "528"))
        << 1072.0 << 528.0;

    // -1 001 at 50 %: both halves -500,5, rounded away from zero.
    QTest::newRow("a negative total")
        << 1 << true << PaymentLines{{"3", "Correctie", -1001}} << 50.0
        << (PrintedRows{heading("Pensioenrechten enz."), line("Correctie", "-1.001")} +
            totalsRows({"0", "0", "-1.001", "0", "0"}, "-1.001", "50", "-501", "-501"))
        << -501.0 << -501.0;
}

// The printed page holds what the overview shows, the lines under their categories, and the very parts
// the close then writes.
void OverviewPrintTest::printedSheet() {
    QFETCH(int, taxpayer);
    QFETCH(bool, replace);
    QFETCH(PaymentLines, lines);
    QFETCH(double, share);
    QFETCH(PrintedRows, rows);
    QFETCH(double, taxpayerPart);
    QFETCH(double, partnerPart);
    if (replace) {
        replaceLines(taxpayer, lines, share);
    }
    showOverview(taxpayer);

    const QString text = printedText(QStringLiteral("overzicht.pdf"));
    const QString missing = missingRow(text, rows);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));

    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!window().isVisible());
    QCOMPARE(finalTotal("B_Totalen", taxpayer), taxpayerPart);
    QCOMPARE(finalTotal("P_Totalen", taxpayer), partnerPart);
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
}

// A share typed on the second page is on the paper of the overview, split as the close then writes it:
// 14 290,75 at 40 % gives 8 574,45 and 5 716,30, each rounded up.
void OverviewPrintTest::typedShareIsPrintedAndWritten() {
    m_fixture->Show(1);
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    goToPage(1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window().DBEdit4));
    PressKey(Qt::Key_End);
    TypeKeys(QStringLiteral("\b\b40"));
    goToPage(2);

    const QString missing =
        missingRow(printedText(QStringLiteral("aandeel.pdf")),
                   totalsRows({"7.200", "5.000", "1.251", "0", "840"}, "14.291", "40", "8.575", "5.717"));
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!window().isVisible());
    QCOMPARE(finalTotal("B_Totalen", 1), 8575.0);
    QCOMPARE(finalTotal("P_Totalen", 1), 5717.0);
}

// Lines that do not fit on one sheet go on to the next; nothing is left off.
void OverviewPrintTest::longListRunsOverPages() {
    PaymentLines lines;
    QList<QByteArray> descriptions;
    for (int i = 1; i <= 120; ++i) {
        descriptions << QByteArray("Termijn ") + QByteArray::number(i);
    }
    for (const QByteArray& description : descriptions) {
        lines << PaymentLine{"1", description.constData(), 100};
    }
    replaceLines(1, lines, 25);
    showOverview(1);
    TTable& table = *DataModule1->Tbl_Pga_Alimentatie;
    table.MoveBy(-30);
    const int standsOn = table.RecNo();

    const QString text = printedText(QStringLiteral("lang.pdf"));
    // The walk over the lines leaves the table where it stood.
    QCOMPARE(table.RecNo(), standsOn);
    QCOMPARE(table.FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), QStringLiteral("Termijn 90"));
    PrintedRows rows{{QStringLiteral("Periodieke betalingen")}};
    for (const QByteArray& description : descriptions) {
        rows << QStringList{QString::fromLatin1(description), QStringLiteral("100")};
    }
    rows << totalsRows({"12.000", "0", "0", "0", "0"}, "12.000", "25", "9.000", "3.000") + kFirstPayee;
    const QString missing = missingRow(text, rows);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY2(missingRow(text, {{QStringLiteral("Pagina 1")}, {QStringLiteral("Pagina 2")}}).isEmpty(),
             qPrintable(text));
}

void OverviewPrintTest::useWay(Way way) {
    TFrm_Hoofd& w = window();
    switch (way) {
    case Way::MenuByMouse: {
        QMenuBar* bar = w.MainMenu1;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w.Aangifte1->menuAction()).center());
        QTRY_VERIFY(w.Aangifte1->isVisible());
        QTest::mouseClick(w.Aangifte1, Qt::LeftButton, {},
                          w.Aangifte1->actionGeometry(w.Afdrukken1).center());
        break;
    }
    case Way::MenuByKeyboard:
        PressKey(Qt::Key_F10);
        PressKey(Qt::Key_Down);
        QTRY_VERIFY(w.Aangifte1->isVisible());
        QCOMPARE(w.Aangifte1->activeAction(), w.Nieuw1);
        PressKey(Qt::Key_Down);
        QCOMPARE(w.Aangifte1->activeAction(), w.Afdrukken1);
        PressKey(Qt::Key_Return);
        break;
    case Way::Shortcut:
        PressKey(Qt::Key_P, Qt::ControlModifier);
        break;
    case Way::ToolBarButton:
        QVERIFY(w.SpeedButton_Afdrukken->isVisible());
        QTest::mouseClick(w.SpeedButton_Afdrukken, Qt::LeftButton);
        break;
    }
    SettleEvents();
}

void OverviewPrintTest::printPath_data() {
    QTest::addColumn<Way>("way");
    QTest::addColumn<Answer>("answer");
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"menu item by mouse", Way::MenuByMouse},
        {"menu item by keyboard", Way::MenuByKeyboard},
        {"Ctrl+P", Way::Shortcut},
        {"tool-bar button", Way::ToolBarButton},
    };
    for (const auto& w : ways) {
        QTest::addRow("%s, printed to a PDF file", w.name) << w.way << Answer::PrintToFile;
        QTest::addRow("%s, cancelled", w.name) << w.way << Answer::Cancel;
    }
}

// Each way opens Qt's print dialog; printing to a file there writes the overview as a PDF, cancelling
// writes nothing. Printing changes no stored row.
void OverviewPrintTest::printPath() {
    QFETCH(Way, way);
    QFETCH(Answer, answer);
    showOverview(1);
    const QStringList before = storedRows();
    const QString pdf = env().Dir() + QStringLiteral("/Afdruk_van_het_overzicht.pdf");

    PrintDialogAnswer dialog(answer, pdf);
    useWay(way);

    QVERIFY2(dialog.Problem().isEmpty(), qPrintable(dialog.Problem()));
    QVERIFY2(dialog.Seen(), "no print dialog came up");
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    if (answer == Answer::PrintToFile) {
        QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
        const QString missing = missingRow(
            pdfText(pdf), PrintedRows{{QStringLiteral("H.J. van Dommelen"), QStringLiteral("Bel.plichtige")},
                                      {QStringLiteral("Totaal"), QStringLiteral("14.291")},
                                      {QStringLiteral("Deel belastingplichtige"), QStringLiteral("10.719")},
                                      {QStringLiteral("Deel partner"), QStringLiteral("3.573")}});
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    } else {
        QVERIFY(!QFile::exists(pdf));
    }
    QCOMPARE(storedRows(), before);
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
    QVERIFY(window().isVisible());
}

void OverviewPrintTest::offeredOnTheOverviewOnly_data() {
    QTest::addColumn<QList<int>>("pages"); // visited in this order
    QTest::addColumn<bool>("offered");
    QTest::newRow("payments page") << QList<int>{0} << false;
    QTest::newRow("partner share and payee") << QList<int>{1} << false;
    QTest::newRow("overview") << QList<int>{2} << true;
    QTest::newRow("back from the overview to the payments") << QList<int>{2, 0} << false;
    QTest::newRow("back from the overview to the second page") << QList<int>{2, 1} << false;
}

// The menu item is enabled, the button shown and Ctrl+P answered on the overview page alone.
void OverviewPrintTest::offeredOnTheOverviewOnly() {
    QFETCH(QList<int>, pages);
    QFETCH(bool, offered);
    TFrm_Hoofd& w = m_fixture->Show(1);
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    for (int page : pages) {
        goToPage(page);
    }
    QCOMPARE(w.Afdrukken1->isEnabled(), offered);
    QCOMPARE(w.SpeedButton_Afdrukken->isVisible(), offered);
    QCOMPARE(w.Afdrukken1->text(), QStringLiteral("Afdrukken..."));
    QVERIFY(w.Aangifte1->actions().contains(w.Afdrukken1));

    PrintDialogAnswer dialog(Answer::Cancel, QString());
    PressKey(Qt::Key_P, Qt::ControlModifier);
    QVERIFY2(dialog.Problem().isEmpty(), qPrintable(dialog.Problem()));
    QCOMPARE(dialog.Seen(), offered);
    QCOMPARE(w.PageControl1->currentIndex(), pages.last());
}

// A database that may only be read still prints what it holds, and printing adds no message.
void OverviewPrintTest::printsFromADatabaseThatMayOnlyBeRead() {
    env().SetReadOnly(true);
    const auto restore = qScopeGuard([&] { env().SetReadOnly(false); });
    TFrm_Hoofd& w = m_fixture->Show(1);
    const QStringList boxesAtOpen = env().MessageBoxes().Texts();
    w.activateWindow();
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    goToPage(2);
    const QString pdf = env().Dir() + QStringLiteral("/alleen_lezen.pdf");

    PrintDialogAnswer dialog(Answer::PrintToFile, pdf);
    PressKey(Qt::Key_P, Qt::ControlModifier);

    QVERIFY2(dialog.Problem().isEmpty(), qPrintable(dialog.Problem()));
    QVERIFY(dialog.Seen());
    const QString missing = missingRow(
        pdfText(pdf), totalsRows({"7.200", "5.000", "1.251", "0", "840"}, "14.291", "25", "10.719", "3.573"));
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QCOMPARE(env().MessageBoxes().Texts(), boxesAtOpen);
}

// A device that cannot be written to is told to the caller instead of passing for a printed page.
void OverviewPrintTest::unwritableFileIsReported() {
    showOverview(1);
    QPdfWriter writer(env().Dir() + QStringLiteral("/no such folder/overzicht.pdf"));
    PrepareOverviewPage(writer);
    QVERIFY(!RenderOverview(CollectOverview(window()), writer));
}

// The picture is a whole A4 sheet with the overview drawn on it: text in the margins' frame, white
// margins around it.
void OverviewPrintTest::pictureOfTheSheet() {
    showOverview(1);
    const QImage picture = OverviewPicture(CollectOverview(window()), 96);
    QCOMPARE(picture.size(), QPageSize(QPageSize::A4).sizePixels(96));
    const int margin = qRound(20 / 25.4 * 96);
    bool inked = false;
    bool marginsWhite = true;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const bool white = picture.pixel(x, y) == qRgb(255, 255, 255);
            const bool inMargin = x < margin - 1 || y < margin - 1 || x > picture.width() - margin ||
                                  y > picture.height() - margin;
            if (inMargin && !white) {
                marginsWhite = false;
            }
            if (!inMargin && !white) {
                inked = true;
            }
        }
    }
    QVERIFY(inked);
    QVERIFY(marginsWhite);
}

QTEST_MAIN(OverviewPrintTest)
#include "OverviewPrintTest.moc"
