#pragma once

#include <QTabWidget>

// A page control: a tab widget whose tabs have a set height and width; 0 or less for either means the
// size the tab's caption needs.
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

    // Changes pages as a click on a tab does: OnChanging, the change, OnChange.
    void SelectPage(int index);
    // Makes a page the current one as the program's own setting: no handler runs.
    void SetActivePage(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTabSize();
    bool requestChange(int index);

    int m_tabHeight = 20;
    int m_tabWidth = 200;
    bool m_silent = false;
};
