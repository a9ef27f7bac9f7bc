// A host with an application object of its own that never unloads the module: it calls the module once
// for the taxpayer given on the command line, closes the window with F12, destroys its application object
// and returns from main. The module is torn down at process exit, after Qt's own globals may be gone.
//
// Usage: entry_exiting_host <path of libpga_alimentatie.so> <taxpayer ID>
#include "CloseWithF12.h"
#include "pga_alimentatie.h"

#include <QApplication>
#include <QLibrary>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <cstdio>
#include <cstdlib>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <module> <taxpayer ID>\n", argv[0]);
        return 2;
    }
    {
        QApplication application(argc, argv);
        // Never unloaded: a QLibrary that goes out of scope leaves the library loaded.
        QLibrary module(QString::fromLocal8Bit(argv[1]));
        if (!module.load()) {
            std::fprintf(stderr, "%s\n", qPrintable(module.errorString()));
            return 1;
        }
        auto entry = reinterpret_cast<TGetPga_Alimentatie>(module.resolve("GetPga_Alimentatie"));
        if (entry == nullptr) {
            std::fprintf(stderr, "%s\n", qPrintable(module.errorString()));
            return 1;
        }
        int32_t declarant = -7;
        QTimer::singleShot(0, CloseModuleWindowWithF12);
        entry(0, int32_t(std::atoi(argv[2])), 0, TPgaPlacement{10, 10, 640, 480}, &declarant);
        if (ClosedWithF12()) {
            say("window closed with F12");
        }
        std::printf("declarant: %d\n", declarant);
        std::fflush(stdout);
    }
    say("application destroyed, module still loaded");
    return 0;
}
