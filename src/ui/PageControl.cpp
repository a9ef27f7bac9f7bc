#include "ui/PageControl.h"

#include "FocusTabBar.h"
#include "platform/ui/Application.h"
#include "platform/ui/PoolFreeStyle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int kWheelStep = 120;

// Qt's raster engine hands a fill or line of 96 spans or more (a span: one row's run inside the clip) to
// its thread pool, and waking the pool costs more than painting them; it does so only where the clip is
// not one rectangle, as the region a widget paints is when opaque controls on it leave holes. So the frame
// is painted once per rectangle of that region, each the whole frame inside its clip, with the same
// pixels. At another pixel ratio than 1 those rectangles need not fall on whole device pixels, and the
// fill too comes as a span per row: there the frame is painted in pieces of the region's bounds instead,
// the strips of its edges, where the style's translucent lines run (as a span per row down the frame and
// a span per pixel across it), in pieces of fewer rows or columns than that, and its inside in bands of
// such rows. Lengths in device pixels, as the raster engine counts them.
constexpr int kEdgeWidth = 2; // the frame's outer and inner line
constexpr int kPieceLength = 90;

// The pieces `area` (a part of `frame`) is painted in at a pixel ratio other than 1.
QList<QRect> paintPieces(const QRect& area, const QRect& frame, qreal ratio) {
    if (frame.width() <= 2 * kEdgeWidth || frame.height() <= 2 * kEdgeWidth) {
        return {area};
    }
    const int piece = std::max(1, int(kPieceLength / ratio));
    QList<QRect> pieces;
    // `strip` cut into pieces of at most `rows` rows and `columns` columns.
    const auto cut = [&](const QRect& strip, int rows, int columns) {
        const QRect part = strip & area;
        for (int y = part.top(); y <= part.bottom(); y += rows) {
            for (int x = part.left(); x <= part.right(); x += columns) {
                pieces.append(QRect(x, y, std::min(columns, part.right() - x + 1),
                                    std::min(rows, part.bottom() - y + 1)));
            }
        }
    };
    const int edge = kEdgeWidth;
    const QRect inside = frame.adjusted(edge, edge, -edge, -edge);
    cut(QRect(frame.left(), frame.top(), frame.width(), edge), edge, piece);
    cut(QRect(frame.left(), frame.bottom() - edge + 1, frame.width(), edge), edge, piece);
    cut(QRect(frame.left(), inside.top(), edge, inside.height()), piece, edge);
    cut(QRect(frame.right() - edge + 1, inside.top(), edge, inside.height()), piece, edge);
    cut(inside, piece, inside.width());
    return pieces;
}

} // namespace

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    // In place of the bar the tab widget makes itself, set up as that one is: by its name the form's
    // resizer knows it for a part of the page control, which takes the control's scaled font, and scales
    // no font of its own into it.
    m_tabBar = new TFocusTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
    m_tabBar->setDrawBase(false);
    setTabBar(m_tabBar);
    // The tabs are drawn in the application's colours, not in those of the window they sit on: every
    // colour is the bar's own.
    QPalette colours = QApplication::palette(m_tabBar);
    colours.setResolveMask(~QPalette::ResolveMask(0));
    m_tabBar->setPalette(colours);
    PaintFromPictures(*m_tabBar);
    // The scroll arrows of tabs that do not fit are for the mouse: as tab stops the focus could land on
    // them, and stay there unseen once they hide again.
    for (QToolButton* arrow : tabBar()->findChildren<QToolButton*>()) {
        arrow->setFocusPolicy(Qt::NoFocus);
    }
    tabBar()->installEventFilter(this);
    installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, [this](int) {
        m_wheelDelta = 0;
        Guarded(this, [this] {
            if (OnChange) {
                OnChange();
            }
        });
    });
    applyTabSize();
}

void TPageControl::paintEvent(QPaintEvent* event) {
    if (documentMode()) {
        QTabWidget::paintEvent(event);
        return;
    }
    // The frame around the pages, as the tab widget paints it.
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    const QRegion visible = event->region() & option.rect;
    const qreal ratio = devicePixelRatioF();
    const QList<QRect> pieces = ratio == 1.0 ? QList<QRect>(visible.begin(), visible.end())
                                             : paintPieces(visible.boundingRect(), option.rect, ratio);
    for (const QRect& piece : pieces) {
        painter.setClipRect(piece);
        painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
    }
}

void TPageControl::SetTabHeight(int height) {
    m_tabHeight = height;
    applyTabSize();
}

void TPageControl::SetTabWidth(int width) {
    m_tabWidth = width;
    applyTabSize();
}

void TPageControl::applyTabSize() {
    if (m_tabBar->SetTabSize(m_tabWidth, m_tabHeight) && isVisible()) {
        // The bar keeps its old width until the tab widget lays it out again, which it does when its
        // layout request comes round: tabs grown meanwhile would not fit, and the bar's scroll buttons
        // would come up and be painted for that moment. So the request is taken at once.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &request);
    }
}

bool TPageControl::requestChange(int index) {
    if (index == currentIndex() || index < 0 || index >= count() || !isTabEnabled(index)) {
        return false;
    }
    bool allow = true;
    const bool ran = Guarded(this, [&] {
        if (OnChanging) {
            OnChanging(allow);
        }
    });
    return ran && allow;
}

bool TPageControl::SelectPage(int index) {
    if (requestChange(index)) {
        setCurrentIndex(index);
    }
    return currentIndex() == index;
}

int TPageControl::enabledPageAfter(int from, int step) const {
    for (int index = from + step; index >= 0 && index < count(); index += step) {
        if (isTabEnabled(index)) {
            return index;
        }
    }
    return -1;
}

bool TPageControl::eventFilter(QObject* watched, QEvent* event) {
    bool taken = false;
    // An input that failed half-way is taken all the same: the tab bar must not change pages on its own.
    const bool ran = Guarded(this, [&] { taken = takePageChange(watched, event); });
    return !ran || taken || QTabWidget::eventFilter(watched, event);
}

bool TPageControl::takePageChange(QObject* watched, QEvent* event) {
    if (watched == tabBar()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return tabBarMouse(*static_cast<QMouseEvent*>(event));
        case QEvent::Wheel:
            return tabBarWheel(*static_cast<QWheelEvent*>(event));
        case QEvent::KeyPress:
            if (tabBarKey(*static_cast<QKeyEvent*>(event))) {
                return true;
            }
            break;
        case QEvent::Shortcut: {
            // A mnemonic in a tab's text selects that tab.
            const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
            for (int index = 0; index < count(); ++index) {
                if (!key.isEmpty() && QKeySequence::mnemonic(tabText(index)) == key) {
                    SelectPage(index);
                    return true;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return event->type() == QEvent::KeyPress && pageKey(*static_cast<QKeyEvent*>(event));
}

// A click on another tab asks first. The bar never sees the button on such a tab, so a refused change
// leaves no half-done press behind; a double click is a press to the bar, and asks again.
bool TPageControl::tabBarMouse(QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) {
        return false;
    }
    const int index = tabBar()->tabAt(event.position().toPoint());
    if (index < 0 || index == currentIndex()) {
        return false;
    }
    QStyleOptionTab option;
    option.initFrom(tabBar());
    const int selectsOn = tabBar()->style()->styleHint(QStyle::SH_TabBar_SelectMouseType, &option, tabBar());
    const bool selects =
        event.type() == QEvent::Type(selectsOn) ||
        (event.type() == QEvent::MouseButtonDblClick && selectsOn == QEvent::MouseButtonPress);
    if (selects && isTabEnabled(index)) {
        SelectPage(index);
    }
    return true;
}

// The wheel over the tabs goes a page on per step, towards the end when turned down, without wrapping.
bool TPageControl::tabBarWheel(QWheelEvent& event) {
    if (!tabBar()->style()->styleHint(QStyle::SH_TabBar_AllowWheelScrolling, nullptr, tabBar())) {
        return false;
    }
    const QPoint angle = event.angleDelta();
    m_wheelDelta += qAbs(angle.y()) >= qAbs(angle.x()) ? angle.y() : angle.x();
    const int steps = m_wheelDelta / kWheelStep;
    if (steps == 0) {
        return true;
    }
    m_wheelDelta -= steps * kWheelStep;
    int target = currentIndex();
    for (int i = 0; i < qAbs(steps); ++i) {
        const int next = enabledPageAfter(target, steps > 0 ? -1 : 1);
        if (next < 0) {
            break;
        }
        target = next;
    }
    if (target != currentIndex()) {
        SelectPage(target);
    } else {
        m_wheelDelta = 0; // at the end of the tabs turning on does not build up
    }
    return true;
}

// On the focused tab bar Left and Right go to the neighbouring page, Home and End to the first and last.
bool TPageControl::tabBarKey(const QKeyEvent& event) {
    int target = -1;
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool back = (event.key() == Qt::Key_Left) != isRightToLeft();
        target = enabledPageAfter(currentIndex(), back ? -1 : 1);
        break;
    }
    case Qt::Key_Home:
        target = enabledPageAfter(-1, 1);
        break;
    case Qt::Key_End:
        target = enabledPageAfter(count(), -1);
        break;
    default:
        return false;
    }
    if (target >= 0) {
        SelectPage(target);
    }
    return true;
}

// Ctrl+Tab and Ctrl+Shift+Tab, wherever in the page control they come up: next and previous page,
// wrapping around.
bool TPageControl::pageKey(const QKeyEvent& event) {
    if ((event.key() != Qt::Key_Tab && event.key() != Qt::Key_Backtab) ||
        !(event.modifiers() & Qt::ControlModifier) || count() < 2) {
        return false;
    }
    const bool back = event.key() == Qt::Key_Backtab || (event.modifiers() & Qt::ShiftModifier);
    int target = currentIndex();
    for (int pass = 0; pass < count(); ++pass) {
        target = (target + (back ? count() - 1 : 1)) % count();
        if (isTabEnabled(target)) {
            break;
        }
    }
    SelectPage(target);
    return true;
}
