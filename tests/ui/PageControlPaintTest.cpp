// The page control paints the frame around its pages as Qt's own tab widget does, pixel for pixel, also
// where opaque controls on the page leave the frame only narrow strips to fill.
#include "ui/PageControl.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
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
        reference.tabBar()->setStyleSheet(control.tabBar()->styleSheet());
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
};

QTEST_MAIN(PageControlPaintTest)
#include "PageControlPaintTest.moc"
