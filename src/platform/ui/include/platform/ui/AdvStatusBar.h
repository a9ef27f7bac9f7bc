#pragma once

#include "platform/ui/StatusPanel.h"

#include <QWidget>
#include <functional>
#include <vector>

class QPainter;

// A status bar of panels laid out from the left by their widths; the last panel always stretches to the
// right end of the bar. Text panels show their text; owner-drawn panels are painted by OnDrawPanel. Child
// controls (a progress bar, say) may be placed on the bar at any position.
class TAdvStatusBar : public QWidget {
    Q_OBJECT

public:
    using DrawPanelHandler =
        std::function<void(TAdvStatusBar& statusBar, int panelIndex, const QRect& rect, QPainter& painter)>;

    explicit TAdvStatusBar(QWidget* parent = nullptr);
    ~TAdvStatusBar() override;

    int PanelCount() const { return int(m_panels.size()); }
    // Appends a panel and returns its index.
    int AddPanel(int width, TStatusPanelStyle style = TStatusPanelStyle::Text);
    // Panel access; an index outside the panels raises ERangeError.
    const TStatusPanel& Panel(int index) const;
    void SetPanelWidth(int index, int width);
    void SetPanelText(int index, const QString& text);
    void SetPanelStyle(int index, TStatusPanelStyle style);
    // The panel's rectangle on the bar, the last one reaching the right end; ERangeError for a bad index.
    QRect PanelRect(int index) const;

    // Paints an owner-drawn panel; the painter is set up with the bar's font and text colour.
    DrawPanelHandler OnDrawPanel;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TStatusPanel& panelAt(int index);
    void checkIndex(int index) const;

    std::vector<TStatusPanel> m_panels;
};
