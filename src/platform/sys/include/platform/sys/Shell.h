#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// What the module asks of the desktop and the operating system: open a document, start a program, know
// where the running program and the current folder are, find a program on the search path. Everything
// goes through one installed seam, so tests can record launches instead of making them.
class ShellSeam {
public:
    virtual ~ShellSeam() = default;

    // Opens a file with the desktop's handler for its type. Returns whether the desktop accepted it.
    virtual bool OpenDocument(const QString& filePath) = 0;
    // Starts a program directly, with no shell in between, and does not wait for it. The arguments reach
    // the program as they are. Returns whether it started.
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
    // Full file name of the running program's executable (the host's, not this module's).
    virtual QString ExecutablePath() = 0;
    // The process's current working folder.
    virtual QString CurrentFolder() = 0;
    // Full file name of an executable found on the search path, empty when there is none.
    virtual QString FindProgram(const QString& name) = 0;
};

// The real desktop: QDesktopServices, QProcess::startDetached, QCoreApplication, QDir, QStandardPaths.
std::unique_ptr<ShellSeam> MakeDesktopShell();

// The installed seam (the real desktop until a test installs another).
ShellSeam& Shell();

// Installs a seam; nullptr restores the real desktop. Returns the previous one.
std::unique_ptr<ShellSeam> SetShellSeam(std::unique_ptr<ShellSeam> seam);
