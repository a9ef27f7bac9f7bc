#include "ui/Panel.h"

#include <QPainter>

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    // The paint handler fills no background itself, so the colour shows because Qt fills the
    // widget first.
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

void TPanel::SetCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void TPanel::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

QColor TPanel::Color() const {
    return palette().color(QPalette::Window);
}

void TPanel::SetCaptionAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void TPanel::SetBevels(int width) {
    m_bevelWidth = width;
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor light = Color().lighter(160);
    const QColor dark = Color().darker(180);
    QRect r = rect();
    // One bevel, from the edge inwards: `topLeft` on the top and left edges, `bottomRight` on the others.
    const auto bevel = [&](const QColor& topLeft, const QColor& bottomRight) {
        for (int i = 0; i < m_bevelWidth; ++i) {
            p.setPen(topLeft);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            r.adjust(1, 1, -1, -1);
        }
    };
    // Outer bevel lowered, inner raised.
    bevel(dark, light);
    bevel(light, dark);
    if (!m_caption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(r, int(m_alignment | Qt::AlignVCenter), m_caption);
    }
}
