// A host without any Qt application object: loads the module with dlopen, calls it once for the taxpayer
// given on the command line, closes the module's window with F12 as soon as it has the focus, unloads the
// module and tells on standard output what it saw at each stage.
//
// Usage: entry_bare_host <path of libpga_alimentatie.so> <taxpayer ID>
#include "CloseWithF12.h"
#include "pga_alimentatie.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

QString applicationKind() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return QStringLiteral("none");
    }
    return qobject_cast<QApplication*>(application) != nullptr ? QStringLiteral("QApplication")
                                                               : QStringLiteral("not a QApplication");
}

QString kindDuringCall = QStringLiteral("never created");
// Runs inside the application object's construction, that is inside the module's call.
void applicationCreated() {
    QTimer::singleShot(0, [] {
        kindDuringCall = applicationKind();
        CloseModuleWindowWithF12();
    });
}

bool mapped(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
}

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(applicationCreated)

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <module> <taxpayer ID>\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<TGetPga_Alimentatie>(dlsym(module, "GetPga_Alimentatie"));
    if (entry == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    say(QStringLiteral("application before the call: ") + applicationKind());
    int32_t declarant = -7;
    entry(0, int32_t(std::atoi(argv[2])), 0, TPgaPlacement{10, 10, 640, 480}, &declarant);
    say(QStringLiteral("application during the call: ") + kindDuringCall);
    if (ClosedWithF12()) {
        say(QStringLiteral("window closed with F12"));
    }
    say(QStringLiteral("declarant: %1").arg(declarant));
    say(QStringLiteral("application after the call: ") + applicationKind());
    dlclose(module);
    say(QStringLiteral("application after unload: ") + applicationKind());
    say(QStringLiteral("module mapped after unload: ") +
        (mapped(argv[1]) ? QStringLiteral("yes") : QStringLiteral("no")));
    return 0;
}
