#pragma once

#include <QPixmap>

// The tool bar's button pictures, drawn in code. Each comes with its bottom-left pixel's colour as
// the transparent colour, as the buttons show them.
namespace ToolBarPictures {

QPixmap Euro();       // 44 x 32: a blue euro sign on white
QPixmap WasteBin();   // 32 x 32: a waste bin on olive
QPixmap Calculator(); // 32 x 32: a cyan pocket calculator with a yellow display on grey
QPixmap Printer();    // 32 x 32: a printer with a printed sheet on grey

// The picture as drawn, before its background is made transparent.
QImage EuroImage();
QImage WasteBinImage();
QImage CalculatorImage();
QImage PrinterImage();

// Makes every pixel of the bottom-left pixel's colour transparent.
QPixmap WithTransparentBackground(const QImage& image);

} // namespace ToolBarPictures
