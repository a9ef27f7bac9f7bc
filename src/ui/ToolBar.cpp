#include "ui/ToolBar.h"

#include "platform/ui/Application.h"

#include <QPainter>

TToolBar::TToolBar(QWidget* parent) : QFrame(parent) {
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
}

void TToolBar::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    update();
}

QColor TToolBar::Color() const {
    return palette().color(QPalette::Window);
}

void TToolBar::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    Guarded(this, [this] {
        if (OnPaintOver) {
            QPainter p(this);
            OnPaintOver(p);
        }
    });
}
