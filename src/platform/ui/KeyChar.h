#pragma once

#include <QChar>

class QKeyEvent;

// The character a key press types, as the old platform's key-press events deliver it: Backspace 8,
// Enter 13, Escape 27, Ctrl+letter its control character (Ctrl+C 3, Ctrl+V 22, Ctrl+X 24), otherwise the
// first printable character of the event's text. A null QChar for keys that type nothing, a menu chord
// among them.
QChar TypedChar(const QKeyEvent& event);

// Alt held with a key that would type a character: the menu's key (a mnemonic), which never types, as the
// old platform delivered it as no character at all. Ctrl+Alt is AltGr on Windows and does type.
bool IsMenuChord(const QKeyEvent& event);
