// Load, unload and the course of one call: where the host's process meets the module.
#include "PgaModule.h"

#include "data/CallContext.h"
#include "data/DataModule.h"
#include "platform/db/Session.h"
#include "platform/sys/HostWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/PgaApplication.h"
#include "support/QtTexts.h"
#include "ui/Hoofd.h"
#include "ui/WindowFonts.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTranslator>
#include <QtDebug>
#include <exception>
#include <iterator>

// The window's resources live in a static library; referring to them here links them in. Both must be
// called from the global namespace.
static void initWindowResources() {
    Q_INIT_RESOURCE(resources);
}

static void cleanupWindowResources() {
    Q_CLEANUP_RESOURCE(resources);
}

namespace {

// What every call hands back: the entries belong to the taxpayer.
constexpr qint32 kTaxpayerDeclarant = 1;

bool haveWidgetApplication() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

TPgaModule::TPgaModule() {
    // This object is built before the library's other static objects (its file comes first in the link)
    // and destroyed after them, so neither the data module's construction nor the teardown may rely on
    // another file's namespace-scope objects. The function-local statics the teardown uses are created
    // here, before this object is complete, and so outlive it.
    TSession::Instance();
    HasErrorHandler();
    initWindowResources();
    m_dataModule = std::make_unique<TDataModule1>();
    DataModule1 = m_dataModule.get();
}

TPgaModule::~TPgaModule() {
    // Windows first (they refer to the data module), then the data module and its connection, and the
    // application object last, since everything above lives in it.
    m_windows.clear();
    m_dataModule.reset();
    DataModule1 = nullptr;
    // Safe at process exit too, after the host's application object is gone: the session closed its
    // connections with it, and keeps alive what closing touches.
    TSession::Instance().CloseDatabases();
    cleanupWindowResources();
    m_qtTexts.reset();
    m_application.reset();
}

qint32 TPgaModule::Call(qint32 belplichtigeId, quintptr hostWindow, const TPgaPlacement& placement) noexcept {
    bool contextStored = false;
    bool failed = true;
    try {
        runWindow(belplichtigeId, hostWindow, placement, contextStored);
        failed = false;
    } catch (const std::exception& error) {
        reportFailure(&error);
    } catch (...) {
        reportFailure(nullptr);
    }
    if (!contextStored) {
        return kTaxpayerDeclarant;
    }
    if (failed) {
        // A call that failed while its window was up must not leave the host hidden.
        try {
            RestoreHostWindow(CallContext.HostWindow);
        } catch (...) {
        }
    }
    return CallContext.DeclarantCode;
}

void TPgaModule::runWindow(qint32 belplichtigeId, quintptr hostWindow, const TPgaPlacement& placement,
                           bool& contextStored) {
    if (!ensureApplication()) {
        return;
    }
    RegisterFontSubstitutions();

    m_windows.push_back(std::make_unique<TFrm_Hoofd>());
    const auto window = std::prev(m_windows.end());
    // The window goes when its call returns, whichever way; its error handler goes with it.
    const auto destroyWindow = qScopeGuard([&] { m_windows.erase(window); });

    CallContext.BelplichtigeId = belplichtigeId;
    CallContext.DeclarantCode = kTaxpayerDeclarant;
    CallContext.HostWindow = hostWindow;
    CallContext.HostLeft = placement.Left;
    CallContext.HostTop = placement.Top;
    contextStored = true;

    (*window)->ShowModal();
}

bool TPgaModule::ensureApplication() {
    if (QCoreApplication::instance() == nullptr) {
        m_application = std::make_unique<TPgaApplication>(m_argc, m_argv);
        // The application is the module's: Qt's own dialogs (printing, files) speak Dutch as the window does.
        m_qtTexts = InstallDutchQtTexts(*m_application);
        return true;
    }
    if (haveWidgetApplication()) {
        return true;
    }
    // A second application object would replace the host's; without a widget application no window
    // (and no message box) can exist.
    qWarning("GetPga_Alimentatie: the host's application object is not a QApplication; the window "
             "\"Alimentatie enz.\" cannot be shown");
    return false;
}

void TPgaModule::reportFailure(const std::exception* error) noexcept {
    // The call's window and its error handler are gone by now, so this shows the standard error box.
    if (haveWidgetApplication()) {
        if (error != nullptr) {
            HandleException(nullptr, *error);
        } else {
            HandleUnknownException(nullptr);
        }
        return;
    }
    qWarning("GetPga_Alimentatie: %s", error != nullptr ? error->what() : "unknown error");
}

namespace {

TPgaModule loadedModule;

} // namespace

TPgaModule& LoadedModule() {
    return loadedModule;
}
