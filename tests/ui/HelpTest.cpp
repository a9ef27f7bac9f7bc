// Help and the calculators on the real window over the demo database: F1 and the menu item "Help" open the
// module's help at the topic of the page and field that has the focus, by key, by mouse and by the menu's
// keys; the suite's help file beside the host is opened instead where it is there; a help file or a
// calculator that cannot be had says so in the status bar of the page. Launches go to a shell recorder.
#include "WindowFixture.h"
#include "data/DataModule.h"
#include "fixtures/Files.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/ShellRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/AdvStatusBar.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"
#include "ui/ToolBar.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

namespace {

enum class HelpWay {
    F1Key,       // F1 in the focused control
    MenuByMouse, // a click on "Help" in the menu bar
    MenuByKeys,  // F10, Right to "Help", Enter
};

// Where the focus is when help is asked for.
enum class Place {
    GridCategory,      // the grid, current column CAT
    GridAmount,        // the grid, current column BEDRAG
    TypingDescription, // the cell editor, a description being typed
    Share,             // the partner-share field
    PostalCode,        // the payee's postal code
    Country,           // the payee's country
    Overview,          // the overview page (the page control holds the focus)
};

const QString kMissingHelp = QStringLiteral("Helpbestand Vaq.chm ontbreekt; de korte help wordt getoond");

// Whether the document has an anchor of that name.
bool hasAnchor(const QTextDocument& document, const QString& name) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(name)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(HelpWay)
Q_DECLARE_METATYPE(Place)

class HelpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        SetScreenSizeOverride(QSize(1024, 768));
        m_path = qgetenv("PATH");
    }
    void init();
    void cleanup();

    void helpShowsTheTopicOfTheFocus_data();
    void helpShowsTheTopicOfTheFocus();
    void suiteHelpFileIsOpenedWhereItIs_data();
    void suiteHelpFileIsOpenedWhereItIs();
    void helpFileTheDesktopCannotOpen();
    void typedTextSurvivesHelp_data();
    void typedTextSurvivesHelp();
    void everyLinkOfTheHelpLeadsSomewhere();
    void calculatorThatCannotBeHadSaysSo_data();
    void calculatorThatCannotBeHadSaysSo();
    void startedCalculatorLeavesTheStatusBarAlone();
    void everyToolBarButtonHasATip();

private:
    TFrm_Hoofd& window() const { return m_fixture->Window(); }
    TestEnvironment& env() const { return m_fixture->Env(); }
    TDBGrid& grid() const { return *window().DBGrid_Alimentatie; }
    void goTo(Place place);
    void askForHelp(HelpWay way);
    QDialog* helpWindow() const { return window().findChild<QDialog*>(QStringLiteral("HelpWindow")); }
    QTextBrowser* helpText() const {
        return helpWindow() ? helpWindow()->findChild<QTextBrowser*>(QStringLiteral("HelpText")) : nullptr;
    }
    // The line the current page's status bar shows over its panels; empty when none shows.
    QString statusMessage() const;

    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<InstalledShellRecorder> m_shell;
    std::unique_ptr<QTemporaryDir> m_folders; // "host" (the executable's folder), "cwd", "path"
    QByteArray m_path;
};

void HelpTest::init() {
    m_folders = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folders->isValid());
    for (const char* name : {"host", "cwd", "path"}) {
        QVERIFY(QDir(m_folders->path()).mkdir(QString::fromLatin1(name)));
    }
    // Only the test's folder is searched, so calculators installed on this machine play no part.
    qputenv("PATH", QFile::encodeName(m_folders->filePath(QStringLiteral("path"))));
    m_shell = std::make_unique<InstalledShellRecorder>();
    m_shell->executablePath = m_folders->filePath(QStringLiteral("host/vaq-host"));
    m_shell->currentFolder = m_folders->filePath(QStringLiteral("cwd"));
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->Show(1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid()));
}

void HelpTest::cleanup() {
    m_fixture.reset();
    m_shell.reset();
    m_folders.reset();
    qputenv("PATH", m_path);
}

QString HelpTest::statusMessage() const {
    TAdvStatusBar* const bars[] = {window().StatusBar_Alimentatie, window().StatusBar_Aandeel,
                                   window().StatusBar_Overzicht};
    const auto* line =
        bars[window().PageControl1->currentIndex()]->findChild<QLabel*>(QStringLiteral("StatusMessage"));
    return line != nullptr && line->isVisible() ? line->text() : QString();
}

void HelpTest::goTo(Place place) {
    switch (place) {
    case Place::GridCategory:
        PressKey(Qt::Key_Home);
        QCOMPARE(grid().SelectedIndex(), 0);
        break;
    case Place::GridAmount:
        PressKey(Qt::Key_End);
        QCOMPARE(grid().SelectedIndex(), 2);
        break;
    case Place::TypingDescription:
        PressKey(Qt::Key_Home);
        PressKey(Qt::Key_Tab);
        TypeKeys(QStringLiteral(" erbij"));
        QVERIFY(grid().InplaceEditor() != nullptr);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid().InplaceEditor()));
        break;
    case Place::Share:
        PressKey(Qt::Key_PageDown);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window().DBEdit4));
        break;
    case Place::PostalCode:
    case Place::Country:
        PressKey(Qt::Key_PageDown);
        for (int i = 0; i < (place == Place::PostalCode ? 3 : 5); ++i) {
            PressKey(Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(place == Place::PostalCode ? window().DBEditBET_AAN_POSTCODE
                                                                  : window().DBEditBET_AAN_LAND));
        break;
    case Place::Overview:
        PressKey(Qt::Key_PageUp);
        QCOMPARE(window().PageControl1->currentIndex(), 2);
        break;
    }
}

void HelpTest::askForHelp(HelpWay way) {
    QMenuBar* bar = window().MainMenu1;
    switch (way) {
    case HelpWay::F1Key:
        PressKey(Qt::Key_F1);
        break;
    case HelpWay::MenuByMouse:
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(window().Help1).center());
        SettleEvents();
        break;
    case HelpWay::MenuByKeys:
        PressKey(Qt::Key_F10);
        PressKey(Qt::Key_Right);
        QCOMPARE(bar->activeAction(), window().Help1);
        PressKey(Qt::Key_Return);
        break;
    }
}

void HelpTest::helpShowsTheTopicOfTheFocus_data() {
    QTest::addColumn<HelpWay>("way");
    QTest::addColumn<Place>("place");
    QTest::addColumn<QString>("topic");
    const struct {
        const char* name;
        Place place;
        const char* topic;
    } places[] = {
        {"category column", Place::GridCategory, "betalingen.html#categorie"},
        {"amount column", Place::GridAmount, "betalingen.html#bedrag"},
        {"typing a description", Place::TypingDescription, "betalingen.html#omschrijving"},
        {"partner share", Place::Share, "aandeel.html#aandeel"},
        {"payee's postal code", Place::PostalCode, "aandeel.html#postcode"},
        {"payee's country", Place::Country, "aandeel.html#land"},
        {"overview", Place::Overview, "overzicht.html"},
    };
    const struct {
        const char* name;
        HelpWay way;
    } ways[] = {{"F1", HelpWay::F1Key},
                {"menu by mouse", HelpWay::MenuByMouse},
                {"menu by keys", HelpWay::MenuByKeys}};
    for (const auto& place : places) {
        for (const auto& way : ways) {
            QTest::addRow("%s, %s", way.name, place.name)
                << way.way << place.place << QString::fromLatin1(place.topic);
        }
    }
}

// No suite help file beside the host: the module's own help opens at the topic of the page, scrolled to
// the paragraph of the field, and the status bar says why it is the short help.
void HelpTest::helpShowsTheTopicOfTheFocus() {
    QFETCH(HelpWay, way);
    QFETCH(Place, place);
    QFETCH(QString, topic);
    goTo(place);
    const int page = window().PageControl1->currentIndex();
    askForHelp(way);

    QDialog* help = helpWindow();
    QVERIFY(help != nullptr);
    QVERIFY(help->isVisible());
    QVERIFY(!help->isModal());
    QTextBrowser* text = helpText();
    QVERIFY(text != nullptr);
    QCOMPARE(text->source().fileName() +
                 (text->source().hasFragment() ? QLatin1Char('#') + text->source().fragment() : QString()),
             topic);
    QVERIFY2(!text->toPlainText().trimmed().isEmpty(), "the topic has a text");
    if (topic.contains(QLatin1Char('#'))) {
        QVERIFY2(hasAnchor(*text->document(), topic.section(QLatin1Char('#'), 1)), qPrintable(topic));
    }
    QCOMPARE(window().PageControl1->currentIndex(), page);
    QCOMPARE(statusMessage(), kMissingHelp);
    QVERIFY(m_shell->launches.isEmpty());
    QVERIFY(env().MessageBoxes().Boxes().isEmpty());
}

void HelpTest::suiteHelpFileIsOpenedWhereItIs_data() {
    QTest::addColumn<HelpWay>("way");
    QTest::newRow("F1") << HelpWay::F1Key;
    QTest::newRow("menu by mouse") << HelpWay::MenuByMouse;
    QTest::newRow("menu by keys") << HelpWay::MenuByKeys;
}

// The suite's help file beside the host's executable is opened with the desktop's handler, as it always
// was; the module's help stays closed and the status bar says nothing.
void HelpTest::suiteHelpFileIsOpenedWhereItIs() {
    QFETCH(HelpWay, way);
    const QString file = m_folders->filePath(QStringLiteral("host/Vaq.chm"));
    MakeFile(file);
    MakeFile(m_folders->filePath(QStringLiteral("cwd/Vaq.chm"))); // not where help lives
    goTo(Place::PostalCode);
    askForHelp(way);
    QCOMPARE(m_shell->launches, (QList<Launch>{{QStringLiteral("open"), file, {}}}));
    QVERIFY(helpWindow() == nullptr || !helpWindow()->isVisible());
    QCOMPARE(statusMessage(), QString());
    QVERIFY(env().MessageBoxes().Boxes().isEmpty());
}

// A help file that is there but that the desktop has nothing to open with: the short help shows, and the
// status bar says the file could not be opened.
void HelpTest::helpFileTheDesktopCannotOpen() {
    const QString file = m_folders->filePath(QStringLiteral("host/Vaq.chm"));
    MakeFile(file);
    m_shell->refuseLaunches = true;
    goTo(Place::Share);
    PressKey(Qt::Key_F1);
    QCOMPARE(m_shell->launches, (QList<Launch>{{QStringLiteral("open"), file, {}}}));
    QVERIFY(helpWindow() != nullptr && helpWindow()->isVisible());
    QCOMPARE(helpText()->source().fileName(), QStringLiteral("aandeel.html"));
    QCOMPARE(statusMessage(), QStringLiteral("Vaq.chm kan niet worden geopend; de korte help wordt getoond"));
}

void HelpTest::typedTextSurvivesHelp_data() {
    QTest::addColumn<HelpWay>("way");
    QTest::newRow("F1") << HelpWay::F1Key;
    QTest::newRow("menu by mouse") << HelpWay::MenuByMouse;
    QTest::newRow("menu by keys") << HelpWay::MenuByKeys;
}

// Help asked for in the middle of typing a line: once the help window is closed the line goes on where
// it was and is stored as typed.
void HelpTest::typedTextSurvivesHelp() {
    QFETCH(HelpWay, way);
    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
    PressKey(Qt::Key_Insert);
    TypeKeys(QStringLiteral("4"));
    PressKey(Qt::Key_Return);
    TypeKeys(QStringLiteral("bijstand terug"));
    askForHelp(way);
    QVERIFY(helpWindow() != nullptr && helpWindow()->isVisible());
    QCOMPARE(helpText()->source().fragment(), QStringLiteral("omschrijving"));
    PressKey(Qt::Key_Escape); // closes the help window
    QVERIFY(!helpWindow()->isVisible());
    window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    QTRY_VERIFY(QApplication::focusWidget() == grid().InplaceEditor());
    PressKey(Qt::Key_Return);
    TypeKeys(QStringLiteral("300"));
    PressKey(Qt::Key_Return);
    QVERIFY(lines.State() != TDataSetState::Edit);
    const QStringList stored = env().TableRows(QStringLiteral("Pga_Alimentatie"), QStringLiteral("ID = 1"));
    QVERIFY2(stored.filter(QStringLiteral("|4|Bijstand terug|300|")).size() == 1,
             qPrintable(stored.join(QLatin1Char('\n'))));
}

// Every link in the module's help leads to a page of the help, and to an anchor that page has.
void HelpTest::everyLinkOfTheHelpLeadsSomewhere() {
    PressKey(Qt::Key_F1);
    QVERIFY(helpWindow() != nullptr);
    const QStringList pages = QDir(QStringLiteral(":/pga/help")).entryList({QStringLiteral("*.html")});
    QVERIFY(pages.contains(QStringLiteral("inhoud.html")));
    QTextBrowser& text = *helpText();
    QStringList broken;
    for (const QString& page : pages) {
        text.setSource(QUrl(QStringLiteral("qrc:/pga/help/") + page));
        QStringList links;
        for (QTextBlock block = text.document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QString href = it.fragment().charFormat().anchorHref();
                if (!href.isEmpty() && !links.contains(href)) {
                    links << href;
                }
            }
        }
        for (const QString& link : links) {
            const QUrl target = text.source().resolved(QUrl(link));
            if (target.scheme() != QLatin1String("qrc") || !pages.contains(target.fileName())) {
                broken << page + QStringLiteral(" -> ") + link;
                continue;
            }
            if (target.hasFragment()) {
                QTextBrowser other;
                other.setSource(target);
                if (!hasAnchor(*other.document(), target.fragment())) {
                    broken << page + QStringLiteral(" -> ") + link;
                }
            }
        }
    }
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral(", "))));
}

void HelpTest::calculatorThatCannotBeHadSaysSo_data() {
    QTest::addColumn<int>("button"); // 1: the euro calculator, 3: the system's calculator
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("message");
    const char* const pages[] = {"payments", "share", "overview"};
    for (int page = 0; page < 3; ++page) {
        QTest::addRow("euro calculator missing, %s", pages[page])
            << 1 << false << page << QStringLiteral("Eurocalculator Calculator.exe niet gevonden");
        QTest::addRow("euro calculator refused, %s", pages[page])
            << 1 << true << page << QStringLiteral("Eurocalculator kan niet worden gestart");
        QTest::addRow("no calculator, %s", pages[page])
            << 3 << false << page << QStringLiteral("Geen rekenmachine gevonden op deze computer");
        QTest::addRow("calculator refused, %s", pages[page])
            << 3 << true << page << QStringLiteral("Rekenmachine kan niet worden gestart");
    }
}

// A click on a calculator button that starts nothing says so in the status bar of the page, in a line that
// assistive tools read too; no box interrupts, and the next page change takes the line away.
void HelpTest::calculatorThatCannotBeHadSaysSo() {
    QFETCH(int, button);
    QFETCH(bool, present);
    QFETCH(int, page);
    QFETCH(QString, message);
    if (present) {
        MakeFile(m_folders->filePath(QStringLiteral("cwd/Calculator.exe")));
        MakeExecutable(m_folders->filePath(QStringLiteral("path/xcalc")));
        m_shell->refuseLaunches = true;
    }
    for (int i = 0; i < page; ++i) {
        PressKey(Qt::Key_PageDown);
    }
    QCOMPARE(window().PageControl1->currentIndex(), page);
    QToolButton* clicked = button == 1 ? window().SpeedButton1 : window().SpeedButton3;
    QTest::mouseClick(clicked, Qt::LeftButton);
    SettleEvents();

    QCOMPARE(m_shell->launches.isEmpty(), !present);
    QCOMPARE(statusMessage(), message);
    auto* line = window().findChild<QLabel*>(QStringLiteral("StatusMessage"));
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(line);
    QVERIFY(spoken != nullptr);
    QCOMPARE(spoken->text(QAccessible::Name), message);
    QVERIFY(env().MessageBoxes().Boxes().isEmpty());

    PressKey(Qt::Key_PageDown);
    QCOMPARE(statusMessage(), QString());
}

void HelpTest::startedCalculatorLeavesTheStatusBarAlone() {
    MakeFile(m_folders->filePath(QStringLiteral("cwd/Calculator.exe")));
    MakeExecutable(m_folders->filePath(QStringLiteral("path/xcalc")));
    QTest::mouseClick(window().SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(window().SpeedButton3, Qt::LeftButton);
    SettleEvents();
    QCOMPARE(m_shell->launches,
             (QList<Launch>{
                 {QStringLiteral("open"), m_folders->filePath(QStringLiteral("cwd/Calculator.exe")), {}},
                 {QStringLiteral("start"), m_folders->filePath(QStringLiteral("path/xcalc")), {}}}));
    QCOMPARE(statusMessage(), QString());
}

// Every button of the tool bar shows a tip when the mouse rests on it.
void HelpTest::everyToolBarButtonHasATip() {
    const QList<QToolButton*> buttons = window().ToolBar->findChildren<QToolButton*>();
    QVERIFY(!buttons.isEmpty());
    for (QToolButton* button : buttons) {
        QVERIFY2(!button->toolTip().trimmed().isEmpty(), qPrintable(button->objectName()));
        const QPoint at = button->rect().center();
        QHelpEvent hover(QEvent::ToolTip, at, button->mapToGlobal(at));
        QApplication::sendEvent(button, &hover);
        QTRY_COMPARE(QToolTip::text(), button->toolTip());
        QToolTip::hideText();
    }
}

QTEST_MAIN(HelpTest)

#include "HelpTest.moc"
