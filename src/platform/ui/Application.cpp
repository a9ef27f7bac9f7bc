#include "platform/ui/Application.h"

#include "platform/sys/Exception.h"
#include "platform/ui/MessageBox.h"

#include <vector>

namespace {

struct Installation {
    TErrorHandlerToken token;
    TErrorHandler handler;
};

// Most recent last; the last one is in force.
std::vector<Installation>& installations() {
    static std::vector<Installation> list;
    return list;
}

TErrorHandlerToken nextToken() {
    static TErrorHandlerToken counter = 0;
    return ++counter;
}

} // namespace

TErrorHandlerToken InstallErrorHandler(TErrorHandler handler) {
    const TErrorHandlerToken token = nextToken();
    installations().push_back({token, std::move(handler)});
    return token;
}

TErrorHandlerToken InstallErrorHandler(QObject* owner, TErrorHandler handler) {
    const TErrorHandlerToken token = InstallErrorHandler(std::move(handler));
    if (owner != nullptr) {
        QObject::connect(owner, &QObject::destroyed, [token] { RemoveErrorHandler(token); });
    }
    return token;
}

void RemoveErrorHandler(TErrorHandlerToken token) {
    auto& list = installations();
    std::erase_if(list, [token](const Installation& i) { return i.token == token; });
}

bool HasErrorHandler() {
    return !installations().empty();
}

QString ErrorMessage(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Exception*>(&error)) {
        return e->Message();
    }
    return QString::fromUtf8(error.what());
}

QString StandardErrorText(const std::exception& error) {
    QString text = ErrorMessage(error);
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) {
        text += QLatin1Char('.');
    }
    return text;
}

void ShowStandardErrorBox(const std::exception& error) noexcept {
    try {
        ShowMessageBox(TMsgKind::Error, StandardErrorText(error));
    } catch (...) {
        // Nothing sensible is left to report to; the event loop must not see it.
    }
}

void HandleException(QObject* sender, const std::exception& error) noexcept {
    // The silent abort, and a failure the user has been told of already.
    if (dynamic_cast<const EAbort*>(&error) != nullptr) {
        return;
    }
    // The user has been told of this failure already.
    if (const auto* e = dynamic_cast<const Exception*>(&error); e != nullptr && e->Reported()) {
        return;
    }
    auto& list = installations();
    if (list.empty()) {
        ShowStandardErrorBox(error);
        return;
    }
    // A copy: the handler may install or remove handlers while it runs.
    const TErrorHandler handler = list.back().handler;
    try {
        handler(sender, error);
    } catch (const EAbort&) {
    } catch (const std::exception& inner) {
        ShowStandardErrorBox(inner);
    } catch (...) {
        ShowStandardErrorBox(Exception(QStringLiteral("Unknown error")));
    }
}

void HandleUnknownException(QObject* sender) noexcept {
    HandleException(sender, Exception(QStringLiteral("Unknown error")));
}
