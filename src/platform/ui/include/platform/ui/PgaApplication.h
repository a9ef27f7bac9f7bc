#pragma once

#include <QApplication>

// The application object the module creates when its host has none. Whatever escapes an event handler
// without passing through Guarded() is caught here and routed to the application's error handler, so it
// never unwinds through Qt's event loop.
class TPgaApplication : public QApplication {
    Q_OBJECT

public:
    TPgaApplication(int& argc, char** argv);
    ~TPgaApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
};
