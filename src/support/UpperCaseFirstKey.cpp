#include "platform/ui/DBGrid.h"
#include "support/KeyFilters.h"

#include <QLineEdit>
#include <QLocale>

// Kept apart from the filters so that only users of the grid link the grid.
void UpperCaseFirstKey(const TDBGrid& grid, QChar& key) {
    const QLineEdit* editor = grid.InplaceEditor();
    if (editor == nullptr) {
        return;
    }
    const int start = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    if (start != 0) {
        return;
    }
    // Where the upper-case form is several characters ("ß" to "SS"), the typed character is kept rather
    // than replaced by the first of them.
    const QString upper = QLocale::system().toUpper(QString(key));
    if (upper.size() == 1) {
        key = upper.at(0);
    }
}
