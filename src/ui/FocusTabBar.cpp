#include "FocusTabBar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>

TFocusTabBar::TFocusTabBar(QWidget* parent) : QTabBar(parent) {}

bool TFocusTabBar::SetTabSize(int width, int height) {
    if (width == m_tabWidth && height == m_tabHeight) {
        return false;
    }
    m_tabWidth = width;
    m_tabHeight = height;
    // The bar lays its tabs out again, as it does when its font changes (it has no other way to be told
    // that its tabs' sizes changed).
    QEvent changed(QEvent::FontChange);
    QCoreApplication::sendEvent(this, &changed);
    return true;
}

QSize TFocusTabBar::tabSizeHint(int index) const {
    // The caption's own size only where a dimension is not set: measuring it is the costly part.
    QSize size = m_tabWidth > 0 && m_tabHeight > 0 ? QSize() : QTabBar::tabSizeHint(index);
    if (m_tabWidth > 0) {
        size.setWidth(m_tabWidth);
    }
    if (m_tabHeight > 0) {
        size.setHeight(std::max(m_tabHeight, fontMetrics().height()));
    }
    return size;
}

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
