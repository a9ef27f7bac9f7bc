#include "platform/ui/PgaApplication.h"

#include "platform/ui/Application.h"

TPgaApplication::TPgaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TPgaApplication::~TPgaApplication() = default;

bool TPgaApplication::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    Guarded(receiver, [&] { result = QApplication::notify(receiver, event); });
    return result;
}
