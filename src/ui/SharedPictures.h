#pragma once

#include <QIcon>

// The window's icons, made once while the application object lives and shared by every window. Each new
// icon would be drawn and cached by the style anew, once per window; shared ones are cached once.
namespace SharedPictures {

QIcon Euro();
QIcon WasteBin();
QIcon Calculator();
QIcon Printer();
QIcon WindowIcon();

} // namespace SharedPictures
