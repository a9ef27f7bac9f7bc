#pragma once

#include <QString>
#include <Qt>

// How a status-bar panel is painted.
enum class TStatusPanelStyle {
    Text,      // the status bar writes the panel's text
    OwnerDraw, // the status bar's OnDrawPanel paints it
};

// One panel of a TAdvStatusBar.
struct TStatusPanel {
    int Width = 50;
    QString Text;
    TStatusPanelStyle Style = TStatusPanelStyle::Text;
    Qt::Alignment Alignment = Qt::AlignLeft;
};
