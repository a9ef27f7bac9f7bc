#include "platform/ui/ScrollBarBands.h"

#include "platform/sys/ApplicationBound.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Rows per band: under the raster engine's threshold for the pool.
constexpr int kBand = 32;

// The application's style, for scroll bars only, drawing each band into an image of the band's size, so
// that no fill or line of the style runs over more rows than the band has, whatever clip the style sets.
// The application's own style object paints: a second one of the same kind paints a hovered slider with
// other colours at some pixel ratios. The second one answers the rest (sizes, hit tests).
class BandedScrollBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        // Bands of rows, at one device pixel per pixel: there the bands are the style's own pixels. Across
        // the bar's length (a horizontal bar) the ends of the style's translucent lines come out otherwise,
        // as do its gradients at other pixel ratios; those bars are painted whole.
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || slider == nullptr || slider->orientation != Qt::Vertical ||
            painter->device() == nullptr || painter->device()->devicePixelRatioF() != 1.0) {
            QApplication::style()->drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRect whole = option->rect;
        for (int top = whole.top(); top <= whole.bottom(); top += kBand) {
            const QRect band(whole.left(), top, whole.width(), std::min(kBand, whole.bottom() - top + 1));
            QImage image(band.size(), QImage::Format_ARGB32_Premultiplied);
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

// The styles made for the application: the last one is for new bars; one made before the application's
// style changed stays for the bars that still use it. They go with the application object, or with this
// library where it is unloaded first, as their code does.
struct BandedStyles {
    std::vector<std::unique_ptr<BandedScrollBarStyle>> Styles;
    QString BaseName;
};

QStyle* bandedStyle() {
    // Under an application style sheet the application's style object is the sheet's.
    const QStyle* const application = QApplication::style();
    if (application == nullptr || !qApp->styleSheet().isEmpty()) {
        return nullptr;
    }
    BandedStyles& made = ApplicationBound<BandedStyles>::Instance().Get([] { return BandedStyles(); });
    if (made.Styles.empty() || made.BaseName != application->name()) {
        QStyle* base = QStyleFactory::create(application->name());
        if (base == nullptr) {
            return nullptr;
        }
        made.Styles.push_back(std::make_unique<BandedScrollBarStyle>(base));
        made.BaseName = application->name();
    }
    return made.Styles.back().get();
}

} // namespace

void PaintInBands(QScrollBar& bar) {
    if (QStyle* style = bandedStyle()) {
        bar.setStyle(style);
    }
}
