#pragma once

#include <QString>

// What became of a request to open a file or start a program. None of these shows a message; the window
// tells the user in its status bar.
enum class TLaunchOutcome {
    Started,  // handed to the desktop, which accepted it
    NotFound, // the file or program is not there
    Refused,  // it is there, but the desktop could not open or start it
    Failed,   // an error was raised on the way (StartCalculator has shown "Fout bij uitvoeren")
    Ignored,  // nothing was asked for (a calculator kind that is neither of the two)
};

// Opens the suite's help file "Vaq.chm" beside the running program's executable with the desktop's
// handler. A missing file is passed over without a message; the outcome tells what became of it.
TLaunchOutcome OpenHelpFile();

// Starts a calculator. kind "Calculator" (compared exactly, letter case included) starts the system's
// calculator: on Windows "Calc.exe" in the Windows folder and in its System32 folder, elsewhere the first of
// gnome-calculator, kcalc, galculator, mate-calc, qalculate-gtk and xcalc found on the search path. On
// Windows an open scientific calculator window is then made topmost. kind "EuroCalc" opens the suite's
// euro calculator "Calculator.exe" in the current folder with the desktop's handler. Programs and files
// that are not there are passed over without a message; an error raised on the way shows the error box
// "Fout bij uitvoeren". Nothing of kind reaches a command line. The outcome is the calculator's that was
// asked for.
TLaunchOutcome StartCalculator(const QString& kind);

// The Windows folder, without a trailing separator unless it is a drive's root. Empty when Windows cannot
// give it within 198 characters, and on every other system, which has no Windows folder.
QString GetWindowsFolder();
