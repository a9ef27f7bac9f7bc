#include "platform/sys/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

class DesktopShell final : public ShellSeam {
public:
    bool OpenDocument(const QString& filePath) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
    }

    bool StartProgram(const QString& program, const QStringList& arguments) override {
        return QProcess::startDetached(program, arguments);
    }

    QString ExecutablePath() override { return QCoreApplication::applicationFilePath(); }

    QString CurrentFolder() override { return QDir::currentPath(); }

    QString FindProgram(const QString& name) override { return QStandardPaths::findExecutable(name); }
};

std::unique_ptr<ShellSeam>& installed() {
    static std::unique_ptr<ShellSeam> seam = MakeDesktopShell();
    return seam;
}

} // namespace

std::unique_ptr<ShellSeam> MakeDesktopShell() {
    return std::make_unique<DesktopShell>();
}

ShellSeam& Shell() {
    return *installed();
}

std::unique_ptr<ShellSeam> SetShellSeam(std::unique_ptr<ShellSeam> seam) {
    // Ownership passes to the caller: references obtained earlier from Shell() stay valid only
    // while the returned pointer is kept.
    std::unique_ptr<ShellSeam> previous = std::move(installed());
    // Refills the slot that the move above emptied.
    installed() = seam ? std::move(seam) : MakeDesktopShell();
    return previous;
}
