#include "DataControl.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QWidget>

bool IsWindowSwitch(const QFocusEvent& event) {
    return event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason;
}

void LineEditFocusOut(QFocusEvent* event, const std::function<void(QFocusEvent*)>& handler) {
    if (event->reason() == Qt::MenuBarFocusReason) {
        QFocusEvent asMenu(event->type(), Qt::PopupFocusReason);
        handler(&asMenu);
    } else {
        handler(event);
    }
}

bool IsCommittedText(const QInputMethodEvent& event) {
    return !event.commitString().isEmpty() && event.preeditString().isEmpty() &&
           event.replacementLength() == 0;
}

QColor RoleColor(const QWidget& widget, QPalette::ColorRole role) {
    return widget.palette().color(role);
}

void SetRoleColor(QWidget& widget, QPalette::ColorRole role, const QColor& color) {
    QPalette p = widget.palette();
    p.setColor(role, color);
    widget.setPalette(p);
}
