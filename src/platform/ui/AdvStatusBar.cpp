#include "platform/ui/AdvStatusBar.h"

#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

constexpr int kPanelGap = 2;   // between two panels
constexpr int kTextMargin = 3; // between a panel's bevel and its text

} // namespace

TAdvStatusBar::TAdvStatusBar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

TAdvStatusBar::~TAdvStatusBar() = default;

int TAdvStatusBar::AddPanel(int width, TStatusPanelStyle style) {
    TStatusPanel panel;
    panel.Width = width;
    panel.Style = style;
    m_panels.push_back(panel);
    update();
    return PanelCount() - 1;
}

void TAdvStatusBar::checkIndex(int index) const {
    // The negative test must come before the callers' cast to size_t, which would turn -1 into a
    // huge index.
    if (index < 0 || index >= PanelCount()) {
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
}

const TStatusPanel& TAdvStatusBar::Panel(int index) const {
    checkIndex(index);
    return m_panels[std::size_t(index)];
}

TStatusPanel& TAdvStatusBar::panelAt(int index) {
    checkIndex(index);
    return m_panels[std::size_t(index)];
}

void TAdvStatusBar::SetPanelWidth(int index, int width) {
    panelAt(index).Width = width;
    update();
}

void TAdvStatusBar::SetPanelText(int index, const QString& text) {
    TStatusPanel& panel = panelAt(index);
    // Setting the same text again costs no repaint, so callers may refresh it often.
    if (panel.Text != text) {
        panel.Text = text;
        update();
    }
}

void TAdvStatusBar::SetPanelStyle(int index, TStatusPanelStyle style) {
    TStatusPanel& panel = panelAt(index);
    if (panel.Style != style) {
        panel.Style = style;
        update();
    }
}

QRect TAdvStatusBar::PanelRect(int index) const {
    checkIndex(index);
    int left = 0;
    for (int i = 0; i < index; ++i) {
        // A negative width counts as zero, yet the gap after the panel is still added.
        left += std::max(0, m_panels[std::size_t(i)].Width) + kPanelGap;
    }
    // The last panel's stored width is ignored. With widths 100 and 50 on a bar 300 wide, panel 0
    // has its inside at x 1 to 98, and panel 1 at 103 to 298.
    const int right =
        index == PanelCount() - 1 ? width() : left + std::max(0, m_panels[std::size_t(index)].Width);
    // The bevel takes the outer pixel all round; the rectangle is the inside of it.
    return QRect(QPoint(left + 1, 1), QPoint(right - 2, height() - 2));
}

QSize TAdvStatusBar::sizeHint() const {
    return {200, fontMetrics().height() + 6};
}

void TAdvStatusBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    {
        for (int i = 0; i < PanelCount(); ++i) {
            const QRect rect = PanelRect(i);
            // The inside is two pixels narrower than the panel, so one of width 2 or less is
            // skipped, as is a last panel that starts beyond the bar's end.
            if (rect.width() <= 0) {
                continue;
            }
            // A lowered bevel around every panel.
            const QRect bevel = rect.adjusted(-1, -1, 1, 1);
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawLine(bevel.topLeft(), bevel.topRight());
            painter.drawLine(bevel.topLeft(), bevel.bottomLeft());
            painter.setPen(palette().color(QPalette::Light));
            painter.drawLine(bevel.bottomLeft(), bevel.bottomRight());
            painter.drawLine(bevel.topRight(), bevel.bottomRight());

            const TStatusPanel& panel = m_panels[std::size_t(i)];
            // Confines the clip, font and pen to this panel; otherwise the clip would cut off the
            // next panel's bevel.
            painter.save();
            painter.setClipRect(rect);
            painter.setFont(font());
            painter.setPen(palette().color(QPalette::WindowText));
            if (panel.Style == TStatusPanelStyle::OwnerDraw) {
                // One failing panel leaves the others painted.
                Guarded(this, [&] {
                    // Without a handler the panel shows only its bevel; its stored text is not
                    // drawn.
                    if (OnDrawPanel) {
                        OnDrawPanel(*this, i, rect, painter);
                    }
                });
            } else {
                painter.drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                                 int(panel.Alignment | Qt::AlignVCenter) | Qt::TextSingleLine, panel.Text);
            }
            painter.restore();
        }
    }
}
