#pragma once

#include <QTabBar>

// A tab bar that marks its current tab while it has the focus, so that the user sees where the keys go
// when the page control itself holds the focus (as it does on a page without fields to type in).
class TFocusTabBar : public QTabBar {
    Q_OBJECT

public:
    explicit TFocusTabBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
