#include "ModalScript.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kPollMs = 10;

} // namespace

ModalScript::ModalScript(QObject* parent) : QObject(parent) {}

ModalScript::~ModalScript() = default;

void ModalScript::Then(const QString& what, Condition condition, Action action, bool expectsMessageBox) {
    m_steps.push_back({what, std::move(condition), std::move(action), expectsMessageBox});
}

void ModalScript::Start() {
    m_running = true;
    m_deadline = QDeadlineTimer(m_timeoutMs);
    QTimer::singleShot(0, this, &ModalScript::poll);
}

void ModalScript::Fail(const QString& message) {
    m_failures << message;
}

QWidget* ModalScript::ModuleWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->objectName() == QLatin1String("Frm_Hoofd") && modal->isVisible()) {
        return modal;
    }
    return nullptr;
}

QWidget* ModalScript::ActiveMessageBox() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

void ModalScript::poll() {
    if (!m_running) {
        return;
    }
    // Scheduled before the action runs: an action whose event opens another modal loop blocks until
    // that loop ends, and the next poll has to run inside it. A fresh timer each time, since Qt does not
    // fire a timer again while its own handler is still running.
    QTimer::singleShot(kPollMs, this, &ModalScript::poll);

    if (m_rescuing) {
        rescue();
        return;
    }
    if (m_steps.empty()) {
        // The last step has run; the call's window must now go away on its own.
        if (QApplication::activeModalWidget() == nullptr) {
            m_running = false;
        } else if (m_deadline.hasExpired()) {
            Fail(QStringLiteral("a modal window stayed open after the last step: %1")
                     .arg(QApplication::activeModalWidget()->objectName()));
            m_rescuing = true;
        }
        return;
    }
    Step& step = m_steps.front();
    if (auto* box = qobject_cast<QMessageBox*>(ActiveMessageBox());
        box != nullptr && !step.expectsMessageBox) {
        Fail(QStringLiteral("unexpected message box before \"%1\": %2").arg(step.what, box->text()));
        m_rescuing = true;
        return;
    }
    if (step.condition()) {
        Step current = std::move(step);
        m_steps.pop_front();
        m_deadline = QDeadlineTimer(m_timeoutMs);
        current.action();
        return;
    }
    if (m_deadline.hasExpired()) {
        Fail(QStringLiteral("step not reached in time: %1").arg(step.what));
        m_rescuing = true;
    }
}

void ModalScript::rescue() {
    m_steps.clear();
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        m_running = false;
        return;
    }
    // Ending the dialog's loop directly; no close handler of the window is trusted here.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->done(QDialog::Rejected);
    } else {
        modal->hide();
    }
}
