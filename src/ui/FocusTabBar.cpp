#include "FocusTabBar.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

TFocusTabBar::TFocusTabBar(QWidget* parent) : QTabBar(parent) {}

void TFocusTabBar::paintEvent(QPaintEvent* event) {
    QTabBar::paintEvent(event);
    const int current = currentIndex();
    if (!hasFocus() || current < 0) {
        return;
    }
    // The style's own focus frame is a faint dotted line, if it draws one on tabs at all: a solid frame
    // in the window text's colour inside the tab is seen on any tab colour the style chooses.
    QPainter painter(this);
    const int width = std::max(2, fontMetrics().height() / 7);
    QPen pen(palette().color(QPalette::WindowText), width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const int inset = width + 2;
    painter.drawRect(QRectF(tabRect(current)).adjusted(inset, inset, -inset, -inset));
}
