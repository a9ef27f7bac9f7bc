#pragma once

#include <QtGlobal>

// Hides and restores the host's main window while the module's window is up. The host hands over its
// native window handle. A top-level Qt window of this process with that id is hidden, and restored with
// showNormal (a maximised or minimised window comes back at its normal size). On Windows a window of
// another toolkit is handled with the system's hide and restore commands; elsewhere such a window is left
// alone. Both return whether they found a window to act on; a null handle is ignored.
bool HideHostWindow(quintptr handle);
bool RestoreHostWindow(quintptr handle);
