#pragma once

#include <QFrame>

// A panel: a coloured area with a bevel and an optional caption.
class TPanel : public QFrame {
    Q_OBJECT

public:
    explicit TPanel(QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    void SetColor(const QColor& color);
    QColor Color() const;
    void SetCaptionAlignment(Qt::Alignment alignment);
    // Raised inner bevel inside a lowered outer bevel, each `width` pixels.
    void SetBevels(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    int m_bevelWidth = 1;
};
