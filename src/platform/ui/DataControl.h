// What the data-aware controls (the edit field, the grid and its cell editor) share in how they treat
// focus, input methods and their colours.
#pragma once

#include <QColor>
#include <QPalette>
#include <functional>

class QFocusEvent;
class QInputMethodEvent;
class QWidget;

// Focus that leaves or arrives because another window took or gave back the activation: no exit or entry
// of the control, which keeps the focus within its window.
bool IsWindowSwitch(const QFocusEvent& event);

// Hands a focus-out to a line edit's own handler. A visit of the keyboard to the menu bar goes as a
// popup's, which keeps the selection as a menu that opens does: the user comes back to the text as they
// left it.
void LineEditFocusOut(QFocusEvent* event, const std::function<void(QFocusEvent*)>& handler);

// Text an input method finished, with no work in progress: typed as pasted text is.
bool IsCommittedText(const QInputMethodEvent& event);

// The colour a control's palette holds for a role (Base for the background, Text for the text).
QColor RoleColor(const QWidget& widget, QPalette::ColorRole role);
void SetRoleColor(QWidget& widget, QPalette::ColorRole role, const QColor& color);
