#include "KeyChar.h"

#include <QKeyEvent>

QChar TypedChar(const QKeyEvent& event) {
    const int key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Backspace:
        return QChar(ControlChar::Backspace);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(ControlChar::Enter);
    case Qt::Key_Escape:
        return QChar(ControlChar::Escape);
    default:
        break;
    }
    if (IsMenuChord(event)) {
        return {};
    }
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            return QChar(char16_t(key - Qt::Key_A + 1));
        }
        return {};
    }
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        return text.at(0);
    }
    return {};
}

bool IsMenuChord(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const QString text = event.text();
    return (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && !text.isEmpty() &&
           text.at(0).isPrint();
}
