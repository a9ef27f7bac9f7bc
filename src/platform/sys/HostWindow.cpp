#include "platform/sys/HostWindow.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

// A widget is hidden and shown as a widget, so its own visibility state stays true (hiding its QWindow
// alone would leave the widget neither shown nor explicitly hidden). internalWinId does not create one.
QWidget* qtWidgetOf(quintptr handle) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->internalWinId() != 0 && static_cast<quintptr>(widget->internalWinId()) == handle) {
            return widget;
        }
    }
    return nullptr;
}

// Only windows that already have a native window are candidates: asking any other for its id would
// create one, and the host cannot have been given an id that does not exist yet.
QWindow* qtWindowOf(quintptr handle) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle() != nullptr && static_cast<quintptr>(window->winId()) == handle) {
            return window;
        }
    }
    return nullptr;
}

// Hiding and restoring take the same way to the window: a Qt widget, else a Qt window, else (on Windows)
// a native window of another toolkit.
bool switchHostWindow(quintptr handle, bool show) {
    if (handle == 0) {
        return false;
    }
    if (QWidget* widget = qtWidgetOf(handle)) {
        if (show) {
            // A window shown again without a position of its own is placed anew by a window manager;
            // asking for the place it had brings the host back where it was.
            if (QWindow* window = widget->windowHandle()) {
                window->setPosition(widget->geometry().topLeft());
            }
            widget->showNormal();
        } else {
            widget->hide();
        }
        return true;
    }
    if (QWindow* window = qtWindowOf(handle)) {
        if (show) {
            window->showNormal();
        } else {
            window->hide();
        }
        return true;
    }
#ifdef Q_OS_WIN
    const HWND hwnd = reinterpret_cast<HWND>(handle);
    if (IsWindow(hwnd)) {
        ShowWindow(hwnd, show ? SW_RESTORE : SW_HIDE);
        return true;
    }
#endif
    return false;
}

} // namespace

bool HideHostWindow(quintptr handle) {
    return switchHostWindow(handle, false);
}

bool RestoreHostWindow(quintptr handle) {
    return switchHostWindow(handle, true);
}
