#pragma once

#include <QColor>
#include <QFont>

class QPainter;

// What a grid's cell drawing paints with: the cell's background (BrushColor), its text colour and font,
// and the painter of the paint in progress. The grid prepares it for every cell before the drawing event;
// the event may change it and then call the grid's default drawing.
struct TGridCanvas {
    QColor BrushColor;
    QColor FontColor;
    QFont Font;
    QPainter* Painter = nullptr;
};
