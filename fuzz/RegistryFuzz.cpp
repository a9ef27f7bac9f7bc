// The settings file of the window, as any bytes: reading its integers gives a value or the registry's
// error, nothing else.
#include "platform/sys/Exception.h"
#include "platform/sys/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

const QString& configDir() {
    static int argc = 1;
    static char name[] = "registry_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static const QString path = [] {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("Vaq"));
        return dir.path();
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QFile file(configDir() + QStringLiteral("/Vaq/D2009.ini"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::abort();
    }
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    TRegistry registry;
    if (!registry.OpenKey(QStringLiteral("\\Software\\Vaq\\D2009\\WindowInfo"), TRegistry::Access::Read)) {
        return 0;
    }
    for (const char* name : {"Left", "Top", "Width", "Height", "TabHeight", "FontSize"}) {
        const QString value = QString::fromLatin1(name);
        if (!registry.ValueExists(value)) {
            continue;
        }
        try {
            (void)registry.ReadInteger(value);
        } catch (const ERegistryException&) {
            // a value that is no 32-bit integer is refused with the registry's own error
        }
    }
    return 0;
}
