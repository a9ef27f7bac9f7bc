#pragma once

#include <QTabWidget>

class QKeyEvent;
class TFocusTabBar;
class QMouseEvent;
class QWheelEvent;

// A page control: a tab widget whose tabs have a set height and width; 0 or less for either means the
// size the tab's caption needs. A set height below the height of the captions' font gives way to it.
//
// Every page change passes one gate: OnChanging first (it may refuse, and an error it raises refuses too),
// then the change, then OnChange. The tab bar changes pages on its own for clicks, the mouse wheel, arrow
// keys and mnemonics, and the tab widget for Ctrl+Tab; all of these are taken here and sent through the
// gate, as are pages set by the program. QTabWidget::setCurrentIndex itself stays ungated: the program
// uses SelectPage or SetActivePage.
class TPageControl : public QTabWidget {
    Q_OBJECT

public:
    explicit TPageControl(QWidget* parent = nullptr);

    int TabHeight() const { return m_tabHeight; }
    void SetTabHeight(int height);
    int TabWidth() const { return m_tabWidth; }
    void SetTabWidth(int width);

    // Asked before the page changes; a handler may refuse the change.
    std::function<void(bool& allowChange)> OnChanging;
    // After the new page has become the current one.
    std::function<void()> OnChange;

    // Changes pages as a click on a tab does: OnChanging, the change, OnChange. Returns whether the page
    // is now `index` (false when the change was refused or the index is no page).
    bool SelectPage(int index);
    // Makes a page the active one from the program; the same gate as a click.
    bool SetActivePage(int index) { return SelectPage(index); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTabSize();
    bool requestChange(int index);
    // The next enabled page from `from` in steps of `step` (+1 or -1), without wrapping; -1 for none.
    int enabledPageAfter(int from, int step) const;
    // Takes an input that would change pages and sends it through the gate; true when taken.
    bool takePageChange(QObject* watched, QEvent* event);
    bool tabBarMouse(QMouseEvent& event);
    bool tabBarWheel(QWheelEvent& event);
    bool tabBarKey(const QKeyEvent& event);
    bool pageKey(const QKeyEvent& event);

    int m_tabHeight = 20;
    int m_tabWidth = 200;
    // Wheel rotation not yet turned into whole steps (120 units a step, as wheels report).
    int m_wheelDelta = 0;
    TFocusTabBar* m_tabBar;
};
