#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

std::optional<QSize>& fixedSize() {
    static std::optional<QSize> size;
    return size;
}

} // namespace

QSize PrimaryScreenSize() {
    if (fixedSize()) {
        return *fixedSize();
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return QSize();
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

std::optional<QSize> SetScreenSizeOverride(std::optional<QSize> size) {
    std::optional<QSize> previous = fixedSize();
    fixedSize() = size;
    return previous;
}
