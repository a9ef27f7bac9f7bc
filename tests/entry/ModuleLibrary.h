#pragma once

#include "pga_alimentatie.h"

#include <QLibrary>
#include <QString>

// The built module, loaded the way a host loads it: by path with QLibrary, the entry point looked up by
// name. Unloading takes the module out of the process, as long as nothing else holds it.
class ModuleLibrary {
public:
    explicit ModuleLibrary(const QString& path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // Loads the library and resolves GetPga_Alimentatie; false with ErrorString() set when either fails.
    bool Load();
    bool Unload();
    QString ErrorString() const { return m_error; }
    QString Path() const { return m_library.fileName(); }

    // Calls the entry point; returns what it wrote through Declarant (which starts at `declarantBefore`).
    qint32 Call(qint32 belplichtigeId, quintptr hostWindow, TPgaPlacement placement, qint32 reserved = 0,
                qint32 declarantBefore = -7);

    // Whether a file is mapped into this process (Linux: /proc/self/maps).
    static bool IsMapped(const QString& path);

private:
    QLibrary m_library;
    TGetPga_Alimentatie m_entry = nullptr;
    QString m_error;
};
