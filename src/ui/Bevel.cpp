/*
 * Paints a grey line with a white one directly below it on the widget's last two pixel rows.
 */
#include "Bevel.h"

#include <QPainter>

TBevel::TBevel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TBevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int y = height() - 2;
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(0, y, width() - 1, y);
    p.setPen(Qt::white);
    p.drawLine(0, y + 1, width() - 1, y + 1);
}
