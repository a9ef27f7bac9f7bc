#pragma once

#include <QWidget>

// A raised line along the bottom edge of its rectangle: the summation line above a total.
class TBevel : public QWidget {
    Q_OBJECT

public:
    explicit TBevel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
