// The payments grid: how its cells are painted, and what it does with keys and typed characters.
#include "data/DataModule.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/sys/ControlChars.h"
#include "platform/ui/DBGrid.h"
#include "support/KeyFilters.h"
#include "ui/Hoofd.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const QColor kBrowseRow(0x00, 0x72, 0xA8);
const QColor kBrowseFocusedCell(0x00, 0x5E, 0x8A);
const QColor kEditRow(0xC0, 0xC0, 0xC0);
const QColor kEditFocusedCell(0x80, 0x80, 0x80);
const QColor kOtherRows(0xFF, 0xFF, 0xFF);
const QColor kCurrentRowText(0xFF, 0xFF, 0xFF);
const QColor kNegativeAmount(0xFF, 0x00, 0x00);
const QColor kEditorAfterKey(0xFF, 0xFF, 0x00);

} // namespace

void TFrm_Hoofd::showHint(int column) {
    // Setting the same text again would repaint the panel at every cell, so only a change is written. The
    // document takes the text itself: the panel's own setPlainText lays the text out twice, once more to
    // give all of it the panel's character format, which plain text has already. The caret goes back to
    // the start, where that setPlainText puts it.
    const QString hint = HintLines(column).join(QLatin1Char('\n'));
    if (Memo_Alimentatie->toPlainText() != hint) {
        Memo_Alimentatie->document()->setPlainText(hint);
        Memo_Alimentatie->moveCursor(QTextCursor::Start);
    }
}

void TFrm_Hoofd::DBGrid_AlimentatieDrawColumnCell(TDBGrid& grid, const QRect& rect, int dataCol,
                                                  TColumn& column, TGridDrawState state) {
    // The hint follows the column being edited, not the one being painted.
    showHint(grid.SelectedIndex());

    // While a cell is painted the fields speak for the painted row.
    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
    TGridCanvas& canvas = grid.Canvas();
    const TField* field = column.Field();
    if (field != nullptr && field->FieldName().compare(QLatin1String("BEDRAG"), Qt::CaseInsensitive) == 0 &&
        lines.FieldByName(QStringLiteral("BEDRAG")).AsCurrency() < Currency()) {
        canvas.FontColor = kNegativeAmount;
    }

    // The current row's colours tell whether its line is being edited.
    const bool editing = IsEditing(lines.State());
    const QColor rowColour = editing ? kEditRow : kBrowseRow;
    const QColor focusedColour = editing ? kEditFocusedCell : kBrowseFocusedCell;
    if (state & TGridDrawStateFlag::CurrentRow) {
        canvas.BrushColor = rowColour;
        canvas.FontColor = kCurrentRowText;
        if (state & TGridDrawStateFlag::Focused) {
            canvas.BrushColor = focusedColour;
        }
    } else {
        canvas.BrushColor = kOtherRows;
    }
    grid.DefaultDrawColumnCell(rect, dataCol, column, state);
}

void TFrm_Hoofd::DBGrid_AlimentatieKeyDown(TDBGrid& grid, int& key, Qt::KeyboardModifiers) {
    // Yellow from the first key on; a rejected value turns the editor red until the next key.
    if (QLineEdit* editor = grid.InplaceEditor()) {
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Base, kEditorAfterKey);
        editor->setPalette(palette);
    }
    // Without a taxpayer the grid has no lines to move through or add to.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !DataModule1->Tbl_Pga_Alimentatie->Active()) {
        return;
    }
    if (grid.SelectedIndex() == grid.ColumnCount() - 1) {
        // Appending posts a changed line or discards an untouched new one; the new line's new-record
        // event makes the first column current.
        DataModule1->Tbl_Pga_Alimentatie->Append();
    } else {
        grid.SetSelectedIndex(grid.SelectedIndex() + 1);
    }
}

void TFrm_Hoofd::DBGrid_AlimentatieKeyPress(TDBGrid& grid, QChar& key) {
    switch (grid.SelectedIndex()) {
    case 0:
        // The category: backspace and the digits 1 to 5 only.
        FilterNumberKey(key);
        if (key.unicode() != ControlChar::Backspace && (key < QLatin1Char('1') || key > QLatin1Char('5'))) {
            key = QChar(0);
        }
        break;
    case 1:
        UpperCaseFirstKey(grid, key);
        break;
    case 2:
        // The amount: digits, a leading "-" and the decimal comma with up to two decimals.
        FilterAmountKey(grid, key);
        break;
    default:
        break;
    }
}
