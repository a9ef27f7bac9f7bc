#pragma once

#include <QRect>
#include <QSize>
#include <optional>

// Size in pixels of the primary screen, or the size a test has fixed. Without a GUI application or a
// screen it is an invalid QSize().
QSize PrimaryScreenSize();

// Fixes the size PrimaryScreenSize reports; std::nullopt returns to the real screen. Returns the
// previous override.
std::optional<QSize> SetScreenSizeOverride(std::optional<QSize> size);

// The part of the primary screen that windows may cover: the screen less its task bars and docks. A test
// may fix it; with only the screen's size fixed it is that whole size from (0, 0). Without a GUI
// application or a screen it is an invalid QRect().
QRect PrimaryScreenAvailableArea();

// Fixes the area PrimaryScreenAvailableArea reports; std::nullopt returns to the screen's own. Returns
// the previous override.
std::optional<QRect> SetAvailableAreaOverride(std::optional<QRect> area);

// Where a window's frame goes when it is wanted at `frame` but may not reach past `area`. A window larger
// than the area is cut to the area's size. One that reaches past the area's right or bottom edge is made
// smaller where it stands while it keeps at least `smallest` (or its own size, when smaller); otherwise it
// keeps its size and is moved in. One above or left of the area is moved in.
QRect FitIntoArea(const QRect& frame, const QRect& area, const QSize& smallest);
