#pragma once

#include <QChar>

class QKeyEvent;

// The control characters of the keys that type no printable character, as TypedChar delivers them and
// key-press handlers may put in their place.
inline constexpr char16_t kCopyChar = 3;      // Ctrl+C
inline constexpr char16_t kBackspaceChar = 8; // Backspace
inline constexpr char16_t kTabChar = 9;       // Ctrl+I, the Tab character
inline constexpr char16_t kEnterChar = 13;    // Enter
inline constexpr char16_t kPasteChar = 22;    // Ctrl+V
inline constexpr char16_t kCutChar = 24;      // Ctrl+X
inline constexpr char16_t kUndoChar = 26;     // Ctrl+Z
inline constexpr char16_t kEscapeChar = 27;   // Escape

// The character a key press types, as the old platform's key-press events deliver it: Backspace 8,
// Enter 13, Escape 27, Ctrl+letter its control character (Ctrl+C 3, Ctrl+V 22, Ctrl+X 24), otherwise the
// first printable character of the event's text. A null QChar for keys that type nothing, a menu chord
// among them.
QChar TypedChar(const QKeyEvent& event);

// Alt held with a key that would type a character: the menu's key (a mnemonic), which never types, as the
// old platform delivered it as no character at all. Ctrl+Alt is AltGr on Windows and does type.
bool IsMenuChord(const QKeyEvent& event);
