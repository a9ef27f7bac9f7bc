#pragma once

#include <QSize>
#include <optional>

// Size in pixels of the primary screen, or the size a test has fixed. Without a GUI application or a
// screen it is an invalid QSize().
QSize PrimaryScreenSize();

// Fixes the size PrimaryScreenSize reports; std::nullopt returns to the real screen. Returns the
// previous override.
std::optional<QSize> SetScreenSizeOverride(std::optional<QSize> size);
