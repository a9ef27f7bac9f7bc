#pragma once

#include <QLineEdit>

class TDBGrid;

// The one cell editor of a TDBGrid, laid over the current cell. Its class name, "TDBGridInplaceEdit", is
// how error handlers recognise it. It passes every key to its grid first, which decides what is the
// grid's (moving, Enter, Escape) and what the editor's (typing).
class TDBGridInplaceEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TDBGridInplaceEdit(TDBGrid& grid);
    ~TDBGridInplaceEdit() override;

    TDBGrid& Grid() const { return m_grid; }
    // The text changed since the editor was filled from its cell.
    bool CellModified() const { return m_cellModified; }
    void SetCellModified(bool modified) { m_cellModified = modified; }

    // Shows a cell's text, with the whole text selected for a new cell; the cell counts as unchanged.
    // For the same cell an unchanged text keeps the caret where it is.
    void Fill(const QString& text, bool newCell);
    // Editor handling of a key the grid left to it.
    void EditorKeyPress(QKeyEvent* event) { QLineEdit::keyPressEvent(event); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    TDBGrid& m_grid;
    bool m_cellModified = false;
    bool m_filling = false;
};
