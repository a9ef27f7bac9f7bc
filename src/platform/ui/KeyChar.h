#pragma once

#include "platform/sys/ControlChars.h"

#include <QChar>

class QKeyEvent;

// The control characters that the platform's own controls handle besides ControlChar::Backspace, in the
// same namespace: the codes TypedChar delivers and key-press handlers may put in their place.
namespace ControlChar {

inline constexpr char16_t Copy = 3;    // Ctrl+C
inline constexpr char16_t Tab = 9;     // Ctrl+I, the Tab character
inline constexpr char16_t Enter = 13;  // Enter
inline constexpr char16_t Paste = 22;  // Ctrl+V
inline constexpr char16_t Cut = 24;    // Ctrl+X
inline constexpr char16_t Undo = 26;   // Ctrl+Z
inline constexpr char16_t Escape = 27; // Escape

} // namespace ControlChar

// The character a key press types, as the old platform's key-press events deliver it: Backspace 8,
// Enter 13, Escape 27, Ctrl+letter its control character (Ctrl+C 3, Ctrl+V 22, Ctrl+X 24), otherwise the
// first printable character of the event's text. A null QChar for keys that type nothing, a menu chord
// among them.
QChar TypedChar(const QKeyEvent& event);

// Alt held with a key that would type a character: the menu's key (a mnemonic), which never types, as the
// old platform delivered it as no character at all. Ctrl+Alt is AltGr on Windows and does type.
bool IsMenuChord(const QKeyEvent& event);
