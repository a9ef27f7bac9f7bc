#include "platform/sys/FormatSettings.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBox.h"
#include "support/KeyFilters.h"

#include <QLineEdit>

bool IsAmountBeingTyped(const QString& text) {
    const QChar decimal = FormatSettings().DecimalSeparator;
    int i = 0;
    const int n = int(text.size());
    if (i < n && text.at(i) == QLatin1Char('-')) {
        ++i;
    }
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 0x80) {
        ++i;
    }
    if (i < n && text.at(i) == decimal) {
        ++i;
        int decimals = 0;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 0x80 && decimals < 2) {
            ++i;
            ++decimals;
        }
    }
    return i == n;
}

// Kept apart from the filters so that only users of the grid link the grid.
void FilterAmountKey(const TDBGrid& grid, QChar& key) {
    if (key.unicode() < 32 || key.unicode() == 127) {
        FilterNumberKey(key);
        return;
    }
    // A character that opens the editor replaces the cell's whole text, which the editor then selects.
    QString after(key);
    const QLineEdit* editor = grid.InplaceEditor();
    if (editor != nullptr && grid.EditorMode()) {
        after = editor->text();
        if (editor->hasSelectedText()) {
            after.replace(editor->selectionStart(), editor->selectedText().size(), key);
        } else {
            after.insert(editor->cursorPosition(), key);
        }
    }
    if (!IsAmountBeingTyped(after)) {
        // Dropped without a sound, "1.2.3" or "1e5" would read as 123 or 15.
        ::Beep();
        key = QChar(0);
    }
}
