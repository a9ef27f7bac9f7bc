#include "platform/ui/PoolFreeStyle.h"

#include "platform/sys/ApplicationBound.h"

#include <QApplication>
#include <QCache>
#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionProgressBar>
#include <QStyleOptionSlider>
#include <QStyleOptionTab>
#include <QTabBar>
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

// The pictures of progress bars, tabs and scroll bars kept, in kB.
constexpr int kPictureKilobytes = 2048;

// Gives a painter on an image the state the painter on the widget itself (`like`) starts with.
void startLike(QPainter& painter, const QPainter& like) {
    painter.setPen(like.pen());
    painter.setBrush(like.brush());
    painter.setFont(like.font());
    painter.setRenderHints(like.renderHints());
}

QImage transparentImage(const QSize& size, qreal ratio) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// Where `rect` (widget pixels) falls on the image the painter paints on, in whole device pixels, and that
// image; no image where the painter does not paint on an image, or `rect` does not fall on whole device
// pixels there.
struct OnDevice {
    const QImage* Target = nullptr;
    QRect Rect;
};

OnDevice placeOnDevice(QPainter& painter, const QRect& rect) {
    const QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) {
        return {};
    }
    const auto* target = static_cast<const QImage*>(device);
    // The widget's painter as it starts, at whole pixels: moved by whole pixels, not scaled. (At another
    // pixel ratio the canvas does not come out as the style paints on the widget: those bars are painted as
    // before.)
    const QTransform& toDevice = painter.deviceTransform();
    const QPointF origin = toDevice.map(QPointF(0, 0));
    if (painter.device() == nullptr || painter.device()->devicePixelRatioF() != 1.0 ||
        toDevice.type() > QTransform::TxTranslate || QPointF(origin.toPoint()) != origin) {
        return {};
    }
    const QRectF mapped = toDevice.mapRect(QRectF(rect));
    const QRect whole = mapped.toAlignedRect();
    if (QRectF(whole) != mapped || !target->rect().contains(whole)) {
        return {};
    }
    return {target, whole};
}

// What of an option a progress bar's picture is made of; false where it is not a bar a picture can
// stand for: a busy one (no range), whose look moves, and an upright one, whose progress edge comes out
// otherwise on the canvas.
bool writeBar(QDataStream& out, const QStyleOption& option) {
    const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(&option);
    if (bar == nullptr || bar->minimum == bar->maximum || !(bar->state & QStyle::State_Horizontal)) {
        return false;
    }
    out << bar->minimum << bar->maximum << bar->progress << bar->text << int(bar->textAlignment)
        << bar->textVisible << bar->invertedAppearance << bar->bottomToTop;
    return true;
}

// What of an option a tab's picture is made of; false for a tab with an icon.
bool writeTab(QDataStream& out, const QStyleOption& option) {
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(&option);
    if (tab == nullptr || !tab->icon.isNull()) {
        return false;
    }
    out << int(tab->shape) << tab->text << tab->row << int(tab->position) << int(tab->selectedPosition)
        << int(tab->cornerWidgets) << tab->iconSize << tab->documentMode << tab->leftButtonSize
        << tab->rightButtonSize << int(tab->features) << tab->tabIndex;
    return true;
}

// What of an option a scroll bar's picture is made of.
bool writeScrollBar(QDataStream& out, const QStyleOption& option) {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(&option);
    if (bar == nullptr) {
        return false;
    }
    out << int(bar->orientation) << bar->minimum << bar->maximum << bar->sliderPosition << bar->sliderValue
        << bar->singleStep << bar->pageStep << bar->upsideDown << int(bar->subControls)
        << int(bar->activeSubControls) << int(bar->tickPosition) << bar->tickInterval << bar->notchTarget
        << bar->dialWrapping << int(bar->keyboardModifiers);
    return true;
}

// The Fusion style draws a tab's edges a little past its rectangle, over its neighbours: no further than
// this. Tabs of other styles, which may draw further, are painted as before.
constexpr int kTabMargin = 4;
constexpr const char* kTabMarginStyle = "fusion";

bool tabMarginFits(const QStyle& style) {
    return style.name().compare(QLatin1String(kTabMarginStyle), Qt::CaseInsensitive) == 0;
}

// The part of the widget a control's picture covers: the control's rectangle, and for a tab its margin
// too, inside the widget; empty for controls painted as before. (A progress bar's painter is clipped to
// the bar, so the style's picture of it lies inside its rectangle whatever the style.)
QRect pictureArea(QStyle::ControlElement element, const QStyleOption& option, const QWidget* widget,
                  bool tabMarginFits) {
    if (element == QStyle::CE_ProgressBar) {
        return option.rect;
    }
    if (element == QStyle::CE_TabBarTab && widget != nullptr && tabMarginFits) {
        return option.rect.adjusted(-kTabMargin, -kTabMargin, kTabMargin, kTabMargin) & widget->rect();
    }
    return {};
}

// What every picture is made of besides the control's own state, written after that into `key`; empty
// where a picture cannot stand for the control (a palette of patterns or gradients).
QByteArray commonKey(QByteArray& key, QDataStream& out, const QStyleOption& option, const QPainter& painter,
                     const QRect& area, const QRect& deviceRect, const QImage& under) {
    out << option.rect.size() << area.size() << deviceRect << int(option.state) << int(option.direction)
        << option.fontMetrics.height() << painter.font() << painter.pen() << painter.brush()
        << int(painter.renderHints()) << int(option.palette.currentColorGroup()) << int(under.format())
        << quint64(
               qHash(QByteArrayView(reinterpret_cast<const char*>(under.constBits()), under.sizeInBytes())));
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const QBrush& brush = option.palette.brush(QPalette::ColorRole(role));
        if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush) {
            return {};
        }
        out << brush.color().rgba() << int(brush.style());
    }
    return key;
}

// All that the style's picture of a control is made of but the pixels under it; empty where a picture
// cannot stand for it (a control of another kind, a palette of patterns or gradients).
QByteArray pictureKey(QStyle::ControlElement element, const QStyleOption& option, const QPainter& painter,
                      const QRect& area, const QRect& deviceRect, const QImage& under) {
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << int(element);
    const bool kept = element == QStyle::CE_ProgressBar ? writeBar(out, option)
                      : element == QStyle::CE_TabBarTab ? writeTab(out, option)
                                                        : false;
    if (!kept) {
        return {};
    }
    return commonKey(key, out, option, painter, area, deviceRect, under);
}

QByteArray pictureKey(QStyle::ComplexControl control, const QStyleOptionComplex& option,
                      const QPainter& painter, const QRect& area, const QRect& deviceRect,
                      const QImage& under) {
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    // Apart from the controls' numbers.
    out << -1 - int(control);
    if (control != QStyle::CC_ScrollBar || !writeScrollBar(out, option)) {
        return {};
    }
    return commonKey(key, out, option, painter, area, deviceRect, under);
}

// A control as the style painted it over what lay under it.
struct Picture {
    QImage Under;
    QImage Painted;
};

// The application's style, for scroll bars, progress bars and tab bars only: a scroll bar is drawn band by
// band into an image of the band's size, so that no fill or line of the style runs over more rows than the
// band has, whatever clip the style sets; a progress bar, a tab, or at whole pixels the bands of a scroll
// bar, are drawn once into a picture for each look they take.
// The application's own style object paints, as it paints every other bar; the one this proxy is made
// over answers the rest (sizes, hit tests).
class PoolFreeStyle : public QProxyStyle {
public:
    // Made over a second style object of the application style's kind, which paints as that one does.
    explicit PoolFreeStyle(QStyle* base) : QProxyStyle(base), m_tabMarginFits(tabMarginFits(*base)) {}

    // A progress bar or a tab: the style draws it over a copy of what is painted under it, at the same
    // device pixels (its gradients are not the same a pixel further), and that picture is kept; the control
    // painted again in the same look at the same place over the same pixels is the picture, copied in.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        OnDevice place;
        QImage under;
        QByteArray key;
        const QRect area = pictureArea(element, *option, widget, m_tabMarginFits);
        if (!area.isEmpty()) {
            place = placeOnDevice(*painter, area);
        }
        if (place.Target != nullptr) {
            under = place.Target->copy(place.Rect);
            key = pictureKey(element, *option, *painter, area, place.Rect, under);
        }
        const Picture* kept = key.isEmpty() ? nullptr : picture(key, under, [&] {
            return paintedOver(element, under, area, place.Rect, *option, *painter, widget);
        });
        if (kept == nullptr) {
            QApplication::style()->drawControl(element, option, painter, widget);
            return;
        }
        copyIn(*painter, area.topLeft(), kept->Painted);
    }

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
        // Where the bar lies on whole device pixels, its bands are painted once into a picture of each
        // look over what lay under it, as progress bars and tabs are.
        QImage under;
        QByteArray key;
        const OnDevice place = placeOnDevice(*painter, option->rect);
        if (place.Target != nullptr) {
            under = place.Target->copy(place.Rect);
            key = pictureKey(control, *option, *painter, option->rect, place.Rect, under);
        }
        const Picture* kept = key.isEmpty() ? nullptr : picture(key, under, [&] {
            QImage painted = under;
            QPainter canvasPainter(&painted);
            startLike(canvasPainter, *painter);
            canvasPainter.translate(-option->rect.topLeft());
            paintBands(canvasPainter, control, *option, widget, rows, ratio);
            canvasPainter.end();
            return painted;
        });
        if (kept == nullptr) {
            paintBands(*painter, control, *option, widget, rows, ratio);
            return;
        }
        copyIn(*painter, option->rect.topLeft(), kept->Painted);
    }

private:
    // The picture kept for `key` over `under`, else one `paint` makes now and that is kept; null where the
    // cache would not hold it.
    template <class Paint>
    const Picture* picture(const QByteArray& key, const QImage& under, Paint paint) const {
        const Picture* kept = m_pictures.object(key);
        if (kept == nullptr || kept->Under != under) {
            auto* made = new Picture{under, paint()};
            const qsizetype kilobytes = (made->Under.sizeInBytes() + made->Painted.sizeInBytes()) / 1024;
            m_pictures.insert(key, made, std::max<qsizetype>(1, kilobytes)); // may drop it at once
            kept = m_pictures.object(key);
        }
        return kept;
    }

    // A kept picture painted in place of the control, its pixels as they are.
    static void copyIn(QPainter& painter, const QPoint& at, const QImage& picture) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(at, picture);
        painter.restore();
    }

    // The bar drawn band by band, each band into an image of its own, then painted on `painter`.
    static void paintBands(QPainter& painter, ComplexControl control, const QStyleOptionComplex& option,
                           const QWidget* widget, int rows, qreal ratio) {
        const QRect whole = option.rect;
        for (int top = whole.top(); top <= whole.bottom(); top += rows) {
            const QRect band(whole.left(), top, whole.width(), std::min(rows, whole.bottom() - top + 1));
            QImage image = transparentImage(band.size(), ratio);
            {
                QPainter bandPainter(&image);
                startLike(bandPainter, painter);
                bandPainter.translate(-band.topLeft());
                QApplication::style()->drawComplexControl(control, &option, &bandPainter, widget);
            }
            painter.drawImage(band.topLeft(), image);
        }
    }

    // The style's control drawn over `under`, which lies at `deviceRect` on the painter's image (`area` of
    // the widget): on a canvas with the same device pixels as that image, up to the area's far corner.
    static QImage paintedOver(ControlElement element, const QImage& under, const QRect& area,
                              const QRect& deviceRect, const QStyleOption& option, const QPainter& painter,
                              const QWidget* widget) {
        QImage canvas(deviceRect.right() + 1, deviceRect.bottom() + 1, under.format());
        {
            QPainter canvasPainter(&canvas);
            canvasPainter.setCompositionMode(QPainter::CompositionMode_Source);
            canvasPainter.drawImage(deviceRect.topLeft(), under);
            canvasPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            startLike(canvasPainter, painter);
            // Where the widget lies on the painter's image.
            canvasPainter.setTransform(painter.deviceTransform());
            canvasPainter.setClipRect(area);
            QApplication::style()->drawControl(element, &option, &canvasPainter, widget);
        }
        return canvas.copy(deviceRect);
    }

    bool m_tabMarginFits;
    mutable QCache<QByteArray, Picture> m_pictures{kPictureKilobytes};
};

// The styles made for the application: the last one is for new bars, made for the application's style
// object of the time (none where that style cannot be made again); one made before the application's style
// changed stays for the bars that still use it. They go with the application object, or with this library
// where it is unloaded first, as their code does.
struct MadeStyles {
    std::vector<std::unique_ptr<PoolFreeStyle>> Styles;
    QPointer<QStyle> MadeFor;
    PoolFreeStyle* Current = nullptr;
};

// A second style object of the application style's own kind answers the bar's sizes and hit tests, so the
// application's style must be one the style factory makes by its name; a host's own proxy style, and the
// style of an application style sheet, have no such name.
PoolFreeStyle* makeFor(QStyle& application) {
    QStyle* base = QStyleFactory::create(application.name());
    return base != nullptr ? new PoolFreeStyle(base) : nullptr;
}

QStyle* poolFreeStyle() {
    QStyle* const application = QApplication::style();
    if (application == nullptr) {
        return nullptr;
    }
    MadeStyles& made = ApplicationBound<MadeStyles>::Instance().Get([] { return MadeStyles(); });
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
    if (QStyle* style = poolFreeStyle()) {
        bar.setStyle(style);
    }
}

void PaintFromPictures(QProgressBar& bar) {
    if (QStyle* style = poolFreeStyle()) {
        bar.setStyle(style);
    }
}

void PaintFromPictures(QTabBar& bar) {
    if (QStyle* style = poolFreeStyle()) {
        bar.setStyle(style);
    }
}
