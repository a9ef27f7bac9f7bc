#pragma once

#include "pga_alimentatie.h"

#include <QtGlobal>
#include <list>
#include <memory>

class QApplication;
class QTranslator;
class TDataModule1;
class TFrm_Hoofd;

// The loaded module: one object, built when the library is loaded and destroyed when it is unloaded. It
// owns the data module, the window of every call still running and, where the host had none, the
// application object.
class TPgaModule {
public:
    TPgaModule();
    ~TPgaModule();
    TPgaModule(const TPgaModule&) = delete;
    TPgaModule& operator=(const TPgaModule&) = delete;

    // One call of the entry point: shows the window for the taxpayer modally and returns the declarant
    // code once it has closed. Failures are reported here; nothing escapes to the host.
    qint32 Call(qint32 belplichtigeId, quintptr hostWindow, const TPgaPlacement& placement) noexcept;

private:
    // Makes sure a QApplication exists, creating the module's own when the host has no application object.
    // False when the host runs a non-widget application object, in which no window can be shown.
    bool ensureApplication();
    // Creates, shows and destroys the call's window; sets contextStored once the call context is written.
    void runWindow(qint32 belplichtigeId, quintptr hostWindow, const TPgaPlacement& placement,
                   bool& contextStored);
    static void reportFailure(const std::exception* error) noexcept;

    std::unique_ptr<TDataModule1> m_dataModule;
    std::list<std::unique_ptr<TFrm_Hoofd>> m_windows; // one per call in progress
    // QApplication keeps references to its argc and argv for its whole life.
    int m_argc = 1;
    char m_programName[16] = "pga_alimentatie";
    char* m_argv[2] = {m_programName, nullptr};
    std::unique_ptr<QApplication> m_application; // only when the module had to create it
    std::unique_ptr<QTranslator> m_qtTexts;      // Qt's own texts in Dutch, on that application
};

// The module object of the loaded library.
TPgaModule& LoadedModule();
