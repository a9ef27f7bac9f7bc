// The aliases file, as any bytes: looking an alias up gives its settings or nothing, never a crash, and a
// path it gives is a clean one.
#include "platform/db/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

const QString& aliasesFile() {
    static int argc = 1;
    static char name[] = "aliases_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("Aliases.ini"));
        qputenv("VAQ_ALIASES", file.toLocal8Bit());
        return file;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QFile file(aliasesFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::abort();
    }
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    for (const QString& alias : {QStringLiteral("VAQ09"), QStringLiteral("vaq09"), QString()}) {
        const std::optional<TAliasInfo> info = Session().FindAlias(alias);
        if (info && !info->Path.isEmpty() && info->Path != QDir::cleanPath(info->Path)) {
            std::abort();
        }
    }
    return 0;
}
