// The focus: entering and leaving the grid, which its editor and the keyboard's visit to the menu bar
// are part of.
#include "DBGridPrivate.h"
#include "DataControl.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridInplaceEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMenuBar>
#include <QMouseEvent>

namespace {

// The menu bar the focus goes to as the keyboard selects it (F10, Alt); nullptr for any other focus move.
QMenuBar* toMenuBar(const QFocusEvent* event) {
    return event->reason() == Qt::MenuBarFocusReason ? qobject_cast<QMenuBar*>(QApplication::focusWidget())
                                                     : nullptr;
}

} // namespace

bool TDBGrid::ownsFocus(const QWidget* widget) const {
    return widget != nullptr && (widget == this || (m_editor && widget == m_editor.data()));
}

void TDBGrid::enterGrid() {
    m_inside = true;
    if (OnEnter) {
        OnEnter(*this);
    }
    if (m_options & TDBGridOption::AlwaysShowEditor) {
        SetEditorMode(true);
    }
}

void TDBGrid::exitGrid() {
    TDataSet* dataSet = DataSet();
    try {
        if (dataSet != nullptr && dataSet->Active()) {
            if ((m_options & TDBGridOption::CancelOnExit) && unchangedNewRow()) {
                dataSet->Cancel();
            } else {
                writeEditor();
            }
        }
    } catch (...) {
        // The focus stays in the grid; then the error is reported.
        setFocus(Qt::OtherFocusReason);
        throw;
    }
    m_inside = false;
    m_editorMode = false;
    hideEditorWidget();
    viewport()->update();
    if (OnExit) {
        OnExit(*this);
    }
}

// The keyboard's visit to the menu bar is no exit, as the old platform's menu never took the focus: the
// focus comes back to the grid or its editor, which the user finds as they left them. When the focus goes
// on from the bar to another control (a click), the grid is left then, before that control is entered.
void TDBGrid::visitMenuBar(QMenuBar* bar) {
    endMenuBarVisit();
    m_menuBarVisit = bar;
    bar->installEventFilter(this);
}

void TDBGrid::endMenuBarVisit() {
    if (m_menuBarVisit) {
        m_menuBarVisit->removeEventFilter(this);
    }
    m_menuBarVisit = nullptr;
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_menuBarVisit && event->type() == QEvent::FocusOut &&
        !IsWindowSwitch(*static_cast<QFocusEvent*>(event))) {
        endMenuBarVisit();
        if (m_inside && !ownsFocus(QApplication::focusWidget())) {
            Guarded(this, [this] { exitGrid(); });
        }
    }
    return QTableView::eventFilter(watched, event);
}

void TDBGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    if (IsWindowSwitch(*event) || m_inside) {
        viewport()->update();
        return;
    }
    Guarded(this, [this] { enterGrid(); });
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    focusLeft(event);
}

void TDBGrid::EditorFocusIn(QFocusEvent* event) {
    viewport()->update();
    if (IsWindowSwitch(*event) || m_inside) {
        return;
    }
    Guarded(this, [this] { enterGrid(); });
}

void TDBGrid::EditorFocusOut(QFocusEvent* event) {
    focusLeft(event);
}

// The focus left the grid or its editor: unless it stays within the grid, went to another window or to
// the menu bar by the keyboard, the grid is left.
void TDBGrid::focusLeft(QFocusEvent* event) {
    viewport()->update();
    if (IsWindowSwitch(*event) || !m_inside || ownsFocus(QApplication::focusWidget())) {
        return;
    }
    if (QMenuBar* bar = toMenuBar(event)) {
        visitMenuBar(bar);
        return;
    }
    Guarded(this, [this] { exitGrid(); });
}

void TDBGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex before = currentIndex();
    const bool focusedBefore = hasFocus();
    QTableView::mousePressEvent(event);
    // A second click on the current cell opens the editor.
    const QModelIndex clicked = indexAt(event->position().toPoint());
    if (focusedBefore && clicked.isValid() && clicked == before && clicked == currentIndex()) {
        Guarded(this, [this] { SetEditorMode(true); });
    }
}
