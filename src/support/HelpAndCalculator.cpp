#include "support/HelpAndCalculator.h"

#include "platform/sys/Shell.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

// Opens a file with the desktop's handler when it is there; the desktop is not asked about a missing
// file, so it cannot report one either.
TLaunchOutcome openIfPresent(const QString& filePath) {
    if (!QFileInfo(filePath).isFile()) {
        return TLaunchOutcome::NotFound;
    }
    return Shell().OpenDocument(filePath) ? TLaunchOutcome::Started : TLaunchOutcome::Refused;
}

TLaunchOutcome startSystemCalculator() {
#ifdef Q_OS_WIN
    const QString windows = GetWindowsFolder();
    if (windows.isEmpty()) {
        return TLaunchOutcome::NotFound;
    }
    // Both are started every time; which of them exists differs between Windows versions.
    const bool first = Shell().StartProgram(windows + QStringLiteral("\\Calc.exe"), {});
    const bool second = Shell().StartProgram(windows + QStringLiteral("\\System32\\Calc.exe"), {});
    return first || second ? TLaunchOutcome::Started : TLaunchOutcome::NotFound;
#else
    static const QStringList desktopCalculators{
        QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("galculator"),
        QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc"),
    };
    for (const QString& name : desktopCalculators) {
        const QString program = Shell().FindProgram(name);
        if (!program.isEmpty()) {
            return Shell().StartProgram(program, {}) ? TLaunchOutcome::Started : TLaunchOutcome::Refused;
        }
    }
    return TLaunchOutcome::NotFound;
#endif
}

void raiseScientificCalculator() {
#ifdef Q_OS_WIN
    if (const HWND calculator = FindWindowW(L"SciCalc", nullptr)) {
        SetWindowPos(calculator, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    }
#endif
}

} // namespace

TLaunchOutcome OpenHelpFile() {
    const QString folder = QFileInfo(Shell().ExecutablePath()).absolutePath();
    return openIfPresent(QDir(folder).filePath(QStringLiteral("Vaq.chm")));
}

TLaunchOutcome StartCalculator(const QString& kind) {
    TLaunchOutcome outcome = TLaunchOutcome::Ignored;
    try {
        if (kind == QLatin1String("Calculator")) {
            outcome = startSystemCalculator();
        }
        raiseScientificCalculator();
        if (kind == QLatin1String("EuroCalc")) {
            outcome = openIfPresent(QDir(Shell().CurrentFolder()).filePath(QStringLiteral("Calculator.exe")));
        }
    } catch (...) {
        ShowMessageBox(TMsgKind::Error, QStringLiteral("Fout bij uitvoeren"));
        return TLaunchOutcome::Failed;
    }
    return outcome;
}

QString GetWindowsFolder() {
#ifdef Q_OS_WIN
    constexpr UINT bufferSize = 199;
    wchar_t buffer[bufferSize];
    const UINT length = GetWindowsDirectoryW(buffer, bufferSize);
    // 0 is a failure; a length of the buffer size or more is the size Windows would have needed.
    if (length == 0 || length >= bufferSize) {
        return QString();
    }
    return QString::fromWCharArray(buffer, int(length));
#else
    return QString();
#endif
}
