// A scroll bar painted in bands shows, pixel for pixel, what the style paints for it in the same state: at
// rest, hovered, pressed on each part, dragged, of lengths around the band's, either way up, also at the
// device pixel ratio the run was started with (QT_SCALE_FACTOR), and painted again from its picture.
#include "platform/ui/PoolFreeStyle.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QImage>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>

Q_DECLARE_METATYPE(Qt::Orientation)
Q_DECLARE_METATYPE(QStyle::SubControl)

namespace {

// What the mouse does to a bar before it is drawn.
enum class Input { None, Hover, Press, Drag };

// A bar that tells where the style lays out its parts.
class Bar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    QPoint centreOf(QStyle::SubControl part) const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this).center();
    }
};

void apply(Bar& bar, Input input, QStyle::SubControl part) {
    const QPoint at = bar.centreOf(part);
    switch (input) {
    case Input::None:
        return;
    case Input::Hover:
        QTest::mouseMove(&bar, at);
        return;
    case Input::Press:
        QTest::mouseMove(&bar, at);
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, at);
        return;
    case Input::Drag: {
        QTest::mouseMove(&bar, at);
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, at);
        const QPoint further = bar.orientation() == Qt::Vertical ? at + QPoint(0, 20) : at + QPoint(20, 0);
        QTest::mouseMove(&bar, further);
        return;
    }
    }
}

} // namespace

class ScrollBarBandsTest : public QObject {
    Q_OBJECT

private slots:
    void paintsAsThePlainBar_data();
    void paintsAsThePlainBar();
    void followsChanges_data();
    void followsChanges();
    void leavesStylesItCannotMakeAgain_data();
    void leavesStylesItCannotMakeAgain();
};

void ScrollBarBandsTest::paintsAsThePlainBar_data() {
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("input");
    QTest::addColumn<QStyle::SubControl>("part");

    const struct {
        const char* name;
        Input input;
        QStyle::SubControl part;
    } states[] = {
        {"at rest", Input::None, QStyle::SC_None},
        {"slider hovered", Input::Hover, QStyle::SC_ScrollBarSlider},
        {"arrow hovered", Input::Hover, QStyle::SC_ScrollBarAddLine},
        {"first arrow pressed", Input::Press, QStyle::SC_ScrollBarSubLine},
        {"last arrow pressed", Input::Press, QStyle::SC_ScrollBarAddLine},
        {"page pressed", Input::Press, QStyle::SC_ScrollBarAddPage},
        {"slider pressed", Input::Press, QStyle::SC_ScrollBarSlider},
        {"slider dragged", Input::Drag, QStyle::SC_ScrollBarSlider},
        {"arrow pressed, pointer moved off", Input::Drag, QStyle::SC_ScrollBarSubLine},
    };
    // Shorter than one band, one band exactly, a grid's height, and one row past whole bands.
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        for (const int length : {20, 32, 250, 257}) {
            for (const auto& state : states) {
                QTest::addRow("%s, %d, %s", orientation == Qt::Vertical ? "vertical" : "horizontal", length,
                              state.name)
                    << orientation << length << int(state.input) << state.part;
            }
        }
    }
}

void ScrollBarBandsTest::paintsAsThePlainBar() {
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, length);
    QFETCH(int, input);
    QFETCH(QStyle::SubControl, part);

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* bar = new Bar(orientation);
    bar->setRange(0, 40);
    bar->setPageStep(10);
    bar->setValue(15);
    if (orientation == Qt::Vertical) {
        bar->setFixedSize(bar->sizeHint().width(), length);
    } else {
        bar->setFixedSize(length, bar->sizeHint().height());
    }
    layout->addWidget(bar);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The pointer starts on the window's margin, off the bar, whatever the row before left.
    QTest::mouseMove(&window, QPoint(1, 1));

    // The same bar in the same state, painted as the style paints it and then in bands.
    apply(*bar, Input(input), part);
    QCoreApplication::processEvents();
    const QImage plain = bar->grab().toImage();
    PaintInBands(*bar);
    const QImage banded = bar->grab().toImage();
    const QImage again = bar->grab().toImage(); // from its picture, where it has one
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->mapFromGlobal(QCursor::pos()));

    QCOMPARE(banded.size(), plain.size());
    QVERIFY2(banded == plain, "the bar painted in bands shows other pixels than the style paints");
    QVERIFY2(again == plain, "the bar painted again in the same state shows other pixels");
}

void ScrollBarBandsTest::followsChanges_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("value") << 0;
    QTest::newRow("range") << 1;
    QTest::newRow("slider hovered") << 2;
    QTest::newRow("colours") << 3;
    QTest::newRow("length") << 4;
    QTest::newRow("disabled") << 5;
    QTest::newRow("back to the first look") << 6;
}

// Once a bar is painted in a look, each change that alters its look shows, as the plain bar shows it.
void ScrollBarBandsTest::followsChanges() {
    QFETCH(int, change);
    const bool hovered = change == 2;
    // The bar in a window of its own, painted once, changed, and painted again: plain, then in bands.
    QImage seen[2];
    for (const bool inBands : {false, true}) {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* bar = new Bar(Qt::Vertical);
        bar->setRange(0, 40);
        bar->setPageStep(10);
        bar->setValue(15);
        bar->setFixedSize(bar->sizeHint().width(), 250);
        layout->addWidget(bar);
        if (inBands) {
            PaintInBands(*bar);
        }
        // The pointer away from where the window comes, whatever the test before left under it.
        QCursor::setPos(2000, 2000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseMove(&window, QPoint(1, 1));
        QCoreApplication::processEvents();
        bar->grab();
        switch (change) {
        case 0:
            bar->setValue(30);
            break;
        case 1:
            bar->setRange(0, 400);
            break;
        case 2:
            QTest::mouseMove(bar, bar->centreOf(QStyle::SC_ScrollBarSlider));
            break;
        case 3: {
            QPalette palette = bar->palette();
            palette.setColor(QPalette::Button, QColor(0xC0, 0x30, 0x30));
            palette.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xA0));
            bar->setPalette(palette);
            break;
        }
        case 4:
            bar->setFixedSize(bar->width(), 180);
            break;
        case 5:
            bar->setEnabled(false);
            break;
        case 6:
            bar->setValue(30);
            bar->grab();
            bar->setValue(15);
            break;
        default:
            break;
        }
        QCoreApplication::processEvents();
        seen[inBands] = bar->grab().toImage();
        if (hovered) {
            QTest::mouseMove(&window, QPoint(1, 1));
        }
    }
    QVERIFY2(seen[true] == seen[false], "the bar shows a picture of another look");
}

void ScrollBarBandsTest::leavesStylesItCannotMakeAgain_data() {
    QTest::addColumn<bool>("hostProxy");
    QTest::addColumn<QString>("styleSheet");
    QTest::newRow("a proxy style of the host's") << true << QString();
    QTest::newRow("an application style sheet") << false << QStringLiteral("QLabel { color: black; }");
}

void ScrollBarBandsTest::leavesStylesItCannotMakeAgain() {
    QFETCH(bool, hostProxy);
    QFETCH(QString, styleSheet);
    const QString styleName = QApplication::style()->name();
    if (hostProxy) {
        // A host's own style, whose sizes a second style of its base's kind would not give.
        struct WideBars : QProxyStyle {
            using QProxyStyle::QProxyStyle;
            int pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const override {
                return metric == PM_ScrollBarExtent ? 40 : QProxyStyle::pixelMetric(metric, option, widget);
            }
        };
        QApplication::setStyle(new WideBars(QStyleFactory::create(styleName)));
    }
    qApp->setStyleSheet(styleSheet);

    QScrollBar bar(Qt::Vertical);
    PaintInBands(bar);
    const bool keptTheApplicationsStyle = bar.style() == QApplication::style();
    const int extent = bar.sizeHint().width();

    qApp->setStyleSheet(QString());
    QApplication::setStyle(QStyleFactory::create(styleName));
    QVERIFY(keptTheApplicationsStyle);
    if (hostProxy) {
        QCOMPARE(extent, 40);
    }
}

QTEST_MAIN(ScrollBarBandsTest)
#include "ScrollBarBandsTest.moc"
