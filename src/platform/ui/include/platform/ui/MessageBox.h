#pragma once

#include <QString>
#include <memory>

// The kinds of modal box the module shows.
enum class TMsgKind {
    Error,        // error icon, one OK button
    Warning,      // warning icon, one OK button
    Information,  // information icon, one OK button
    Plain,        // no icon, one OK button
    Confirmation, // question, OK and Cancel
    Question,     // question, Yes (Ok) and No (Cancel); No is the default
};

enum class TMsgResult { Ok, Cancel };

// Every message box and beep of the module goes through this seam, so tests can record them and script
// the answers to confirmations.
class MessageBoxSeam {
public:
    virtual ~MessageBoxSeam() = default;
    virtual TMsgResult Show(TMsgKind kind, const QString& caption, const QString& text) = 0;
    virtual void Beep() = 0;
};

// Shows a box through the installed seam (by default real QMessageBox dialogs parented to the active
// window). An empty caption shows the application's name.
TMsgResult ShowMessageBox(TMsgKind kind, const QString& text, const QString& caption = QString());
void Beep();
// How many beeps Beep() gave since the module was loaded: lets a caller tell whether a step it ran beeped.
int BeepCount();

// Installs a seam; nullptr restores the real boxes. Returns the previous one.
std::unique_ptr<MessageBoxSeam> SetMessageBoxSeam(std::unique_ptr<MessageBoxSeam> seam);
