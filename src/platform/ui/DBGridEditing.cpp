// The one cell editor: its life over the current cell, and what it writes into the field.
#include "DBGridPrivate.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridInplaceEdit.h"
#include "platform/ui/FieldDataLink.h"

QLineEdit* TDBGrid::InplaceEditor() const {
    return m_editor.data();
}

TDBGridInplaceEdit* TDBGrid::editor() {
    if (!m_editor) {
        m_editor = new TDBGridInplaceEdit(*this);
        m_editor->hide();
    }
    return m_editor.data();
}

void TDBGrid::fillEditor(bool newCell) {
    if (!m_editor) {
        return;
    }
    const TField* field = SelectedField();
    m_editor->Fill(field != nullptr ? field->EditText() : QString(), newCell);
    const int maxLength = field != nullptr && field->DataType() == TFieldType::String && field->Size() > 0
                              ? field->Size()
                              : 32767;
    if (maxLength != m_editor->maxLength()) {
        m_editor->setMaxLength(maxLength); // re-sets the text: before filling it
        m_editor->Fill(field != nullptr ? field->EditText() : QString(), true);
    }
    if (m_selectedIndex < ColumnCount()) {
        m_editor->setAlignment((Column(m_selectedIndex).Alignment() & Qt::AlignHorizontal_Mask) |
                               Qt::AlignVCenter);
        m_editor->setFont(Column(m_selectedIndex).Font());
    }
    placeEditor();
}

void TDBGrid::placeEditor() {
    if (!m_editor || !m_editor->isVisible()) {
        return;
    }
    const QRect rect = visualRect(currentIndex());
    if (!rect.isValid()) {
        return;
    }
    const bool rowLines = bool(m_options & TDBGridOption::RowLines);
    const bool colLines = bool(m_options & TDBGridOption::ColLines);
    m_editor->setGeometry(rect.adjusted(0, 0, colLines ? -1 : 0, rowLines ? -1 : 0));
}

// The grid may change its dataset's rows: it edits, and its open dataset can be changed.
bool TDBGrid::canChangeRows() const {
    return canAppend() && DataSet()->CanModify();
}

bool TDBGrid::canEdit() const {
    if (!canChangeRows()) {
        return false;
    }
    if (m_selectedIndex < 0 || m_selectedIndex >= ColumnCount() || Column(m_selectedIndex).ReadOnly()) {
        return false;
    }
    const TField* field = SelectedField();
    return field != nullptr && !field->ReadOnly() && !field->Calculated() &&
           field->DataType() != TFieldType::AutoInc;
}

void TDBGrid::SetEditorMode(bool on) {
    if (on) {
        // A grid that may not change its rows opens no editor either.
        if (!canChangeRows() || ColumnCount() == 0) {
            return;
        }
        const bool created = !m_editor;
        TDBGridInplaceEdit* edit = editor();
        if (created || !m_editorMode) {
            fillEditor();
        }
        m_editorMode = true;
        edit->show();
        placeEditor();
        if (hasFocus() || m_inside) {
            edit->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    m_editorMode = false;
    hideEditorWidget();
}

void TDBGrid::hideEditorWidget() {
    if (!m_editor) {
        return;
    }
    // The focus goes to the grid first: hiding a focused widget would pass the focus on by a Tab, which
    // the grid takes as a move to the next cell.
    if (m_editor->hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
    m_editor->hide();
    // It opens again on the whole text selected. Losing the focus dropped the selection, so it is set back
    // now: a key-press handler that runs before the editor reopens sees where typing will go.
    m_editor->selectAll();
}

void TDBGrid::writeEditor() {
    if (!m_editor || !m_editor->CellModified()) {
        return;
    }
    TField* field = SelectedField();
    TDataSet* dataSet = DataSet();
    if (field == nullptr || dataSet == nullptr || !dataSet->Active()) {
        return;
    }
    if (!IsEditing(dataSet->State()) && !m_link->Edit()) {
        return;
    }
    field->SetText(m_editor->text());
    m_editor->SetCellModified(false);
    m_editor->Fill(field->EditText(), false);
}

void TDBGrid::EditorPaste(const QString& text) {
    if (!m_editorMode || !m_editor || !canEdit()) {
        return;
    }
    TDBGridInplaceEdit& edit = *m_editor;
    const QString savedText = edit.text();
    const int savedCursor = edit.cursorPosition();
    const int savedStart = edit.hasSelectedText() ? edit.selectionStart() : -1;
    const int savedLength = int(edit.selectedText().size());
    const bool savedModified = edit.CellModified();

    // The pasted text replaces the selection, as typing its first character would. Each character goes
    // into the cell before the next is checked: the key-press handler judges the cell text as it grows.
    if (edit.hasSelectedText()) {
        edit.del();
    }
    const TPasteOutcome outcome = TypePasted(
        text, edit.maxLength() - int(edit.text().size()), SelectedField(),
        [this](QChar& k) {
            if (OnKeyPress) {
                OnKeyPress(*this, k);
            }
        },
        [&edit](QChar k) { edit.insert(QString(k)); });
    const bool refused = outcome == TPasteOutcome::Refused;
    const auto restore = [&] {
        edit.setText(savedText);
        if (savedStart >= 0) {
            edit.setSelection(savedStart, savedLength);
        } else {
            edit.setCursorPosition(savedCursor);
        }
        edit.SetCellModified(savedModified);
    };
    // Only a paste that is kept starts editing the row, as only a typed character that is kept does.
    const bool changed = !refused && edit.text() != savedText;
    try {
        if (refused || (changed && !m_link->Edit())) {
            restore();
        }
    } catch (...) {
        restore();
        throw;
    }
}
