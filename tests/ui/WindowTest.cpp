// The deduction window as it is composed and created, on a 1024 x 768 screen.
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Session.h"
#include "platform/sys/Screen.h"
#include "platform/ui/AdvStatusBar.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/XPMenu.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"
#include "ui/Panel.h"
#include "ui/ToolBar.h"
#include "ui/ToolBarPictures.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// Qt Test runs the private slots in the order they are declared. A slot with a _data twin runs
// once per row of that table. The tests build their windows as locals, so a window is gone before
// cleanup() deletes the data module.
class WindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set once for the whole run. The creation tests count on it: a window without stored bounds
    // must come out as 1024 x 768.
    void initTestCase() { SetScreenSizeOverride(QSize(1024, 768)); }
    // Runs before each test function and again before each data row, so a registry file written
    // for one row belongs to that row's own environment.
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        DataModule1 = new TDataModule1;
    }
    // Tears down in the reverse order of init(), the data module before the environment. The
    // shared pointer is cleared so that it does not dangle until the next init().
    void cleanup() {
        delete DataModule1;
        DataModule1 = nullptr;
        m_env.reset();
    }

    void controls_data();
    void controls();
    void captionsKeepTheirBlanks();
    void tabOrderOfTheGeneralPage();
    void menuShortcutsWithoutModifiers();
    void creationSettings_data();
    void creationSettings();
    void failingTabHeightStopsTheLaterSteps_data();
    void failingTabHeightStopsTheLaterSteps();
    void laterWindowsShowTheSamePictures();

private:
    std::unique_ptr<TestEnvironment> m_env;
};

// An empty parent stands for the client area of the window. Each geometry is relative to the
// direct parent, not to the window.
void WindowTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("tool bar") << "ToolBar"
                              << "TToolBar"
                              << "" << QRect(0, 0, 632, 43);
    QTest::newRow("delete button") << "SpeedButton2"
                                   << "QToolButton"
                                   << "ToolBar" << QRect(40, 2, 40, 39);
    // The page control starts at y 43, exactly where the tool bar of height 43 ends.
    QTest::newRow("page control") << "PageControl1"
                                  << "TPageControl"
                                  << "" << QRect(0, 43, 632, 375);
    // The grid starts 2 pixels left of its page, so its right edge is -2 + 627 = 625, the same as
    // that of the memo below. It ends at y 217 while the memo starts at 216, an overlap of one
    // pixel.
    QTest::newRow("grid") << "DBGrid_Alimentatie"
                          << "TDBGrid"
                          << "TabSheet_Alimentatie" << QRect(-2, 0, 627, 217);
    QTest::newRow("memo") << "Memo_Alimentatie"
                          << "QPlainTextEdit"
                          << "TabSheet_Alimentatie" << QRect(0, 216, 625, 107);
    QTest::newRow("payments status bar") << "StatusBar_Alimentatie"
                                         << "TAdvStatusBar"
                                         << "TabSheet_Alimentatie" << QRect(0, 326, 624, 21);
    // Measured inside the status bar: 424 + 150 = 574 of its 624 pixels, and 8 + 9 = 17 of its 21
    // in height.
    QTest::newRow("its progress bar") << "ProgressBar_Alimentatie"
                                      << "QProgressBar"
                                      << "StatusBar_Alimentatie" << QRect(424, 8, 150, 9);
    QTest::newRow("general panel") << "Panel_Alg"
                                   << "TPanel"
                                   << "TbSht_Alg" << QRect(4, 2, 621, 323);
    QTest::newRow("share field") << "DBEdit4"
                                 << "TDBEdit"
                                 << "Panel_Alg" << QRect(126, 20, 121, 21);
    QTest::newRow("birth date") << "DBEditBET_AAN_GEBDATUM"
                                << "TDBEdit"
                                << "Panel_Alg" << QRect(126, 212, 121, 21);
    QTest::newRow("overview panel") << "Panel_Overzicht"
                                    << "TPanel"
                                    << "TbSht_Overzicht" << QRect(2, 20, 623, 345);
    QTest::newRow("grand total") << "DBEdit5"
                                 << "TDBEdit"
                                 << "Panel_Overzicht" << QRect(166, 164, 100, 21);
    QTest::newRow("category 4") << "DBEdit_Cat4"
                                << "TDBEdit"
                                << "Panel_Overzicht" << QRect(166, 100, 100, 21);
    QTest::newRow("summation line") << "Bevel1"
                                    << "TBevel"
                                    << "Panel_Overzicht" << QRect(176, 137, 94, 18);
    QTest::newRow("overview status bar") << "StatusBar_Overzicht"
                                         << "TAdvStatusBar"
                                         << "TbSht_Overzicht" << QRect(0, 326, 624, 21);
    QTest::newRow("info panel") << "Panel_Info"
                                << "TPanel"
                                << "TbSht_Overzicht" << QRect(1, -2, 621, 21);
}

void WindowTest::controls() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    TFrm_Hoofd window;
    // The search goes through all levels of children by object name. The check after it leaves the
    // test on a null result, before the pointer is used.
    auto* control = window.findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    // The meta-object names the class of the object itself, so a plain Qt widget in place of the
    // window's own type fails here even though the cast above accepts it.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    if (parent.isEmpty()) {
        QCOMPARE(control->parentWidget(), window.Client());
    } else {
        QCOMPARE(control->parentWidget()->objectName(), parent);
    }
    QCOMPARE(control->geometry(), geometry);
}

void WindowTest::captionsKeepTheirBlanks() {
    TFrm_Hoofd window;
    QCOMPARE(window.Label11->text(), QStringLiteral("Naam   "));
    // Four letters and three blanks. The count still catches a lost blank if an editor trims the
    // literal above.
    QCOMPARE(window.Label11->text().size(), 7);
    QCOMPARE(window.Label2->text(), QStringLiteral("Overig"));
    QCOMPARE(
        window.Label9->text(),
        QStringLiteral("Vul hieronder de gegevens in van degene aan wie Alimentatie enz. werd betaald   "));
    QCOMPARE(window.windowTitle(), QStringLiteral("Alimentatie enz."));
    QCOMPARE(window.PageControl1->tabText(0), QStringLiteral("Alimentatie"));
    QCOMPARE(window.PageControl1->tabText(1), QStringLiteral("Aandeel in %"));
    QCOMPARE(window.PageControl1->tabText(2), QStringLiteral("Overzicht"));
    QCOMPARE(window.PageControl1->tabPosition(), QTabWidget::South);
    QCOMPARE(window.StatusBar_Alimentatie->PanelCount(), 4);
    QCOMPARE(window.StatusBar_Overzicht->Panel(1).Width, 230);
    QCOMPARE(window.ProgressBar_Alimentatie->parentWidget(), window.StatusBar_Alimentatie);
    // Only direct or nested children count, so this shows that the share page's bar, unlike the
    // one on the payments page, holds no progress bar.
    QVERIFY(window.StatusBar_Aandeel->findChildren<QProgressBar*>().isEmpty());
}

void WindowTest::tabOrderOfTheGeneralPage() {
    TFrm_Hoofd window;
    const QList<QWidget*> expected{window.DBEdit4,
                                   window.DBEditBET_AAN_NAAM,
                                   window.DBEditBET_AAN_ADRES,
                                   window.DBEditBET_AAN_POSTCODE,
                                   window.DBEditBET_AAN_WOONPLAATS,
                                   window.DBEditBET_AAN_LAND,
                                   window.DBEditBET_AAN_GEBDATUM};
    QList<QWidget*> chain;
    // The focus chain is a ring through the widgets of the whole window, so the walk can start at
    // the first expected field and ends when it comes round to it again.
    QWidget* w = window.DBEdit4;
    // The body has to run before the test, because w equals the start field at first and a plain
    // while loop would collect nothing. The limit of 20 lies well above the 7 expected fields.
    do {
        // The parent test keeps out fields of other pages and widgets nested inside the edits; the
        // policy test keeps out labels and whatever else Tab skips.
        if ((w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == window.Panel_Alg) {
            chain << w;
        }
        w = w->nextInFocusChain();
    } while (w != window.DBEdit4 && chain.size() < 20);
    QCOMPARE(chain, expected);
    // Only the grid is a tab stop of the payments page.
    for (QWidget* child : window.TabSheet_Alimentatie->findChildren<QWidget*>()) {
        // The search above is recursive, so inner parts of the grid, the memo and the status bar
        // must refuse Tab as well.
        const bool tabStop = (child->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        QCOMPARE(tabStop, child == window.DBGrid_Alimentatie);
    }
}

void WindowTest::menuShortcutsWithoutModifiers() {
    TFrm_Hoofd window;
    QCOMPARE(window.Aangifte1->title(), QStringLiteral("Aangifte"));
    QCOMPARE(window.Nieuw1->shortcut(), QKeySequence(Qt::Key_Insert));
    QCOMPARE(window.Afsluiten1->shortcut(), QKeySequence(Qt::Key_F12));
    window.show();
    // Shortcuts are matched only in the active window, so a key sent earlier could go unanswered.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy nieuw(window.Nieuw1, &QAction::triggered);
    // Shift+Insert must not fire the action. The plain Insert that follows brings the count to 1,
    // which shows that the zero did not come from a dead shortcut.
    QTest::keyClick(&window, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(nieuw.count(), 0);
    QTest::keyClick(&window, Qt::Key_Insert);
    QCOMPARE(nieuw.count(), 1);
    window.hide();
}

void WindowTest::creationSettings_data() {
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<int>("tabHeight");
    QTest::newRow("no key: the screen and tabs of 30") << QByteArray() << QRect(0, 0, 1024, 768) << 30;
    // Each missing value falls back on its own: the stored width of 800 is used, while the height
    // stays at the screen's 768 and the tabs at 30.
    QTest::newRow("only a width") << QByteArray("[WindowInfo]\nWidth=800\n") << QRect(0, 0, 800, 768) << 30;
    // The negative Left must come through as it is, not be moved to the edge of the screen.
    QTest::newRow("all five") << QByteArray(
                                     "[WindowInfo]\nLeft=-20\nTop=15\nWidth=700\nHeight=500\nTabHeight=24\n")
                              << QRect(-20, 15, 700, 500) << 24;
}

void WindowTest::creationSettings() {
    QFETCH(QByteArray, registry);
    QFETCH(QRect, expected);
    QFETCH(int, tabHeight);
    m_env->WriteRegistryFile(registry);
    TFrm_Hoofd window;
    QCOMPARE(QRect(window.Left(), window.Top(), window.Width(), window.Height()), expected);
    QCOMPARE(window.PageControl1->TabHeight(), tabHeight);
    QCOMPARE(window.ToolBar->Color(), QColor(0xA8, 0xA8, 0xA8));
    QCOMPARE(window.XPMenu1->IconBackColor(), QColor(0x00, 0x80, 0xC0));
    QCOMPARE(window.XPMenu1->SelectColor(), QColor(0xAA, 0xE3, 0xFF));
    QCOMPARE(window.XPMenu1->CheckedColor(), QColor(0xFF, 0x80, 0x00));
    QCOMPARE(window.XPMenu1->Color(), QColor(0xFF, 0xFF, 0xFF));
    // A server does its own locking: its alias names no folder.
    QCOMPARE(QDir(Session().NetFileDir()).canonicalPath(),
             m_env->OnServer() ? QDir().canonicalPath() : QDir(m_env->Dir()).canonicalPath());
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(m_env->MessageBoxes().Boxes().isEmpty());
}

void WindowTest::failingTabHeightStopsTheLaterSteps_data() {
    QTest::addColumn<QByteArray>("tabHeight");
    QTest::addColumn<QString>("message");
    QTest::newRow("stored as text") << QByteArray("dertig") << QStringLiteral("TabHeight");
    // 40000 would fit in 16 bits without a sign, but the largest signed value is 32767, so this
    // row pins the signed range.
    QTest::newRow("outside 16 bits") << QByteArray("40000") << QStringLiteral("Range check error");
}

void WindowTest::failingTabHeightStopsTheLaterSteps() {
    QFETCH(QByteArray, tabHeight);
    QFETCH(QString, message);
    // The valid width stands beside the bad tab height to show that what was applied before the
    // failure is kept.
    m_env->WriteRegistryFile("[WindowInfo]\nWidth=900\nTabHeight=" + tabHeight + "\n");
    // A marker set before the window is made. If it is still there afterwards, the step that sets
    // the directory was not reached.
    Session().SetNetFileDir(QStringLiteral("/earlier"));
    TFrm_Hoofd window;
    // The settings before it were applied, the later steps not.
    QCOMPARE(window.Width(), 900);
    // Not 30, the height used when no value is stored: a bad value is not treated as a missing
    // one.
    QCOMPARE(window.PageControl1->TabHeight(), 20);
    const QColor designIcon = window.XPMenu1->IconBackColor();
    // This is the colour that creationSettings() expects after a full creation, so any other value
    // shows that the menu colours were not set.
    QVERIFY(designIcon != QColor(0x00, 0x80, 0xC0));
    QCOMPARE(Session().NetFileDir(), QStringLiteral("/earlier"));
    // The window's own error handler reported it in the standard error box.
    QCOMPARE(m_env->MessageBoxes().Boxes().size(), 1);
    QCOMPARE(m_env->MessageBoxes().Boxes().first().Kind, TMsgKind::Error);
    QVERIFY2(m_env->MessageBoxes().Boxes().first().Text.contains(message),
             qPrintable(m_env->MessageBoxes().Boxes().first().Text));
    // And the window still opens.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.hide();
}

// The tool bar shows the three drawn pictures at their own size, and a second window shows the very same
// icons as the first (one picture each for the style to cache, however many windows are made).
void WindowTest::laterWindowsShowTheSamePictures() {
    // Returns the buttons in the same order as the pictures below, so one index serves both lists.
    const auto buttons = [](const TFrm_Hoofd& window) {
        return QList<const QToolButton*>{window.SpeedButton1, window.SpeedButton2, window.SpeedButton3};
    };
    const QList<QPixmap> pictures{ToolBarPictures::Euro(), ToolBarPictures::WasteBin(),
                                  ToolBarPictures::Calculator()};
    // The keys are kept outside the block because the first window is destroyed at its end, before
    // the second is made. Equal keys then mean that the icons outlive a single window.
    QList<qint64> firstKeys;
    qint64 firstWindowIcon = 0;
    {
        TFrm_Hoofd first;
        for (int i = 0; i < 3; ++i) {
            const QToolButton& button = *buttons(first).at(i);
            QCOMPARE(button.iconSize(), pictures.at(i).size());
            // Both sides are brought to one format, since images of different formats do not
            // compare equal even with the same pixels. Asking for the button's own icon size,
            // checked just above, avoids scaling.
            const QImage shown =
                button.icon().pixmap(button.iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(shown, pictures.at(i).toImage().convertToFormat(QImage::Format_ARGB32));
            // Copies of an icon share its key, while an icon built anew gets another, even from
            // the same picture.
            firstKeys << button.icon().cacheKey();
        }
        firstWindowIcon = first.windowIcon().cacheKey();
    }
    TFrm_Hoofd second;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(buttons(second).at(i)->icon().cacheKey(), firstKeys.at(i));
    }
    QCOMPARE(second.windowIcon().cacheKey(), firstWindowIcon);
    QVERIFY(m_env->MessageBoxes().Boxes().isEmpty());
}

// Makes the QApplication that widgets need and runs the slots. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
