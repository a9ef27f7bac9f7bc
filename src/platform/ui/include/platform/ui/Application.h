#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>

// Application-wide error routing. No C++ exception may cross Qt's event loop: every handler Qt calls
// (slots, event overrides, event filters, item painting, timers) runs its body through Guarded(), which
// hands whatever escapes to HandleException(). That calls the error handler a window installed, or shows
// the standard error box when none is installed. EAbort is the silent abort and is dropped.

using TErrorHandler = std::function<void(QObject* sender, const std::exception& error)>;

// Identifies one installation of an error handler.
using TErrorHandlerToken = quint64;

// Installs `handler` as the application's error handler; it replaces the one installed before it until it
// is removed again. Returns the token that removes it.
TErrorHandlerToken InstallErrorHandler(TErrorHandler handler);
// As above, and removes the handler when `owner` is destroyed (a window's handler goes with the window).
TErrorHandlerToken InstallErrorHandler(QObject* owner, TErrorHandler handler);
// Removes that installation wherever it stands; the most recent remaining one (if any) is in force again.
// Unknown or already removed tokens are ignored.
void RemoveErrorHandler(TErrorHandlerToken token);
bool HasErrorHandler();

// Routes an error: EAbort (and its subclasses) is dropped, otherwise the installed handler gets it, or the
// standard error box shows it. Never throws; an error escaping the handler itself is shown in the box.
void HandleException(QObject* sender, const std::exception& error) noexcept;

// For a thrown value that is no std::exception.
void HandleUnknownException(QObject* sender) noexcept;

// The platform's standard error box: the error's text (a full stop added when its last character sorts
// after '.'), error icon, one OK button, through the message-box seam.
void ShowStandardErrorBox(const std::exception& error) noexcept;
// The text that box shows.
QString StandardErrorText(const std::exception& error);
// The message of an error: Exception::Message(), else what() read as UTF-8.
QString ErrorMessage(const std::exception& error);

// Runs `body`, routing any exception to HandleException(sender, ...). Returns true when the body
// completed, false when it threw.
template <class F> bool Guarded(QObject* sender, F&& body) noexcept {
    try {
        std::forward<F>(body)();
        return true;
    } catch (const std::exception& error) {
        HandleException(sender, error);
    } catch (...) {
        HandleUnknownException(sender);
    }
    return false;
}
