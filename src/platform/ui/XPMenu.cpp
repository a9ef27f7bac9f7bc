#include "platform/ui/XPMenu.h"

#include "platform/ui/Application.h"

#include <QActionEvent>
#include <QApplication>
#include <QChildEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

// Added to the font's height: a font 15 high gives a row of at least 21.
constexpr int kItemHeightPadding = 6;
constexpr int kTextGap = 8;       // between the icon column and the text
constexpr int kShortcutGap = 24;  // between the text and the shortcut
constexpr int kSubmenuArrow = 14; // room for the submenu arrow
// Applied on both sides of a menu bar item's text.
constexpr int kBarItemPadding = 8;

// Draws and measures the menu parts it knows and leaves the rest to the base style.
// sizeFromContents() and drawMenuItem() share the gap constants and the icon width, so a change to
// the layout has to be made in both.
class XPMenuStyle : public QProxyStyle {
public:
    explicit XPMenuStyle(const TXPMenu& menu) : m_menu(menu) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        switch (element) {
        case PE_PanelMenu:
        case PE_FrameMenu:
            painter->fillRect(option->rect, m_menu.Color());
            if (element == PE_FrameMenu) {
                painter->setPen(m_menu.SeparatorColor().darker(150));
                // A one-pixel pen draws the right and bottom edges of a rectangle one pixel
                // outside its size, so the rectangle is shrunk by one to stay inside.
                painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            }
            return;
        case PE_PanelMenuBar:
            painter->fillRect(option->rect, m_menu.MenuBarColor());
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // An exception thrown while painting must not unwind through Qt. The returns below leave
        // only the lambda; a case that breaks instead, such as an option of another type, goes on
        // to the base style at the end.
        Guarded(const_cast<QWidget*>(widget), [&] {
            switch (element) {
            case CE_MenuBarEmptyArea:
                painter->fillRect(option->rect, m_menu.MenuBarColor());
                return;
            case CE_MenuBarItem:
                if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                    drawBarItem(*item, painter);
                    return;
                }
                break;
            case CE_MenuItem:
                if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                    drawMenuItem(*item, painter);
                    return;
                }
                break;
            case CE_MenuEmptyArea:
                painter->fillRect(option->rect, m_menu.Color());
                return;
            default:
                break;
            }
            QProxyStyle::drawControl(element, option, painter, widget);
        });
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                    // The height ignores the font; drawMenuItem() centres the line in these 5
                    // pixels.
                    return {size.width(), 5};
                }
                const QFontMetrics metrics(item->font);
                // Qt passes the text and the shortcut in one string, split by a tab.
                const QString text = item->text.section(QLatin1Char('\t'), 0, 0);
                const QString shortcut = item->text.section(QLatin1Char('\t'), 1);
                // With an icon column of 24, a text 60 wide needs 24 + 8 + 60 + 14 = 106; a
                // shortcut 40 wide adds 24 + 40, making 170.
                int width = m_menu.IconWidth() + kTextGap + metrics.horizontalAdvance(text) + kSubmenuArrow;
                if (!shortcut.isEmpty()) {
                    width += kShortcutGap + metrics.horizontalAdvance(shortcut);
                }
                // The icon column sets a lower limit on the row height: a font 15 high gives 21,
                // but a column of 24 raises it to 22.
                const int height = std::max(metrics.height() + kItemHeightPadding, m_menu.IconWidth() - 2);
                return {std::max(width, size.width()), height};
            }
        }
        if (type == CT_MenuBarItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                const QFontMetrics metrics(item->font);
                // The mnemonic marker is not drawn as a character, so "&File" is measured as
                // "File", plus 8 on each side. The removal works on a copy because the option is
                // const.
                return {metrics.horizontalAdvance(QString(item->text).remove(QLatin1Char('&'))) +
                            2 * kBarItemPadding,
                        metrics.height() + kItemHeightPadding};
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_MenuPanelWidth:
            // Leaves room for the one-pixel outline drawn for PE_FrameMenu.
            return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 1;
        case PM_MenuBarItemSpacing:
            return 0;
        case PM_SmallIconSize:
            // Follows the icon size in drawMenuItem(): a column of 24 gives 16, a column of 18
            // gives 14.
            return std::min(16, m_menu.IconWidth() - 4);
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Menu_Scrollable) {
            // Without scrolling, Qt lays out a menu too tall for the screen in several columns.
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    void drawBarItem(const QStyleOptionMenuItem& item, QPainter* painter) const {
        // A disabled item never counts as selected, so it gets no highlight under the pointer.
        const bool selected = (item.state & State_Selected) && (item.state & State_Enabled);
        const QRect r = item.rect;
        // The background is painted first, so that nothing of an earlier highlight remains once
        // the item is no longer selected.
        painter->fillRect(r, m_menu.MenuBarColor());
        if (selected) {
            painter->fillRect(r.adjusted(0, 0, -1, -1), m_menu.SelectColor());
            painter->setPen(m_menu.SelectBorderColor());
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        QColor textColor = selected ? m_menu.SelectFontColor() : m_menu.FontColor();
        if (!(item.state & State_Enabled)) {
            textColor = m_menu.DisabledColor();
        }
        painter->setPen(textColor);
        painter->setFont(item.font);
        painter->drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, item.text);
    }

    // Paints one row from back to front: background, icon column, highlight, check mark or icon,
    // text, submenu arrow. The order matters because each step covers what lies below it; the
    // highlight, for example, also covers the icon column.
    void drawMenuItem(const QStyleOptionMenuItem& item, QPainter* painter) const {
        const QRect r = item.rect;
        const int icon = m_menu.IconWidth();
        const QRect iconColumn(r.left(), r.top(), icon, r.height());
        painter->fillRect(r, m_menu.Color());
        painter->fillRect(iconColumn, m_menu.IconBackColor());
        if (item.menuItemType == QStyleOptionMenuItem::Separator) {
            painter->setPen(m_menu.SeparatorColor());
            const int y = r.center().y();
            // The line starts where the texts start, leaving the icon column free. A separator has
            // no state, text or arrow, hence the return.
            painter->drawLine(r.left() + icon + kTextGap, y, r.right(), y);
            return;
        }
        const bool enabled = item.state & State_Enabled;
        const bool selected = enabled && (item.state & State_Selected);
        if (selected) {
            const QRect box = r.adjusted(1, 0, -2, -1);
            painter->fillRect(box, m_menu.SelectColor());
            painter->setPen(m_menu.SelectBorderColor());
            painter->drawRect(box);
        }
        // The mark takes the place of the icon: a checked item that has an icon shows only the
        // mark.
        if (item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked) {
            const QRect mark = iconColumn.adjusted(3, 3, -3, -3);
            painter->fillRect(mark, m_menu.CheckedColor());
            painter->setPen(QPen(m_menu.FontColor(), 2));
            // The tick runs down from a to b and up to c. For a column of 24 in a row 22 high,
            // starting at 0,0, the mark is 18 by 16 at 3,3, giving a = (7,10), b = (10,14) and c =
            // (17,7).
            const QPoint a(mark.left() + mark.width() / 4, mark.center().y());
            const QPoint b(mark.center().x() - 1, mark.bottom() - mark.height() / 4);
            const QPoint c(mark.right() - mark.width() / 5, mark.top() + mark.height() / 4);
            painter->drawLine(a, b);
            painter->drawLine(b, c);
        } else if (!item.icon.isNull()) {
            const int side = std::min(16, icon - 4);
            const QPixmap pixmap = item.icon.pixmap(side, side, enabled ? QIcon::Normal : QIcon::Disabled);
            const QRect target(iconColumn.center().x() - side / 2, iconColumn.center().y() - side / 2, side,
                               side);
            painter->drawPixmap(target, pixmap);
        }
        QColor textColor = selected ? m_menu.SelectFontColor() : m_menu.FontColor();
        if (!enabled) {
            textColor = m_menu.DisabledColor();
        }
        painter->setPen(textColor);
        painter->setFont(item.font);
        // Text and shortcut share this rectangle, one aligned left and the other right; the width
        // reserved in sizeFromContents() keeps them apart. The arrow's room is left out for every
        // item, so shortcuts line up across rows.
        const QRect textRect = r.adjusted(icon + kTextGap, 0, -kSubmenuArrow, 0);
        const QString text = item.text.section(QLatin1Char('\t'), 0, 0);
        const QString shortcut = item.text.section(QLatin1Char('\t'), 1);
        const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
        painter->drawText(textRect, flags | Qt::AlignLeft, text);
        if (!shortcut.isEmpty()) {
            painter->drawText(textRect, flags | Qt::AlignRight, shortcut);
        }
        if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
            // The arrow spans from 11 to 7 pixels left of the row's right edge, inside the 14 kept
            // free of text.
            const int x = r.right() - kSubmenuArrow / 2 - 2;
            const int y = r.center().y();
            QPolygon arrow;
            arrow << QPoint(x - 2, y - 4) << QPoint(x + 2, y) << QPoint(x - 2, y + 4);
            painter->setBrush(textColor);
            painter->drawPolygon(arrow);
        }
    }

    // A reference, not a copy, so each paint sees the current settings. The TXPMenu owns the style
    // and therefore outlives it.
    const TXPMenu& m_menu;
};

} // namespace

// The style gets *this before the colours below are set; that works because its constructor only
// stores the reference. The colours are copied from the application palette once, here, as
// starting values.
TXPMenu::TXPMenu(QObject* owner) : QObject(owner), m_style(std::make_unique<XPMenuStyle>(*this)) {
    setObjectName(QStringLiteral("XPMenu"));
    const QPalette palette = QApplication::palette();
    m_font = QApplication::font("QMenu");
    m_fontColor = palette.color(QPalette::ButtonText);
    m_color = palette.color(QPalette::Button);
    m_iconBackColor = palette.color(QPalette::Button);
    m_menuBarColor = palette.color(QPalette::Button);
    m_selectColor = palette.color(QPalette::Highlight);
    m_selectBorderColor = palette.color(QPalette::Highlight);
    m_selectFontColor = palette.color(QPalette::ButtonText);
    m_disabledColor = palette.color(QPalette::Disabled, QPalette::WindowText);
    m_separatorColor = palette.color(QPalette::Button);
    m_checkedColor = palette.color(QPalette::Highlight);
}

TXPMenu::~TXPMenu() {
    // The menus must not keep a style that is about to go.
    if (m_bar) {
        // setStyle() does not take ownership, so the widgets hold a bare pointer to m_style.
        // Resetting it in the destructor's body comes before the members are destroyed; nullptr
        // puts the widget back on the style it would otherwise use.
        m_bar->removeEventFilter(this);
        m_bar->setStyle(nullptr);
    }
    for (const QPointer<QMenu>& menu : m_menus) {
        if (menu) {
            menu->removeEventFilter(this);
            menu->setStyle(nullptr);
        }
    }
}

void TXPMenu::Attach(QMenuBar* bar) {
    m_bar = bar;
    if (bar == nullptr) {
        return;
    }
    bar->setStyle(m_style.get());
    bar->setFont(m_font);
    bar->installEventFilter(this);
    // findChildren() searches all levels, so nested menus are found here as well as by the
    // recursion in styleMenu(), which ignores the second encounter.
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
        styleMenu(menu);
    }
    refresh();
}

// Takes in a menu and the menus below it, each once. The check against m_menus ends the recursion
// and makes repeated calls harmless, which matters because a menu can arrive both as a child and
// through its action. Entries of deleted menus are null and match no live menu.
void TXPMenu::styleMenu(QMenu* menu) {
    for (const QPointer<QMenu>& known : m_menus) {
        if (known == menu) {
            return;
        }
    }
    m_menus.emplace_back(menu);
    menu->setStyle(m_style.get());
    menu->setFont(m_font);
    menu->installEventFilter(this);
    for (QMenu* sub : menu->findChildren<QMenu*>()) {
        styleMenu(sub);
    }
}

bool TXPMenu::eventFilter(QObject* /*watched*/, QEvent* event) {
    // Menus added later are styled as they arrive.
    QMenu* menu = nullptr;
    // ChildPolished rather than ChildAdded: when a child is added its constructor may still be
    // running, and the cast to QMenu would fail.
    if (event->type() == QEvent::ChildPolished) {
        menu = qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child());
    } else if (event->type() == QEvent::ActionAdded) {
        if (QAction* action = static_cast<QActionEvent*>(event)->action()) {
            // Finds a submenu through its action, which also covers one whose parent is not the
            // watched widget.
            menu = action->menu<QMenu*>();
        }
    }
    if (menu != nullptr) {
        Guarded(this, [&] { styleMenu(menu); });
    }
    // The event is only observed, so the widget still handles it itself.
    return false;
}

void TXPMenu::SetFont(const QFont& font) {
    m_font = font;
    if (m_bar) {
        m_bar->setFont(font);
    }
    for (const QPointer<QMenu>& menu : m_menus) {
        if (menu) {
            menu->setFont(font);
        }
    }
    refresh();
}

void TXPMenu::SetIconWidth(int width) {
    // A negative width becomes 0, so the text offset computed from it cannot move left of the row.
    m_iconWidth = std::max(0, width);
    refresh();
}

// The member has to be one of this object's own colours, since the style reads those at the next
// repaint.
void TXPMenu::set(QColor& member, const QColor& value) {
    member = value;
    refresh();
}

void TXPMenu::refresh() {
    if (m_bar) {
        m_bar->update();
    }
    for (const QPointer<QMenu>& menu : m_menus) {
        if (menu) {
            menu->update();
        }
    }
}
