#include "platform/sys/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <utility>

namespace {

std::optional<QSize>& fixedSize() {
    static std::optional<QSize> size;
    return size;
}

std::optional<QRect>& fixedArea() {
    static std::optional<QRect> area;
    return area;
}

const QScreen* primaryScreen() {
    // The cast fails for a missing application object and for a console-only QCoreApplication
    // alike.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    return QGuiApplication::primaryScreen();
}

// One dimension of FitIntoArea: the start and length of a window along an edge of the area.
void fitSpan(int& start, int& length, int areaStart, int areaLength, int smallest) {
    // Cutting the length first guarantees that moving the start back later cannot put it before
    // the area.
    length = std::min(length, areaLength);
    start = std::max(start, areaStart);
    const int areaEnd = areaStart + areaLength;
    if (start + length <= areaEnd) {
        return;
    }
    // With an area of 0 to 1000 and smallest 200, a length of 300 at 750 shrinks to 250; at 900
    // only 100 would remain, so it moves to 700.
    if (areaEnd - start >= std::min(smallest, length)) {
        length = areaEnd - start;
    } else {
        start = areaEnd - length;
    }
}

} // namespace

QSize PrimaryScreenSize() {
    if (fixedSize()) {
        return *fixedSize();
    }
    const QScreen* screen = primaryScreen();
    return screen ? screen->size() : QSize();
}

std::optional<QSize> SetScreenSizeOverride(std::optional<QSize> size) {
    return std::exchange(fixedSize(), size);
}

QRect PrimaryScreenAvailableArea() {
    if (fixedArea()) {
        return *fixedArea();
    }
    if (fixedSize()) {
        return {QPoint(0, 0), *fixedSize()};
    }
    const QScreen* screen = primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

std::optional<QRect> SetAvailableAreaOverride(std::optional<QRect> area) {
    return std::exchange(fixedArea(), area);
}

QRect FitIntoArea(const QRect& frame, const QRect& area, const QSize& smallest) {
    int left = frame.left();
    int top = frame.top();
    int width = frame.width();
    int height = frame.height();
    fitSpan(left, width, area.left(), area.width(), smallest.width());
    fitSpan(top, height, area.top(), area.height(), smallest.height());
    return {left, top, width, height};
}
