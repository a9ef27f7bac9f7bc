#pragma once

#include <QLatin1StringView>
#include <QtGlobal>

class QColor;

// Fixed values shared with the rest of the suite.

// The suite's key in the current user's branch and the subkey of the window settings.
inline constexpr QLatin1StringView SuiteRegistryKey("\\Software\\Vaq\\D2009\\");
inline constexpr QLatin1StringView WindowInfoSection("WindowInfo");

// The database alias of the tax year.
inline constexpr QLatin1StringView DatabaseAlias("VAQ09");

// Colours as the suite stores them: Windows colour values, bytes 0x00BBGGRR.
using TWindowsColor = quint32;
inline constexpr TWindowsColor ToolBarColor = 0x00A8A8A8;          // grey
inline constexpr TWindowsColor NoPartnerToolBarColor = 0x000000FF; // red
inline constexpr TWindowsColor MenuIconBackColor = 0x00C08000;     // blue
inline constexpr TWindowsColor MenuSelectColor = 0x00FFE3AA;       // light blue
inline constexpr TWindowsColor MenuCheckedColor = 0x000080FF;      // orange
inline constexpr TWindowsColor MenuColor = 0x00FFFFFF;             // white

// The QColor of a Windows colour value.
QColor ColorFromWindowsValue(TWindowsColor value);
