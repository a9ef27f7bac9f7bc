#include "platform/ui/DBGridInplaceEdit.h"

#include "DataControl.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TDBGridInplaceEdit::TDBGridInplaceEdit(TDBGrid& grid) : QLineEdit(grid.viewport()), m_grid(grid) {
    setObjectName(QStringLiteral("InplaceEdit"));
    setFrame(false);
    // Part of the grid: never a tab stop of its own.
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Dropped text would bypass the grid's rules for typed text.
    setAcceptDrops(false);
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
    LineEditFocusOut(event, [this](QFocusEvent* passed) { QLineEdit::focusOutEvent(passed); });
    m_grid.EditorFocusOut(event);
}

void TDBGridInplaceEdit::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

void TDBGridInplaceEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the selection clipboard where there is one: typed as the grid types it.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        event->accept();
        const QString text = clipboard->text(QClipboard::Selection);
        Guarded(this, [&] { m_grid.EditorPaste(text); });
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TDBGridInplaceEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Text an input method composed is typed as the grid types it; its work in progress is the editor's.
    if (IsCommittedText(*event)) {
        event->accept();
        const QString text = event->commitString();
        Guarded(this, [&] { m_grid.EditorPaste(text); });
        return;
    }
    QLineEdit::inputMethodEvent(event);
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
