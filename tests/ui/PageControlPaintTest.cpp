// The page control paints as Qt's own tab widget does, pixel for pixel: the frame around its pages, also
// where opaque controls on the page leave the frame only narrow strips to fill, and its tabs of a set
// size, as a style sheet that sets that size makes them.
#include "ui/PageControl.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Two pages; on the first, opaque panels side by side and one under the other, so that the frame's
// visible part has holes in it.
void addPages(QTabWidget& pages, int panels) {
    auto* first = new QWidget;
    pages.addTab(first, QStringLiteral("Alimentatie"));
    pages.addTab(new QWidget, QStringLiteral("Aandeel in %"));
    for (int i = 0; i < panels; ++i) {
        auto* panel = new QWidget(first);
        panel->setAutoFillBackground(true);
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, QColor(0x00, 0x6A, 0x9D));
        panel->setPalette(p);
        panel->setGeometry(8 + (i % 3) * 70, 6 + (i / 3) * 90, 60, 80);
    }
}

// Qt's own tab widget with tabs as large as the control's, sized by a style sheet.
void sizeTabsAs(QTabWidget& reference, const TPageControl& control) {
    QString size;
    if (control.TabWidth() > 0) {
        size += QStringLiteral("width: %1px; ").arg(control.TabWidth());
    }
    if (control.TabHeight() > 0) {
        size += QStringLiteral("height: %1px; ")
                    .arg(std::max(control.TabHeight(), QFontMetrics(control.font()).height()));
    }
    reference.tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { %1}").arg(size));
}

QImage paneOf(QTabWidget& pages) {
    QStyleOptionTabWidgetFrame option;
    option.initFrom(&pages);
    option.shape = pages.tabBar()->shape();
    option.tabBarSize = pages.tabBar()->sizeHint();
    const QRect pane = pages.style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, &pages);
    return pages.grab(pane).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class PageControlPaintTest : public QObject {
    Q_OBJECT

private slots:
    void frameAsTheTabWidgetPaintsIt_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QTabWidget::TabPosition>("position");
        QTest::addColumn<int>("panels");
        QTest::newRow("tall, tabs below, holes") << QSize(420, 560) << QTabWidget::South << 9;
        QTest::newRow("tall, tabs above, holes") << QSize(420, 560) << QTabWidget::North << 9;
        QTest::newRow("tall, nothing on the page") << QSize(300, 700) << QTabWidget::South << 0;
        QTest::newRow("low, fewer rows than a band") << QSize(500, 60) << QTabWidget::South << 1;
        QTest::newRow("an odd height") << QSize(333, 317) << QTabWidget::South << 5;
        QTest::newRow("wider than whole pieces of the edges") << QSize(789, 300) << QTabWidget::South << 9;
        QTest::newRow("narrower than a piece of the edges") << QSize(50, 300) << QTabWidget::North << 0;
    }

    void frameAsTheTabWidgetPaintsIt() {
        QFETCH(QSize, size);
        QFETCH(QTabWidget::TabPosition, position);
        QFETCH(int, panels);
        TPageControl control;
        control.setTabPosition(position);
        addPages(control, panels);
        control.resize(size);
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));

        // The same pages in Qt's own tab widget, with tabs of the same size.
        QTabWidget reference;
        reference.setTabPosition(position);
        addPages(reference, panels);
        sizeTabsAs(reference, control);
        reference.resize(size);
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        QApplication::processEvents();

        const QImage painted = paneOf(control);
        const QImage expected = paneOf(reference);
        QVERIFY(!painted.isNull());
        QCOMPARE(painted.size(), expected.size());
        QVERIFY(painted == expected);
    }

    // Tab sizes set before and after the control is shown, with captions wider and narrower than a set
    // width and a font taller than a set height.
    void tabsOfASetSize_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fontPixels");
        QTest::addColumn<QTabWidget::TabPosition>("position");
        QTest::addColumn<bool>("setWhileShown");
        QTest::addColumn<QColor>("window"); // the colour of the window under the control, if set
        const QColor grey(0xC0, 0xC0, 0xC0);
        QTest::newRow("the window's tabs") << 200 << 30 << 13 << QTabWidget::South << false << grey;
        QTest::newRow("narrower than the captions")
            << 40 << 20 << 13 << QTabWidget::South << false << QColor();
        QTest::newRow("lower than the font") << 120 << 12 << 24 << QTabWidget::North << false << QColor();
        QTest::newRow("width only") << 150 << 0 << 13 << QTabWidget::South << false << QColor();
        QTest::newRow("height only") << 0 << 26 << 13 << QTabWidget::North << false << grey;
        QTest::newRow("the captions' size") << 0 << 0 << 13 << QTabWidget::South << false << QColor();
        QTest::newRow("changed while shown") << 180 << 34 << 15 << QTabWidget::South << true << grey;
    }

    void tabsOfASetSize() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, fontPixels);
        QFETCH(QTabWidget::TabPosition, position);
        QFETCH(bool, setWhileShown);
        QFETCH(QColor, window);
        QFont font = QApplication::font();
        font.setPixelSize(fontPixels);
        QWidget under;
        QWidget referenceUnder;
        for (QWidget* w : {&under, &referenceUnder}) {
            if (window.isValid()) {
                QPalette palette = w->palette();
                palette.setColor(QPalette::Window, window);
                w->setPalette(palette);
            }
            w->resize(640, 300);
        }
        auto& control = *new TPageControl(&under);
        control.setFont(font);
        control.setTabPosition(position);
        addPages(control, 0);
        control.resize(640, 300);
        if (!setWhileShown) {
            control.SetTabWidth(width);
            control.SetTabHeight(height);
        }
        under.show();
        QVERIFY(QTest::qWaitForWindowExposed(&under));
        if (setWhileShown) {
            control.SetTabWidth(width);
            control.SetTabHeight(height);
        }

        auto& reference = *new QTabWidget(&referenceUnder);
        reference.setFont(font);
        reference.setTabPosition(position);
        addPages(reference, 0);
        sizeTabsAs(reference, control);
        reference.resize(control.size());
        referenceUnder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&referenceUnder));
        QApplication::processEvents();

        for (int i = 0; i < control.count(); ++i) {
            QCOMPARE(control.tabBar()->tabRect(i), reference.tabBar()->tabRect(i));
        }
        QCOMPARE(control.tabBar()->geometry(), reference.tabBar()->geometry());
        // The bar alone: the frame is the case above.
        const QImage painted = control.tabBar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = reference.tabBar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(painted.size(), expected.size());
        QVERIFY(painted == expected);
    }

    // Tabs made wider while the control is shown fit at once: the bar's scroll buttons never come up,
    // not even until the next round of the event loop, when the control paints.
    void tabsGrownWhileShownFitAtOnce() {
        TPageControl control;
        addPages(control, 0);
        control.addTab(new QWidget, QStringLiteral("Overzicht"));
        control.SetTabWidth(200);
        control.resize(820, 300);
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        QTabBar& bar = *control.tabBar();
        const QList<QToolButton*> arrows = bar.findChildren<QToolButton*>();
        QVERIFY(!arrows.isEmpty());

        control.SetTabWidth(260);
        QCOMPARE(bar.tabRect(2).right() + 1, 3 * 260);
        QVERIFY(bar.width() >= 3 * 260);
        for (const QToolButton* arrow : arrows) {
            QVERIFY(!arrow->isVisible());
        }
    }
};

QTEST_MAIN(PageControlPaintTest)
#include "PageControlPaintTest.moc"
