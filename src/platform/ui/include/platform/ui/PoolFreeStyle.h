// Bars painted without the raster engine's thread pool: Qt's raster engine hands a fill or line of about 96
// spans or more to its thread pool and waits for it, and waking the pool costs more than the bar's fills.
// Both keep the application's style and its pixels; a bar where that style cannot be made a second time by
// its name (a host's own proxy style, an application style sheet) is painted as before.
#pragma once

class QProgressBar;
class QScrollBar;

// From now on a vertical scroll bar, as tall as the grid's, is painted band by band through small images. A
// horizontal bar, and a bar at a pixel ratio that no band height of whole device rows fits, are painted as
// before.
void PaintInBands(QScrollBar& bar);

// From now on a progress bar is painted from pictures the style drew of it, over a copy of the pixels under
// it and at the same place, with the bar's rectangle for its clip; they are kept while the application's
// style lives, one per look (size, value, colours, font, place, what lies under it). On the window, through
// the window's own clip, the style's translucent lines along the bar go to the pool. A busy bar (no range), whose look moves, an upright one, and a bar
// drawn at another pixel ratio than 1 are painted as before.
void PaintFromPictures(QProgressBar& bar);
