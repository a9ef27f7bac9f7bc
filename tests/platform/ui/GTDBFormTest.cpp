#include "platform/ui/GTDBForm.h"

#include "fixtures/MessageBoxRecorder.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

QFont pixelFont(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A small window on the design screen: a label on the client area, a page control with an edit field on
// its first page, and a label that keeps its font (tag 1).
struct DesignWindow {
    TForm form;
    GTDBForm* resizer = new GTDBForm(&form);
    QLabel* label = new QLabel(QStringLiteral("Naam   "), form.Client());
    QTabWidget* pages = new QTabWidget(form.Client());
    QLineEdit* edit = nullptr;
    QLabel* fixedFont = new QLabel(QStringLiteral("vast"), form.Client());
    TDBGrid* grid = nullptr;

    DesignWindow() {
        form.setFont(pixelFont(11));
        resizer->SetGTClientWidth(632);
        resizer->SetGTClientHeight(418);
        label->setGeometry(16, 24, 100, 13);
        label->setFont(pixelFont(11, true));
        pages->setGeometry(0, 43, 632, 375);
        auto* page = new QWidget;
        pages->addTab(page, QStringLiteral("Alimentatie"));
        edit = new QLineEdit(page);
        edit->setGeometry(126, 20, 121, 21);
        grid = new TDBGrid(page);
        grid->setGeometry(-2, 60, 627, 217);
        grid->setFont(pixelFont(11, true));
        grid->SetTitleFont(pixelFont(12, true));
        grid->AddColumn(QStringLiteral("OMSCHRIJVING")).SetTitleFont(pixelFont(15, true));
        fixedFont->setGeometry(200, 24, 100, 13);
        fixedFont->setFont(pixelFont(11));
        fixedFont->setProperty("tag", 1);
    }
};

int edge(int value, double factor) {
    return int(std::lround(value * factor));
}

} // namespace

class GTDBFormTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void designScreenCountsTheNumberBeforeTheHyphen();
    void creationScalesToTheScreen_data();
    void creationScalesToTheScreen();
    void creationHandlerRunsAfterScalingAndErrorsAreRouted();
    void resizeScalesOnlyWhileEnabled();
    void activationEnablesAndCatchesUp();
    void fixedAspectKeepsTheProportions();
    void eventsAreForwarded();
};

void GTDBFormTest::cleanup() {
    SetScreenSizeOverride(std::nullopt);
}

void GTDBFormTest::designScreenCountsTheNumberBeforeTheHyphen() {
    TForm form;
    GTDBForm resizer(&form);
    resizer.SetGTDesignW(QStringLiteral("1024-0"));
    resizer.SetGTDesignH(QStringLiteral("768-0"));
    QCOMPARE(resizer.DesignScreen(), QSize(1024, 768));
    resizer.SetGTDesignW(QStringLiteral("800-12"));
    QCOMPARE(resizer.DesignScreen(), QSize(800, 768));
}

void GTDBFormTest::creationScalesToTheScreen_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("design screen") << QSize(1024, 768);
    QTest::newRow("smaller") << QSize(800, 600);
    QTest::newRow("taller") << QSize(1280, 1024);
    QTest::newRow("wide") << QSize(1920, 1080);
}

void GTDBFormTest::creationScalesToTheScreen() {
    QFETCH(QSize, screen);
    SetScreenSizeOverride(screen);
    DesignWindow w;
    w.form.Created();
    const double fx = screen.width() / 1024.0;
    const double fy = screen.height() / 768.0;
    QCOMPARE(w.form.ClientWidth(), edge(632, fx));
    QCOMPARE(w.form.ClientHeight(), edge(418, fy));
    QCOMPARE(w.label->geometry(),
             QRect(QPoint(edge(16, fx), edge(24, fy)), QPoint(edge(116, fx) - 1, edge(37, fy) - 1)));
    QCOMPARE(w.pages->geometry(),
             QRect(QPoint(0, edge(43, fy)), QPoint(edge(632, fx) - 1, edge(418, fy) - 1)));
    // A control on a page is scaled too; the page itself follows its page control.
    QCOMPARE(w.edit->geometry(),
             QRect(QPoint(edge(126, fx), edge(20, fy)), QPoint(edge(247, fx) - 1, edge(41, fy) - 1)));
    // Fonts of their own scale with the height; inherited ones follow the form's.
    QCOMPARE(w.label->font().pixelSize(), edge(11, fy));
    QVERIFY(w.label->font().bold());
    QCOMPARE(w.form.font().pixelSize(), edge(11, fy));
    QCOMPARE(w.edit->font().pixelSize(), edge(11, fy));
    // A grid's title fonts scale with it.
    QCOMPARE(w.grid->font().pixelSize(), edge(11, fy));
    QCOMPARE(w.grid->TitleFont().pixelSize(), edge(12, fy));
    QCOMPARE(w.grid->Column(0).TitleFont().pixelSize(), edge(15, fy));
    QCOMPARE(w.grid->x(), edge(-2, fx));
    // The IgnoreTag control keeps its font size but not its place.
    QCOMPARE(w.fixedFont->font().pixelSize(), 11);
    QCOMPARE(w.fixedFont->x(), edge(200, fx));
    QVERIFY(w.resizer->FixedAspect());
    QVERIFY(!w.resizer->Enabled());
}

void GTDBFormTest::creationHandlerRunsAfterScalingAndErrorsAreRouted() {
    SetScreenSizeOverride(QSize(1280, 1024));
    InstalledMessageBoxRecorder boxes;
    DesignWindow w;
    QSize clientSeen;
    bool aspectSeen = false;
    w.resizer->GTOnCreate = [&](TForm& form) {
        clientSeen = QSize(form.ClientWidth(), form.ClientHeight());
        aspectSeen = w.resizer->FixedAspect();
        w.resizer->SetFixedAspect(false);
        throw ERangeError(QStringLiteral("TabHeight out of range"));
    };
    w.form.Created();
    QCOMPARE(clientSeen, QSize(790, 557));
    QVERIFY(aspectSeen);
    QVERIFY(!w.resizer->FixedAspect());
    QCOMPARE(boxes.Boxes().size(), 1);
    QCOMPARE(boxes.Boxes().first().Text, QStringLiteral("TabHeight out of range."));
}

void GTDBFormTest::resizeScalesOnlyWhileEnabled() {
    SetScreenSizeOverride(QSize(1024, 768));
    DesignWindow w;
    int resizes = 0;
    w.resizer->GTOnResize = [&](TForm&) { ++resizes; };
    w.resizer->GTOnCreate = [&](TForm&) { w.resizer->SetFixedAspect(false); };
    w.form.Created();
    w.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QVERIFY(w.resizer->Enabled());
    // The first activation lays the form out for the size it was shown at, changed or not.
    QCOMPARE(resizes, 1);
    QCOMPARE(w.label->geometry(), QRect(16, 24, 100, 13));
    w.resizer->SetEnabled(false);
    w.resizer->SetEnabled(true);
    QCOMPARE(resizes, 1); // later activations only catch up with a change

    resizes = 0;
    w.resizer->SetEnabled(false);
    const QRect before = w.label->geometry();
    w.form.SetClientSize(1264, 418);
    QCOMPARE(w.label->geometry(), before);
    QCOMPARE(resizes, 0);

    // Switched on, the size change since the last scaling is caught up at once.
    w.resizer->SetEnabled(true);
    QCOMPARE(resizes, 1);
    QCOMPARE(w.label->geometry(), QRect(32, 24, 200, 13));
    QCOMPARE(w.label->font().pixelSize(), 11);

    w.form.SetClientSize(632, 836);
    QCOMPARE(resizes, 2);
    QCOMPARE(w.label->geometry(), QRect(16, 48, 100, 26));
    QCOMPARE(w.label->font().pixelSize(), 22);
    QCOMPARE(w.fixedFont->font().pixelSize(), 11);
}

void GTDBFormTest::activationEnablesAndCatchesUp() {
    SetScreenSizeOverride(QSize(1024, 768));
    DesignWindow w;
    QStringList log;
    w.resizer->GTOnCreate = [&](TForm& form) {
        w.resizer->SetFixedAspect(false);
        form.SetWidth(1024);
        form.SetHeight(768);
    };
    w.resizer->GTOnResize = [&](TForm&) { log << QStringLiteral("resize %1").arg(w.form.ClientWidth()); };
    w.resizer->GTOnActivate = [&](TForm&) { log << (w.resizer->Enabled() ? "activate on" : "activate off"); };
    w.form.Created();
    QCOMPARE(w.label->geometry(), QRect(16, 24, 100, 13)); // not yet: the resizer is off until activation
    w.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QTRY_VERIFY(log.contains("activate on"));
    QCOMPARE(log.first(), QStringLiteral("resize %1").arg(w.form.ClientWidth()));
    const double fx = w.form.ClientWidth() / 632.0;
    QCOMPARE(w.label->x(), edge(16, fx));
    QVERIFY(w.resizer->Enabled());

    // Another window taking the activation switches the resizer off.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!w.resizer->Enabled());
}

void GTDBFormTest::fixedAspectKeepsTheProportions() {
    SetScreenSizeOverride(QSize(1024, 768));
    DesignWindow w;
    w.form.Created();
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    QVERIFY(w.resizer->FixedAspect());
    w.form.SetClientSize(948, 418);
    QCOMPARE(w.form.ClientWidth(), 948);
    QCOMPARE(w.form.ClientHeight(), 627);
    w.form.SetClientSize(948, 313);
    QCOMPARE(w.form.ClientHeight(), 313);
    QCOMPARE(w.form.ClientWidth(), 473);
    w.resizer->SetFixedAspect(false);
    w.form.SetClientSize(900, 300);
    QCOMPARE(QSize(w.form.ClientWidth(), w.form.ClientHeight()), QSize(900, 300));
}

void GTDBFormTest::eventsAreForwarded() {
    SetScreenSizeOverride(QSize(1024, 768));
    DesignWindow w;
    w.form.SetKeyPreview(true);
    QStringList log;
    w.resizer->GTOnShow = [&](TForm&) { log << "show"; };
    w.resizer->GTOnKeyDown = [&](TForm&, int& key, Qt::KeyboardModifiers) {
        log << QStringLiteral("key %1").arg(key);
    };
    w.resizer->GTOnClose = [&](TForm&, TCloseAction& action) {
        log << QStringLiteral("close %1").arg(action == TCloseAction::Hide ? "hide" : "other");
    };
    w.form.Created();
    w.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    w.edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.edit);
    QTest::keyClick(w.edit, Qt::Key_F1);
    w.form.Close();
    QCOMPARE(log, QStringList({"show", QStringLiteral("key %1").arg(Qt::Key_F1), "close hide"}));
    QVERIFY(!w.form.isVisible());
}

QTEST_MAIN(GTDBFormTest)
#include "GTDBFormTest.moc"
