// Bars painted without the raster engine's thread pool: Qt's raster engine hands a fill or line of about 96
// spans or more to its thread pool and waits for it, and waking the pool costs more than the bar's fills.
// Both keep the application's style and its pixels; a bar where that style cannot be made a second time by
// its name (a host's own proxy style, an application style sheet) is painted as before.
#pragma once

class QProgressBar;
class QScrollBar;
class QTabBar;

// From now on a vertical scroll bar, as tall as the grid's, is painted band by band through small images. At
// pixel ratio 1 the bands are painted once into a picture of each look (size, range, position, the parts
// hovered or pressed, state, colours, place, what lies under it), kept as the pictures of progress bars and
// tabs are. A horizontal bar, and a bar at a pixel ratio that no band height of whole device rows fits, are
// painted as before.
void PaintInBands(QScrollBar& bar);

// From now on a progress bar, or the tabs of a tab bar, are painted from pictures the style drew of them,
// over a copy of the pixels under them and at the same place, with their own rectangle for the clip; the
// pictures are kept while the application's style lives, one per look (size, value or caption, state,
// colours, font, place, what lies under it). On the window, through the window's own clip, the style's
// translucent lines along a bar go to the pool, and every tab's rounded shape is drawn anew. A busy bar (no
// range), whose look moves, an upright bar, a tab with an icon or of another style than Fusion, and
// anything drawn at another pixel ratio than 1 are painted as before.
void PaintFromPictures(QProgressBar& bar);
void PaintFromPictures(QTabBar& bar);
