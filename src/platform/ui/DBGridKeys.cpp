// The keyboard: moving between cells and rows, the editor's keys, and typed characters.
#include "DBGridPrivate.h"
#include "KeyChar.h"
#include "platform/db/Field.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridInplaceEdit.h"
#include "platform/ui/FieldDataLink.h"
#include "platform/ui/MessageBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    event->accept();
    Guarded(this, [&] { handleKey(event, false); });
}

void TDBGrid::EditorKey(QKeyEvent* event) {
    event->accept();
    Guarded(this, [&] { handleKey(event, true); });
}

void TDBGrid::handleKey(QKeyEvent* event, bool fromEditor) {
    int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (OnKeyDown) {
        OnKeyDown(*this, key, modifiers);
        if (key == 0) {
            return;
        }
    }
    const TDataSet* dataSet = DataSet();
    if (dataSet == nullptr || !dataSet->Active()) {
        event->ignore();
        return;
    }
    if (handleNavigationKey(key, modifiers, fromEditor && m_editorMode)) {
        return;
    }
    const QChar typed = TypedChar(*event);
    if (!typed.isNull()) {
        handleChar(typed, event, fromEditor);
        return;
    }
    if (IsMenuChord(*event)) {
        event->ignore(); // neither typed into the editor nor opening it
        return;
    }
    if (fromEditor && m_editor) {
        editorKey(event, key, modifiers);
        return;
    }
    event->ignore();
}

// A key that types no character, pressed in the editor and not the grid's: the editor's own.
void TDBGrid::editorKey(QKeyEvent* event, int key, Qt::KeyboardModifiers modifiers) {
    // Shift+Insert and the like: pasted text is typed.
    if (event->matches(QKeySequence::Paste)) {
        EditorPaste(QGuiApplication::clipboard()->text());
        return;
    }
    // Keys that change the editor's text change the cell: the dataset goes into edit state first.
    const bool changes = key == Qt::Key_Delete || (key == Qt::Key_Insert && (modifiers & Qt::ShiftModifier));
    if (changes && (!canEdit() || !m_link->Edit())) {
        return;
    }
    m_editor->EditorKeyPress(event);
}

bool TDBGrid::handleNavigationKey(int key, Qt::KeyboardModifiers modifiers, bool inEditor) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Up:
        moveRow(-1);
        return true;
    case Qt::Key_Down:
        downKey();
        return true;
    case Qt::Key_PageUp:
        moveRow(-pageRows());
        return true;
    case Qt::Key_PageDown:
        moveRow(pageRows());
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        return homeEndKey(key == Qt::Key_Home, ctrl, inEditor);
    case Qt::Key_Left:
    case Qt::Key_Right:
        return leftRightKey(key == Qt::Key_Left, ctrl, inEditor);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (modifiers & (Qt::AltModifier | Qt::ControlModifier)) {
            return false;
        }
        tabKey(key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enterKey();
        return true;
    case Qt::Key_Escape:
        escapeKey();
        return true;
    case Qt::Key_F2:
        SetEditorMode(!m_editorMode);
        return true;
    case Qt::Key_Delete:
        if (!ctrl) {
            return false;
        }
        deleteRow();
        return true;
    case Qt::Key_Insert:
        if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        insertRow();
        return true;
    default:
        return false;
    }
}

// The rows Page Up and Page Down move: what the view shows, less one.
int TDBGrid::pageRows() const {
    return std::max(1, viewport()->height() / std::max(1, shownRowHeight()) - 1);
}

// Ctrl+Home and Ctrl+End go to the first and last row; Home and End to the first and last column, except
// in the editor, where they move the caret.
bool TDBGrid::homeEndKey(bool home, bool ctrl, bool inEditor) {
    if (ctrl) {
        if (home) {
            DataSet()->First();
        } else {
            DataSet()->Last();
        }
        return true;
    }
    if (inEditor) {
        return false;
    }
    moveColumn(home ? 0 : ColumnCount() - 1);
    return true;
}

bool TDBGrid::leftRightKey(bool left, bool ctrl, bool inEditor) {
    if (inEditor && m_editor && !ctrl && caretMovesWithin(left)) {
        return false;
    }
    if (m_options & TDBGridOption::RowSelect) {
        moveRow(left ? -1 : 1);
    } else {
        moveColumn(m_selectedIndex + (left ? -1 : 1));
    }
    return true;
}

// Within the text the editor moves the caret; at its ends the grid moves to the next cell.
bool TDBGrid::caretMovesWithin(bool left) const {
    const bool atStart = m_editor->cursorPosition() == 0 && !m_editor->hasSelectedText();
    const bool atEnd = m_editor->cursorPosition() == m_editor->text().size() && !m_editor->hasSelectedText();
    return left ? !atStart : !atEnd;
}

void TDBGrid::handleChar(QChar c, QKeyEvent* event, bool fromEditor) {
    // The key-press event sees the grid as it was when the key came: a handler that looks at the editor
    // finds none yet, or a closed one, when this character is what opens it.
    QChar k = c;
    if (OnKeyPress) {
        OnKeyPress(*this, k);
    }
    const bool typing = c.isPrint() || c.unicode() == ControlChar::Backspace;
    if (typing && (!fromEditor || !m_editorMode)) {
        // Typing in the grid opens the editor over the current cell; the character then goes there.
        if (edits()) {
            SetEditorMode(true);
        }
    }
    if (k.unicode() == 0) {
        return;
    }
    if (!m_editorMode || !m_editor) {
        return;
    }
    typeIntoEditor(k, c, event);
}

// The character k, which the key-press handler made of the typed c, goes into the open editor: checked
// against the field, and once the row is being edited when it changes the text.
void TDBGrid::typeIntoEditor(QChar k, QChar c, QKeyEvent* event) {
    const TField* field = SelectedField();
    if (k.isPrint() && field != nullptr && !TFieldDataLink::IsValidChar(*field, k)) {
        ::Beep();
        return;
    }
    switch (k.unicode()) {
    case ControlChar::Tab:
    case ControlChar::Escape:
    case ControlChar::Enter:
        return;
    default:
        break;
    }
    if (k.unicode() == ControlChar::Paste) {
        EditorPaste(QGuiApplication::clipboard()->text());
        return;
    }
    const bool changes =
        k.isPrint() || k.unicode() == ControlChar::Backspace || k.unicode() == ControlChar::Cut;
    if (changes) {
        if (!canEdit() || !m_link->Edit()) {
            return;
        }
    }
    if (k == c) {
        m_editor->EditorKeyPress(event);
    } else if (k.isPrint()) {
        m_editor->insert(QString(k)); // the handler replaced the character
    } else if (k.unicode() == ControlChar::Backspace) {
        m_editor->backspace();
    } else if (k.unicode() == ControlChar::Cut) {
        m_editor->cut();
    }
}

void TDBGrid::enterKey() {
    if (!(m_options & TDBGridOption::AlwaysShowEditor)) {
        writeEditor();
    }
    QChar k(ControlChar::Enter);
    if (OnKeyPress) {
        OnKeyPress(*this, k);
    }
    if (k.unicode() == ControlChar::Enter && !(m_options & TDBGridOption::AlwaysShowEditor)) {
        SetEditorMode(!m_editorMode);
    }
}

void TDBGrid::escapeKey() {
    TDataSet* dataSet = DataSet();
    if (m_editor && m_editor->CellModified()) {
        fillEditor(); // the cell first
    } else if (dataSet != nullptr && IsEditing(dataSet->State())) {
        dataSet->Cancel(); // then the row
    }
    if (!(m_options & TDBGridOption::AlwaysShowEditor)) {
        SetEditorMode(false);
    }
}

bool TDBGrid::unchangedNewRow() const {
    const TDataSet* dataSet = DataSet();
    return dataSet != nullptr && dataSet->State() == TDataSetState::Insert && !dataSet->Modified() &&
           !(m_editor && m_editor->CellModified());
}

// The grid's own say: editing is on and the grid is not read-only.
bool TDBGrid::edits() const {
    return (m_options & TDBGridOption::Editing) && !m_readOnly;
}

bool TDBGrid::canAppend() const {
    const TDataSet* dataSet = DataSet();
    return edits() && dataSet != nullptr && dataSet->Active();
}

void TDBGrid::moveRow(int distance) {
    TDataSet* dataSet = DataSet();
    if (distance < 0 && unchangedNewRow()) {
        dataSet->Cancel();
        return;
    }
    if (distance > 0) {
        if (unchangedNewRow()) {
            const bool last =
                dataSet->impl().CurrentBufferIndex() >= dataSet->impl().BufferedRecordCount() - 1;
            if (!last) {
                dataSet->Cancel();
            }
            return;
        }
    }
    dataSet->MoveBy(distance);
}

void TDBGrid::downKey() {
    TDataSet* dataSet = DataSet();
    if (unchangedNewRow()) {
        moveRow(1);
        return;
    }
    dataSet->MoveBy(1);
    // Past the last row a new one is added, as classic grids do.
    if (dataSet->Eof() && canAppend()) {
        dataSet->Append();
    }
}

void TDBGrid::tabKey(bool forward) {
    if (!(m_options & TDBGridOption::Tabs)) {
        // Tab is the window's: the focus goes on from the grid.
        SetEditorMode(false);
        QAbstractScrollArea::focusNextPrevChild(forward);
        return;
    }
    if (ColumnCount() == 0) {
        return;
    }
    if (forward) {
        if (m_selectedIndex < ColumnCount() - 1) {
            moveColumn(m_selectedIndex + 1);
            return;
        }
        downKey();
        moveColumn(0);
    } else {
        if (m_selectedIndex > 0) {
            moveColumn(m_selectedIndex - 1);
            return;
        }
        moveRow(-1);
        moveColumn(ColumnCount() - 1);
    }
}

void TDBGrid::deleteRow() {
    TDataSet* dataSet = DataSet();
    if (m_readOnly || dataSet->IsEmpty()) {
        return;
    }
    if ((m_options & TDBGridOption::ConfirmDelete) &&
        ShowMessageBox(TMsgKind::Confirmation, QStringLiteral("Record verwijderen?")) != TMsgResult::Ok) {
        return;
    }
    dataSet->Delete();
}

void TDBGrid::insertRow() {
    if (edits()) {
        DataSet()->Insert();
    }
}

void TDBGrid::moveColumn(int index) {
    SetSelectedIndex(index);
}
