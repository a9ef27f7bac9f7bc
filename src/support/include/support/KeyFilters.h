#pragma once

#include <QChar>

class TDBGrid;

// Filters for one typed character, called from key-press handlers before the control sees the character.
// A rejected key is set to QChar(0), which the controls treat as no key at all.

// Keeps backspace, "%", "'", "-" and the digits; everything else (letters, "+", ",", ".", space, other
// control characters, anything from 0x80 up) is rejected.
void FilterNumberKey(QChar& key);

// As FilterNumberKey, and also keeps "," and ".".
void FilterDecimalKey(QChar& key);

// Whether a text can be an amount on its way to being typed: an optional "-", digits, and at most one
// decimal separator of the format settings followed by at most two digits ("", "-", "12," included).
bool IsAmountBeingTyped(const QString& text);

// The amount column of the payments grid: a character is kept when the cell's text with it typed is still an
// amount being typed (IsAmountBeingTyped); any other printable character is refused with a beep. Control
// characters go as in FilterNumberKey: backspace is kept, the others are refused without a sound.
void FilterAmountKey(const TDBGrid& grid, QChar& key);

// Capitalises a character typed at the start of the grid's cell editor: when the editor exists and its
// selection starts (or its caret stands) at position 0, the key becomes its upper-case form under the
// user's locale ("a" to "A", "é" to "É"). Characters without a one-character upper-case form are left as
// they are, as is every key while the grid has no editor yet.
void UpperCaseFirstKey(const TDBGrid& grid, QChar& key);
