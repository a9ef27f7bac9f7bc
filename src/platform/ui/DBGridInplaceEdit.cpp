#include "DBGridInplaceEdit.h"

#include "platform/ui/DBGrid.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

TDBGridInplaceEdit::TDBGridInplaceEdit(TDBGrid& grid) : QLineEdit(grid.viewport()), m_grid(grid) {
    setObjectName(QStringLiteral("InplaceEdit"));
    setFrame(false);
    // Part of the grid: never a tab stop of its own.
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QLineEdit::textChanged, this, [this] { m_cellModified = m_cellModified || !m_filling; });
}

TDBGridInplaceEdit::~TDBGridInplaceEdit() = default;

bool TDBGridInplaceEdit::event(QEvent* event) {
    // Tab is the grid's, not a focus move from the editor.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TDBGridInplaceEdit::keyPressEvent(QKeyEvent* event) {
    m_grid.EditorKey(event);
}

void TDBGridInplaceEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    m_grid.EditorFocusIn(event);
}

void TDBGridInplaceEdit::focusOutEvent(QFocusEvent* event) {
    if (event->reason() == Qt::MenuBarFocusReason) {
        // A visit of the keyboard to the menu bar keeps the selection, as a menu that opens does: the user
        // comes back to the cell as they left it.
        QFocusEvent asMenu(event->type(), Qt::PopupFocusReason);
        QLineEdit::focusOutEvent(&asMenu);
    } else {
        QLineEdit::focusOutEvent(event);
    }
    m_grid.EditorFocusOut(event);
}

void TDBGridInplaceEdit::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

void TDBGridInplaceEdit::Fill(const QString& text, bool newCell) {
    m_filling = true;
    if (newCell || text != this->text()) {
        setText(text);
        selectAll();
    }
    m_filling = false;
    m_cellModified = false;
}
