#include "PageControl.h"

#include "platform/ui/Application.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    // The scroll arrows of tabs that do not fit are for the mouse: as tab stops the focus could land on
    // them, and stay there unseen once they hide again.
    for (QToolButton* arrow : tabBar()->findChildren<QToolButton*>()) {
        arrow->setFocusPolicy(Qt::NoFocus);
    }
    tabBar()->installEventFilter(this);
    installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, [this](int) {
        Guarded(this, [this] {
            if (OnChange && !m_silent) {
                OnChange();
            }
        });
    });
    applyTabSize();
}

void TPageControl::SetTabHeight(int height) {
    m_tabHeight = height;
    applyTabSize();
}

void TPageControl::SetTabWidth(int width) {
    m_tabWidth = width;
    applyTabSize();
}

void TPageControl::applyTabSize() {
    // A size of 0 or less is no size: the tabs take the one their captions need.
    QString size;
    if (m_tabWidth > 0) {
        size += QStringLiteral("width: %1px; ").arg(m_tabWidth);
    }
    if (m_tabHeight > 0) {
        size += QStringLiteral("height: %1px; ").arg(m_tabHeight);
    }
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { %1}").arg(size));
}

bool TPageControl::requestChange(int index) {
    if (index == currentIndex() || index < 0 || index >= count()) {
        return false;
    }
    bool allow = true;
    const bool ran = Guarded(this, [&] {
        if (OnChanging) {
            OnChanging(allow);
        }
    });
    return ran && allow;
}

void TPageControl::SelectPage(int index) {
    if (requestChange(index)) {
        setCurrentIndex(index);
    }
}

void TPageControl::SetActivePage(int index) {
    m_silent = true;
    setCurrentIndex(index);
    m_silent = false;
}

bool TPageControl::eventFilter(QObject* watched, QEvent* event) {
    // Clicks on a tab and Ctrl+(Shift+)Tab ask first, as the page is left.
    if (watched == tabBar() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int index = tabBar()->tabAt(mouse->position().toPoint());
        if (index >= 0 && index != currentIndex()) {
            SelectPage(index);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & Qt::ControlModifier)) {
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            SelectPage((currentIndex() + (back ? count() - 1 : 1)) % count());
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}
