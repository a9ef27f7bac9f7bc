#pragma once

#include <QColor>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QProxyStyle;

// Flat menu styling for a menu bar and all its menus (submenus and menus added later included): the bar in
// MenuBarColor; items on Color with an icon column IconWidth pixels wide in IconBackColor; the item under
// the mouse or keyboard in SelectColor with a SelectBorderColor border and SelectFontColor text; check marks
// in CheckedColor; disabled items in DisabledColor; separators in SeparatorColor; no gradients. Colours may
// change at any time; the menus repaint.
class TXPMenu : public QObject {
    Q_OBJECT

public:
    explicit TXPMenu(QObject* owner = nullptr);
    ~TXPMenu() override;

    // Styles the bar and its menus from now on.
    void Attach(QMenuBar* bar);
    QMenuBar* MenuBar() const { return m_bar; }

    QFont Font() const { return m_font; }
    void SetFont(const QFont& font);
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color) { set(m_fontColor, color); }
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color) { set(m_color, color); }
    QColor IconBackColor() const { return m_iconBackColor; }
    void SetIconBackColor(const QColor& color) { set(m_iconBackColor, color); }
    QColor MenuBarColor() const { return m_menuBarColor; }
    void SetMenuBarColor(const QColor& color) { set(m_menuBarColor, color); }
    QColor SelectColor() const { return m_selectColor; }
    void SetSelectColor(const QColor& color) { set(m_selectColor, color); }
    QColor SelectBorderColor() const { return m_selectBorderColor; }
    void SetSelectBorderColor(const QColor& color) { set(m_selectBorderColor, color); }
    QColor SelectFontColor() const { return m_selectFontColor; }
    void SetSelectFontColor(const QColor& color) { set(m_selectFontColor, color); }
    QColor DisabledColor() const { return m_disabledColor; }
    void SetDisabledColor(const QColor& color) { set(m_disabledColor, color); }
    QColor SeparatorColor() const { return m_separatorColor; }
    void SetSeparatorColor(const QColor& color) { set(m_separatorColor, color); }
    QColor CheckedColor() const { return m_checkedColor; }
    void SetCheckedColor(const QColor& color) { set(m_checkedColor, color); }
    int IconWidth() const { return m_iconWidth; }
    void SetIconWidth(int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set(QColor& member, const QColor& value);
    void styleMenu(QMenu* menu);
    void refresh();

    QPointer<QMenuBar> m_bar;
    std::vector<QPointer<QMenu>> m_menus;
    std::unique_ptr<QProxyStyle> m_style;
    QFont m_font;
    QColor m_fontColor;
    QColor m_color;
    QColor m_iconBackColor;
    QColor m_menuBarColor;
    QColor m_selectColor;
    QColor m_selectBorderColor;
    QColor m_selectFontColor;
    QColor m_disabledColor;
    QColor m_separatorColor;
    QColor m_checkedColor;
    int m_iconWidth = 24;
};
