#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The window's six fonts. A..E are "MS Sans Serif", F is "Courier New"; window-text fonts have no colour
// of their own.
enum class WindowFont { A, B, C, D, E, F };

QFont MakeFont(WindowFont font);
// The font's colour; invalid for the ones in the window-text colour.
QColor FontColor(WindowFont font);
// Sets a control's font and, where the font has one, its text colour.
void ApplyFont(QWidget* control, WindowFont font);

// Maps the design faces to installed ones with the same metrics, once per process.
void RegisterFontSubstitutions();
