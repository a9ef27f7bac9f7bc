// A progress bar or a tab bar painted from kept pictures shows, pixel for pixel, what the style paints for
// it: in every look, the first time and again from the picture, and after its value, its current tab, its
// colours, its size or what lies under it changed; also at the device pixel ratio the run was started with
// (QT_SCALE_FACTOR), where it is painted as before.
#include "platform/ui/PoolFreeStyle.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QTabBar>
#include <QTest>
#include <QWidget>

namespace {

// A window whose background is a gradient in a colour of its own, so that every pixel a bar lets through
// differs from its neighbours.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QColor tint) : m_tint(tint) {}

    void SetTint(QColor tint) {
        m_tint = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, m_tint);
        gradient.setColorAt(1, m_tint.darker(170));
        painter.fillRect(rect(), gradient);
    }

private:
    QColor m_tint;
};

struct Look {
    QRect Geometry;
    int Minimum = 0;
    int Maximum = 100;
    int Value = 0;
    bool TextVisible = false;
    bool Enabled = true;
    Qt::Orientation Orientation = Qt::Horizontal;
    bool Inverted = false;
};

// One bar on its backdrop, shown.
struct Shown {
    Backdrop Window{QColor(0x40, 0x90, 0xD0)};
    QProgressBar* Bar = new QProgressBar(&Window);

    explicit Shown(const Look& look) {
        Window.resize(300, 120);
        Bar->setGeometry(look.Geometry);
        Bar->setRange(look.Minimum, look.Maximum);
        Bar->setValue(look.Value);
        Bar->setTextVisible(look.TextVisible);
        Bar->setEnabled(look.Enabled);
        Bar->setOrientation(look.Orientation);
        Bar->setInvertedAppearance(look.Inverted);
        Window.show();
    }

    QImage Picture() { return Window.grab().toImage(); }
};

// A tab bar of three tabs on its backdrop, shown.
struct ShownTabs {
    Backdrop Window{QColor(0x30, 0xA0, 0x60)};
    QTabBar* Bar = new QTabBar(&Window);

    ShownTabs(QTabBar::Shape shape, int current) {
        Window.resize(420, 80);
        Bar->setShape(shape);
        Bar->setDrawBase(false);
        for (const char* caption : {"Alimentatie", "Aandeel in %", "Overzicht"}) {
            Bar->addTab(QString::fromUtf8(caption));
        }
        Bar->setTabEnabled(2, false);
        Bar->setCurrentIndex(current);
        Bar->setGeometry(7, 9, 400, Bar->sizeHint().height());
        Window.show();
    }

    QImage Picture() { return Window.grab().toImage(); }
};

} // namespace

Q_DECLARE_METATYPE(Look)
Q_DECLARE_METATYPE(QTabBar::Shape)

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void paintsAsThePlainBar_data() {
        QTest::addColumn<Look>("look");
        QTest::newRow("empty, as in the window") << Look{QRect(10, 10, 200, 17)};
        QTest::newRow("part filled") << Look{QRect(10, 10, 200, 17), 0, 100, 37};
        QTest::newRow("full") << Look{QRect(10, 10, 200, 17), 0, 6, 6};
        QTest::newRow("with its text") << Look{QRect(10, 10, 200, 22), 0, 100, 55, true};
        QTest::newRow("disabled") << Look{QRect(10, 10, 200, 17), 0, 100, 37, false, false};
        QTest::newRow("odd place and size") << Look{QRect(13, 21, 171, 15), 0, 6, 3};
        QTest::newRow("upright") << Look{QRect(250, 5, 20, 100), 0, 100, 60, false, true, Qt::Vertical};
        QTest::newRow("inverted") << Look{QRect(10, 10, 200, 17), 0,   100, 37, false, true,
                                          Qt::Horizontal,         true};
        QTest::newRow("busy") << Look{QRect(10, 10, 200, 17), 0, 0, 0};
    }

    void paintsAsThePlainBar() {
        QFETCH(Look, look);
        Shown plain(look);
        Shown pictured(look);
        PaintFromPictures(*pictured.Bar);
        QVERIFY(QTest::qWaitForWindowExposed(&plain.Window));
        QVERIFY(QTest::qWaitForWindowExposed(&pictured.Window));

        const QImage expected = plain.Picture();
        const QImage first = pictured.Picture();
        const QImage again = pictured.Picture();
        QCOMPARE(first.size(), expected.size());
        QVERIFY2(first == expected,
                 "the bar drawn into its picture shows other pixels than the style paints");
        QVERIFY2(again == expected, "the bar painted from its kept picture shows other pixels");
    }

    // Once a picture is kept, each change that alters the bar's look shows, as the plain bar shows it.
    void followsChanges_data() {
        QTest::addColumn<int>("change");
        QTest::newRow("value") << 0;
        QTest::newRow("colours") << 1;
        QTest::newRow("what lies under it") << 2;
        QTest::newRow("size") << 3;
        QTest::newRow("back to the first look") << 4;
    }

    void followsChanges() {
        QFETCH(int, change);
        const Look look{QRect(10, 10, 200, 17), 0, 6, 2};
        Shown plain(look);
        Shown pictured(look);
        PaintFromPictures(*pictured.Bar);
        QVERIFY(QTest::qWaitForWindowExposed(&pictured.Window));
        QVERIFY(pictured.Picture() == plain.Picture());

        for (Shown* shown : {&plain, &pictured}) {
            QProgressBar& bar = *shown->Bar;
            switch (change) {
            case 0:
                bar.setValue(5);
                break;
            case 1: {
                QPalette palette = bar.palette();
                palette.setColor(QPalette::Highlight, QColor(0xC0, 0x30, 0x30));
                palette.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xA0));
                bar.setPalette(palette);
                break;
            }
            case 2:
                shown->Window.SetTint(QColor(0xD0, 0x80, 0x20));
                break;
            case 3:
                bar.resize(150, 19);
                break;
            case 4:
                bar.setValue(5);
                shown->Picture();
                bar.setValue(2);
                break;
            }
        }
        const QImage expected = plain.Picture();
        QVERIFY2(pictured.Picture() == expected, "the bar shows a picture of another look");
    }

    // Tabs above and below, each tab current in turn (the third is disabled), hovered, and after a change
    // of the current tab or of a caption once pictures are kept.
    void tabsPaintAsThePlainBar_data() {
        QTest::addColumn<QTabBar::Shape>("shape");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("change");
        for (const QTabBar::Shape shape : {QTabBar::RoundedSouth, QTabBar::RoundedNorth}) {
            const char* side = shape == QTabBar::RoundedSouth ? "below" : "above";
            QTest::addRow("%s, first current", side) << shape << 0 << 0;
            QTest::addRow("%s, second current", side) << shape << 1 << 0;
            QTest::addRow("%s, hovered", side) << shape << 0 << 1;
            QTest::addRow("%s, another made current", side) << shape << 0 << 2;
            QTest::addRow("%s, a caption changed", side) << shape << 1 << 3;
            QTest::addRow("%s, the font made bold", side) << shape << 1 << 4;
        }
    }

    void tabsPaintAsThePlainBar() {
        QFETCH(QTabBar::Shape, shape);
        QFETCH(int, current);
        QFETCH(int, change);
        ShownTabs plain(shape, current);
        ShownTabs pictured(shape, current);
        PaintFromPictures(*pictured.Bar);
        QVERIFY(QTest::qWaitForWindowExposed(&plain.Window));
        QVERIFY(QTest::qWaitForWindowExposed(&pictured.Window));
        QVERIFY2(pictured.Picture() == plain.Picture(), "the tabs drawn into pictures show other pixels");

        for (ShownTabs* shown : {&plain, &pictured}) {
            QTabBar& bar = *shown->Bar;
            switch (change) {
            case 1:
                QTest::mouseMove(&bar, bar.tabRect(1).center());
                break;
            case 2:
                bar.setCurrentIndex(1);
                break;
            case 3:
                bar.setTabText(0, QStringLiteral("Betalingen"));
                break;
            case 4: {
                // Bold text of the same height: only the font tells the looks apart.
                QFont font = bar.font();
                font.setBold(true);
                bar.setFont(font);
                break;
            }
            default:
                break;
            }
        }
        QCoreApplication::processEvents();
        const QImage expected = plain.Picture();
        QVERIFY2(pictured.Picture() == expected, "the tabs show pictures of another look");
    }
};

QTEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
