#pragma once

#include <QDialog>
#include <QMenuBar>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <optional>

// What happens to a form when it closes.
enum class TCloseAction {
    None,     // the close is refused; the form stays
    Hide,     // the form is hidden (the default); a modal loop ends
    Free,     // hidden and destroyed later
    Minimize, // minimised instead of closed
};

// The window's system commands that reach OnSystemCommand.
//
// Close: the close box, Alt+F4 and the close item of the window menu. On every platform these arrive as a
//   close event not started by Close(); Alt+F4 is also taken here when the window manager leaves it to us.
// Move: the user moved the form (a drag of the title bar, keyboard moves). Qt only reports a move once it
//   happened, so stopping it puts the form back where it was. A move by the window system counts as the
//   user's only when the user's input has reached the form since it was shown or the program last placed
//   it: the placement when the form is mapped, and the window system's answer to the program's own moves,
//   are no commands.
// KeyMenu: keyboard access to the menu bar: F10, or Alt pressed and released alone.
// ContextHelp: the context-help button (Windows only: X11 and Wayland window managers draw no such button)
//   or any other entry into What's This mode.
// Opening the window menu itself (Alt+Space, a click on the window icon) is handled by the window manager
// without telling the application, so no command reaches the form for it off Windows either.
enum class TSystemCommand { Close, Move, KeyMenu, ContextHelp };

// The border the user sees: Single keeps the user from resizing (the program still can).
enum class TFormBorderStyle { Sizeable, Single };

// The form base of the platform stand-in, a dialog with:
// - a client area below an optional menu bar, in which the controls live (Client());
// - key preview: every key press meant for a control of the form reaches OnKeyDown first;
// - queued focus moves through the tab order (SelectNext);
// - modal show whose close hides the form (ShowModal, Close, OnClose);
// - one hook for the window's system commands (OnSystemCommand) and one for moves (OnMove);
// - creation, show, activation and resize events as single handlers.
// Every handler runs through the application's error guard.
class TForm : public QDialog {
    Q_OBJECT

public:
    using KeyHandler = std::function<void(TForm& form, int& key, Qt::KeyboardModifiers modifiers)>;
    using Notify = std::function<void(TForm& form)>;
    using CloseHandler = std::function<void(TForm& form, TCloseAction& action)>;
    using SystemCommandHandler = std::function<void(TForm& form, TSystemCommand command, bool& allow)>;

    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // The area below the menu bar that holds the form's controls; positions of controls are relative to it.
    QWidget* Client() const { return m_client; }
    // Puts a menu bar across the top of the form; the form takes ownership. nullptr removes it.
    void SetMenuBar(QMenuBar* bar);
    // A new, empty menu bar for SetMenuBar. It may be one that an earlier form gave back when it went:
    // emptied and restored to what a new bar is. (Qt loads the icon of a bar's extension button from its
    // resources for every new bar, which takes longer than the rest of a small menu.)
    static QMenuBar* MakeMenuBar();
    QMenuBar* MenuBar() const { return m_menuBar; }

    // Outer geometry, frame included where the window system tells it. A width or height set before the
    // window system has told the frame is kept as the outer size once it does.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);

    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool on) { m_keyPreview = on; }

    // The control that has (or, while the form is inactive, last had) the input focus; nullptr for none.
    QWidget* ActiveControl() const;
    // Posts a request to move the focus from the active control to the next (or previous) visible,
    // enabled tab stop in the tab order, wrapping around; it runs after the current event is done.
    void SelectNext(bool forward);

    // To be called once the controls exist (at the end of the subclass's constructor): fires OnCreate.
    void Created();
    // Shows the form modally; returns when it is hidden. Returns the dialog's result code.
    int ShowModal();
    // Closes the form as its own code does: OnClose decides, no system command is involved.
    void Close();
    // Runs a system command as the window system would: the hook first, then the command unless the hook
    // stopped it. Returns whether the command was carried out.
    bool SystemCommand(TSystemCommand command);

    KeyHandler OnKeyDown;
    Notify OnCreate;
    Notify OnShow;
    Notify OnActivate;
    Notify OnDeactivate;
    Notify OnResize;
    // After every move of the form, whatever moved it; Left()/Top() already hold the new position.
    Notify OnMove;
    CloseHandler OnClose;
    SystemCommandHandler OnSystemCommand;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool previewKey(QWidget* receiver, QKeyEvent* event);
    bool runSystemCommandHook(TSystemCommand command);
    void performSystemCommand(TSystemCommand command);
    void selectNextNow(bool forward);
    void openMenuBar();
    void layoutClient();
    void applyOuterSize(int width, int height);
    void keepOuterSize();
    QSize frameExtra() const;

    QWidget* m_client = nullptr;
    QPointer<QMenuBar> m_menuBar;
    TFormBorderStyle m_borderStyle = TFormBorderStyle::Sizeable;
    bool m_keyPreview = false;
    bool m_closingByProgram = false;
    bool m_altAlone = false;
    bool m_restoringPosition = false;
    bool m_enteringHelp = false;
    QPoint m_lastPosition;
    class InputWatch;
    InputWatch* m_inputWatch = nullptr; // owned by the form
    // The outer size the program set, and the frame it was applied with: when the window system tells a
    // different frame, the inside is sized anew so that the outside stays.
    std::optional<int> m_outerWidth;
    std::optional<int> m_outerHeight;
    QSize m_appliedFrame;
    // The key event last previewed and where it was delivered, to recognise its propagation to parents.
    const QEvent* m_previewedEvent = nullptr;
    QPointer<QWidget> m_previewedReceiver;
    int m_previewedKey = 0;
    quint64 m_previewedTimestamp = 0;
};
