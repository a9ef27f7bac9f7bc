#pragma once

#include "pga_alimentatie.h"

#include <QLibrary>
#include <QRect>
#include <QWidget>

// The built module as a host holds it: the library loaded once, and its one export called for a taxpayer
// with the host window's handle and place. The benches that call the module include this.
class LoadedModule {
public:
    explicit LoadedModule(const QString& path) : m_library(path) {
        if (m_library.load()) {
            m_entry = reinterpret_cast<TGetPga_Alimentatie>(m_library.resolve("GetPga_Alimentatie"));
        }
    }
    ~LoadedModule() {
        m_entry = nullptr;
        m_library.unload();
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool Usable() const { return m_entry != nullptr; }
    QString Error() const { return m_library.errorString(); }

    // One call over the host window; returns the declarant code the module reports back.
    qint32 Call(int taxpayer, const QWidget& host) {
        const QRect frame = host.frameGeometry();
        qint32 declarant = 0;
        m_entry(0, taxpayer, TPgaWindowHandle(host.winId()),
                TPgaPlacement{frame.left(), frame.top(), frame.width(), frame.height()}, &declarant);
        return declarant;
    }

private:
    QLibrary m_library;
    TGetPga_Alimentatie m_entry = nullptr;
};
