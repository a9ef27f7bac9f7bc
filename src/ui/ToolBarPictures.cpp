#include "ui/ToolBarPictures.h"

#include <QBitmap>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace ToolBarPictures {

// Arc angles are in sixteenths of a degree, counterclockwise from three o'clock: the ring starts
// at 50 degrees and spans 260, ending at 310, which leaves a gap of 100 degrees on the right.
QImage EuroImage() {
    QImage image(44, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x00, 0x00, 0xC0);
    QPen pen(blue, 3.2);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // The open ring of the euro sign.
    p.drawArc(QRectF(10, 4, 24, 24), 50 * 16, 260 * 16);
    // Its two bars.
    pen.setWidthF(2.4);
    p.setPen(pen);
    p.drawLine(QPointF(6, 13.5), QPointF(25, 13.5));
    p.drawLine(QPointF(6, 18.5), QPointF(23, 18.5));
    return image;
}

QImage WasteBinImage() {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0x80, 0x80, 0x00));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor metal(0xE0, 0xE0, 0xE0);
    const QColor edge(0x20, 0x20, 0x20);
    p.setPen(QPen(edge, 1));
    // Body, slightly narrower at the bottom.
    QPainterPath body;
    body.moveTo(8, 9);
    body.lineTo(24, 9);
    body.lineTo(22, 28);
    body.lineTo(10, 28);
    body.closeSubpath();
    p.setBrush(metal);
    p.drawPath(body);
    // Ribs.
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.2));
    for (int x : {12, 16, 20}) {
        p.drawLine(QPointF(x, 12), QPointF(x, 25));
    }
    // Lid and handle.
    p.setPen(QPen(edge, 1));
    p.setBrush(metal);
    p.drawRect(QRectF(6, 6, 20, 3));
    p.drawRect(QRectF(13, 3, 6, 3));
    return image;
}

QImage CalculatorImage() {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0x00, 0xFF, 0xFF));
    p.drawRect(7, 2, 18, 27);
    // Display.
    p.setBrush(QColor(0xFF, 0xFF, 0x00));
    p.drawRect(9, 4, 14, 6);
    // Keys: a 3 x 4 block.
    p.setBrush(QColor(0x00, 0x80, 0x80));
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Columns start at x 9, 14 and 19, rows at y 13, 17, 21 and 25; the last key stays
            // inside the body, which ends at x 25 and y 29.
            p.drawRect(9 + col * 5, 13 + row * 4, 3, 2);
        }
    }
    return image;
}

QImage PrinterImage() {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor edge(0x20, 0x20, 0x20);
    p.setPen(QPen(edge, 1));
    // The sheet coming in at the top.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 3.5, 13, 10));
    // The body.
    p.setBrush(QColor(0x60, 0x60, 0x70));
    QPainterPath body;
    body.addRoundedRect(QRectF(3.5, 12.5, 25, 11), 2, 2);
    p.drawPath(body);
    // The printed sheet coming out, with its lines.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8.5, 19.5, 15, 9));
    p.setPen(QPen(QColor(0x00, 0x00, 0xC0), 1));
    for (qreal y : {22.5, 25.5}) {
        p.drawLine(QPointF(10.5, y), QPointF(21.5, y));
    }
    // The power light.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0xFF, 0x00));
    p.drawEllipse(QRectF(24, 15, 2.5, 2.5));
    return image;
}

QPixmap WithTransparentBackground(const QImage& image) {
    QPixmap pixmap = QPixmap::fromImage(image);
    const QColor background = image.pixelColor(0, image.height() - 1);
    // Pixels are matched exactly: edge pixels that antialiasing blended with the background stay
    // opaque.
    pixmap.setMask(pixmap.createMaskFromColor(background, Qt::MaskInColor));
    return pixmap;
}

QPixmap Euro() {
    return WithTransparentBackground(EuroImage());
}

QPixmap WasteBin() {
    return WithTransparentBackground(WasteBinImage());
}

QPixmap Calculator() {
    return WithTransparentBackground(CalculatorImage());
}

QPixmap Printer() {
    return WithTransparentBackground(PrinterImage());
}

} // namespace ToolBarPictures
