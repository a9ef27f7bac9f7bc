#include "ModuleLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ModuleLibrary::ModuleLibrary(const QString& path) : m_library(path) {}

ModuleLibrary::~ModuleLibrary() {
    // QLibrary's own destructor leaves the library loaded.
    Unload();
}

bool ModuleLibrary::Load() {
    m_entry = nullptr;
    if (!m_library.load()) {
        m_error = m_library.errorString();
        return false;
    }
    m_entry = reinterpret_cast<TGetPga_Alimentatie>(m_library.resolve("GetPga_Alimentatie"));
    if (m_entry == nullptr) {
        m_error = m_library.errorString();
        return false;
    }
    return true;
}

bool ModuleLibrary::Unload() {
    m_entry = nullptr;
    // QLibrary::unload() returns false when nothing is loaded, so a repeated Unload() counts as
    // success here.
    return !m_library.isLoaded() || m_library.unload();
}

qint32 ModuleLibrary::Call(qint32 belplichtigeId, quintptr hostWindow, TPgaPlacement placement,
                           qint32 reserved, qint32 declarantBefore) {
    // Without an entry point the caller gets this value back unchanged, -7 by default.
    qint32 declarant = declarantBefore;
    if (m_entry != nullptr) {
        m_entry(reserved, belplichtigeId, hostWindow, placement, &declarant);
    }
    return declarant;
}

bool ModuleLibrary::IsMapped(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An empty path would match every line below.
    if (canonical.isEmpty() || !maps.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray wanted = QFile::encodeName(canonical);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.endsWith(wanted)) {
            return true;
        }
    }
    return false;
}
