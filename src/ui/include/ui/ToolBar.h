#pragma once

#include <QFrame>
#include <functional>

// The tool bar across the top of the window: a flat, coloured strip holding speed buttons, with a lowered
// inner edge; the window may paint a banner onto it.
class TToolBar : public QFrame {
    Q_OBJECT

public:
    explicit TToolBar(QWidget* parent = nullptr);

    void SetColor(const QColor& color);
    QColor Color() const;

    // Painted over the bar's own drawing at every paint, e.g. the banner.
    std::function<void(QPainter& canvas)> OnPaintOver;

protected:
    void paintEvent(QPaintEvent* event) override;
};
