#pragma once

#include <QSize>

class QLabel;

// A label's size hint. A plain-text label's hint depends only on its text, font and frame settings, and
// measuring the text shapes it anew for every label of every window: the hints of such labels are kept
// while the application object lives and shared by equal labels. Any other label is asked itself.
QSize LabelSizeHint(const QLabel& label);
