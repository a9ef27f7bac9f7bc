#pragma once

#include <QTabBar>

// The page control's tab bar:
// - its tabs have a set width and height; 0 or less for either is the size the caption needs, and a set
//   height below the height of the captions' font gives way to it;
// - it marks its current tab while it has the focus, so that the user sees where the keys go when the
//   page control itself holds the focus (as it does on a page without fields to type in).
class TFocusTabBar : public QTabBar {
    Q_OBJECT

public:
    explicit TFocusTabBar(QWidget* parent = nullptr);

    // Returns whether the size changed.
    bool SetTabSize(int width, int height);

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_tabWidth = 0;
    int m_tabHeight = 0;
};
