#include "platform/ui/ScrollBarBands.h"

#include "platform/sys/ApplicationBound.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Device rows per band at most: under the raster engine's threshold for the pool. At whole pixels the
// style's rectangles are filled without spans and its lines and gradients come as a span per row at most,
// so a band may have nearly as many rows as the threshold; drawn at another ratio, its shapes come as
// spans of their own, several per row.
constexpr int kBandDeviceRows = 32;
constexpr int kWholePixelBandRows = 90;

// Rows per band at `ratio` device pixels per pixel: a whole number of device rows each, so that the bands
// meet on device rows; 0 where no band height of a few rows does.
int bandRows(qreal ratio) {
    if (ratio == 1.0) {
        return kWholePixelBandRows;
    }
    for (int rows = int(kBandDeviceRows / ratio); rows >= 4; --rows) {
        const qreal deviceRows = rows * ratio;
        if (std::abs(deviceRows - std::round(deviceRows)) < 1e-6) {
            return rows;
        }
    }
    return 0;
}

// The application's style, for scroll bars only, drawing each band into an image of the band's size, so
// that no fill or line of the style runs over more rows than the band has, whatever clip the style sets.
// The application's own style object paints, as it paints every other bar; the one this proxy is made
// over answers the rest (sizes, hit tests).
class BandedScrollBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        // Bands of rows: there the bands are the style's own pixels. Across the bar's length (a horizontal
        // bar) the ends of the style's translucent lines come out otherwise; those bars are painted whole.
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        const int rows = bandRows(ratio);
        if (control != CC_ScrollBar || slider == nullptr || slider->orientation != Qt::Vertical ||
            rows == 0) {
            QApplication::style()->drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRect whole = option->rect;
        for (int top = whole.top(); top <= whole.bottom(); top += rows) {
            const QRect band(whole.left(), top, whole.width(), std::min(rows, whole.bottom() - top + 1));
            QImage image((QSizeF(band.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            {
                // The state a painter on the bar itself starts with.
                QPainter bandPainter(&image);
                bandPainter.setPen(painter->pen());
                bandPainter.setBrush(painter->brush());
                bandPainter.setFont(painter->font());
                bandPainter.setRenderHints(painter->renderHints());
                bandPainter.translate(-band.topLeft());
                QApplication::style()->drawComplexControl(control, option, &bandPainter, widget);
            }
            painter->drawImage(band.topLeft(), image);
        }
    }
};

// The styles made for the application: the last one is for new bars, made for the application's style
// object of the time (none where that style cannot be made again); one made before the application's style
// changed stays for the bars that still use it. They go with the application object, or with this library
// where it is unloaded first, as their code does.
struct BandedStyles {
    std::vector<std::unique_ptr<BandedScrollBarStyle>> Styles;
    QPointer<QStyle> MadeFor;
    BandedScrollBarStyle* Current = nullptr;
};

// A second style object of the application style's own kind answers the bar's sizes and hit tests, so the
// application's style must be one the style factory makes by its name; a host's own proxy style, and the
// style of an application style sheet, have no such name.
BandedScrollBarStyle* makeFor(QStyle& application) {
    QStyle* base = QStyleFactory::create(application.name());
    return base != nullptr ? new BandedScrollBarStyle(base) : nullptr;
}

QStyle* bandedStyle() {
    QStyle* const application = QApplication::style();
    if (application == nullptr) {
        return nullptr;
    }
    BandedStyles& made = ApplicationBound<BandedStyles>::Instance().Get([] { return BandedStyles(); });
    if (made.MadeFor != application) {
        made.MadeFor = application;
        made.Current = makeFor(*application);
        if (made.Current != nullptr) {
            made.Styles.emplace_back(made.Current);
        }
    }
    return made.Current;
}

} // namespace

void PaintInBands(QScrollBar& bar) {
    if (QStyle* style = bandedStyle()) {
        bar.setStyle(style);
    }
}
