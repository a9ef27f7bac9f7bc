#include "platform/ui/AdvStatusBar.h"

#include "fixtures/MessageBoxRecorder.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"

#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QTest>

class AdvStatusBarTest : public QObject {
    Q_OBJECT

private slots:
    void lastPanelStretchesToTheEnd();
    void ownerDrawnPanelsAreDrawnByTheHandler();
    void childProgressBarCanBePlacedOverAPanel();
    void badPanelIndexIsARangeError();
    void failingPanelLeavesTheOthersDrawn();
};

namespace {

void addPanels(TAdvStatusBar& bar) {
    bar.AddPanel(100, TStatusPanelStyle::Text);
    bar.AddPanel(200, TStatusPanelStyle::OwnerDraw);
    bar.AddPanel(100, TStatusPanelStyle::OwnerDraw);
    bar.AddPanel(50, TStatusPanelStyle::OwnerDraw);
}

} // namespace

void AdvStatusBarTest::lastPanelStretchesToTheEnd() {
    TAdvStatusBar bar;
    bar.setGeometry(0, 326, 624, 21);
    addPanels(bar);
    const QRect last = bar.PanelRect(3);
    const QRect third = bar.PanelRect(2);
    QVERIFY(last.left() > third.right());
    QVERIFY(last.width() > 50);
    QCOMPARE(last.right(), 624 - 2); // inside its bevel, at the right end

    bar.resize(800, 21);
    QCOMPARE(bar.PanelRect(3).right(), 800 - 2);
    QCOMPARE(bar.PanelRect(3).left(), last.left());

    // Widening an earlier panel pushes the later ones right; the last still ends at the bar's end.
    bar.SetPanelWidth(0, 128);
    QCOMPARE(bar.PanelRect(2).left(), third.left() + 28);
    QCOMPARE(bar.PanelRect(3).left(), last.left() + 28);
    QCOMPARE(bar.PanelRect(3).right(), 800 - 2);
    // A non-last panel keeps its own width.
    QCOMPARE(bar.PanelRect(1).width(), 200 - 2);
}

void AdvStatusBarTest::ownerDrawnPanelsAreDrawnByTheHandler() {
    TAdvStatusBar bar;
    bar.resize(624, 21);
    addPanels(bar);
    bar.SetPanelText(0, QStringLiteral("Bewerken"));
    QList<int> drawn;
    QList<QRect> rects;
    bar.OnDrawPanel = [&](TAdvStatusBar& sender, int index, const QRect& rect, QPainter& painter) {
        QCOMPARE(&sender, &bar);
        drawn << index;
        rects << rect;
        painter.fillRect(rect, index == 1 ? Qt::green : Qt::blue);
    };
    const QImage image = bar.grab().toImage();
    QCOMPARE(drawn, QList<int>({1, 2, 3}));
    QCOMPARE(rects, QList<QRect>({bar.PanelRect(1), bar.PanelRect(2), bar.PanelRect(3)}));
    QCOMPARE(image.pixelColor(bar.PanelRect(1).center()), QColor(Qt::green));
    QCOMPARE(image.pixelColor(bar.PanelRect(3).center()), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(bar.PanelRect(3).right() - 1, 10), QColor(Qt::blue));

    // The text panel is written by the bar itself: some pixel of it differs from the background.
    const QRect text = bar.PanelRect(0);
    const QColor background = image.pixelColor(text.right() - 1, text.center().y());
    bool written = false;
    for (int x = text.left(); x < text.left() + 40 && !written; ++x) {
        for (int y = text.top(); y <= text.bottom() && !written; ++y) {
            written = image.pixelColor(x, y) != background;
        }
    }
    QVERIFY(written);
}

void AdvStatusBarTest::childProgressBarCanBePlacedOverAPanel() {
    TAdvStatusBar bar;
    bar.resize(624, 21);
    addPanels(bar);
    auto* progress = new QProgressBar(&bar);
    progress->setGeometry(424, 8, 150, 9);
    bar.OnDrawPanel = [&](TAdvStatusBar& sender, int index, const QRect& rect, QPainter&) {
        if (index == 3) {
            progress->setGeometry(rect.left(), rect.top(), rect.width(), sender.height() - 5);
        }
    };
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QTRY_COMPARE(progress->geometry(),
                 QRect(bar.PanelRect(3).left(), bar.PanelRect(3).top(), bar.PanelRect(3).width(), 16));
    QCOMPARE(progress->parentWidget(), &bar);
}

void AdvStatusBarTest::badPanelIndexIsARangeError() {
    TAdvStatusBar bar;
    addPanels(bar);
    QVERIFY_THROWS_EXCEPTION(ERangeError, bar.SetPanelWidth(4, 10));
    QVERIFY_THROWS_EXCEPTION(ERangeError, bar.Panel(-1));
    QVERIFY_THROWS_EXCEPTION(ERangeError, bar.PanelRect(7));
    bar.SetPanelWidth(2, 146);
    QCOMPARE(bar.Panel(2).Width, 146);
}

void AdvStatusBarTest::failingPanelLeavesTheOthersDrawn() {
    InstalledMessageBoxRecorder boxes;
    TAdvStatusBar bar;
    bar.resize(624, 21);
    addPanels(bar);
    QList<int> drawn;
    bar.OnDrawPanel = [&](TAdvStatusBar&, int index, const QRect& rect, QPainter& painter) {
        if (index == 1) {
            throw EDatabaseError(QStringLiteral("no taxpayer"));
        }
        drawn << index;
        painter.fillRect(rect, Qt::blue);
    };
    const QImage image = bar.grab().toImage();
    QCOMPARE(drawn, QList<int>({2, 3}));
    QCOMPARE(image.pixelColor(bar.PanelRect(2).center()), QColor(Qt::blue));
    QCOMPARE(boxes.Boxes().size(), 1);
    QCOMPARE(boxes.Boxes().first().Text, QStringLiteral("no taxpayer."));
}

QTEST_MAIN(AdvStatusBarTest)
#include "AdvStatusBarTest.moc"
