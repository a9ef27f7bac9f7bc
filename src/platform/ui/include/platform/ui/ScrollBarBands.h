// A scroll bar painted in short bands, for a bar as tall as the grid's.
#pragma once

class QScrollBar;

// From now on a vertical bar is painted pixel for pixel as the application's style paints it, band by band
// through small images: Qt's raster engine hands a fill of about 96 rows or more to its thread pool and
// waits for it, and waking the pool costs more than the bar's fills. A horizontal bar, a bar at a pixel
// ratio that no band height of whole device rows fits, and any bar where the application's style cannot be
// made a second time by its name, are painted as before.
void PaintInBands(QScrollBar& bar);
