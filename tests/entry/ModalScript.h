#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QWidget;

// Drives modal windows that a call opens and only closes again before it returns: the test queues steps
// before the call, and while the call's modal loops run, the script polls from fresh timers and runs each
// step once its condition holds. Steps run one after the other; an action must not wait for a modal loop
// it ends (that loop returns only after the action does).
//
// Failures are collected, never thrown: a step that is not reached in time, a message box no step asked
// for, a window left open after the last step. In each case the script closes the modal windows itself so
// that the call returns and the test can report what went wrong.
class ModalScript : public QObject {
    Q_OBJECT

public:
    using Condition = std::function<bool()>;
    using Action = std::function<void()>;

    explicit ModalScript(QObject* parent = nullptr);
    ~ModalScript() override;

    // When `condition` holds, `action` runs. `what` names the step in failure messages. A step whose
    // condition waits for a message box must say so: other message boxes are failures.
    void Then(const QString& what, Condition condition, Action action, bool expectsMessageBox = false);
    // Starts polling; call right before the call that opens the modal window.
    void Start();
    // Records a failure seen by an action.
    void Fail(const QString& message);

    QStringList Failures() const { return m_failures; }
    bool Finished() const { return m_steps.empty(); }

    // The module's window while it is the active modal window; nullptr otherwise.
    static QWidget* ModuleWindow();
    // The active modal window when it is a message box.
    static QWidget* ActiveMessageBox();

private:
    struct Step {
        QString what;
        Condition condition;
        Action action;
        bool expectsMessageBox = false;
    };

    void poll();
    void rescue();

    std::deque<Step> m_steps;
    QStringList m_failures;
    QDeadlineTimer m_deadline;
    bool m_running = false;
    bool m_rescuing = false;
    int m_timeoutMs = 20000;
};
