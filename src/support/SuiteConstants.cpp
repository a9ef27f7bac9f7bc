#include "support/SuiteConstants.h"

#include <QColor>

QColor ColorFromWindowsValue(TWindowsColor value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
