#pragma once

#include "platform/db/DataSource.h"
#include "platform/ui/Column.h"
#include "platform/ui/DBGridOptions.h"
#include "platform/ui/GridCanvas.h"

#include <QPointer>
#include <QSet>
#include <QTableView>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QMenuBar;
class TDBGridInplaceEdit;
class TField;

// A data-aware grid over a data source, as classic data-aware grids behave:
// - rows are the rows the dataset holds; the current row is the dataset's current record, and moving
//   one moves the other;
// - arrows, Page Up/Down, Ctrl+Home/End, Tab and Shift+Tab (with the Tabs option) move; Down on the last
//   row and Tab past the last cell append a row, unless that row is a new one nothing was typed into;
// - typing opens the one cell editor over the current cell (the dataset goes into edit state at the
//   first change); Enter writes the editor's text into the field and toggles the editor; F2 toggles it;
// - Escape undoes the cell, and when the cell holds nothing to undo, the row (cancel);
// - leaving a row posts it; leaving the grid cancels an unchanged new row (CancelOnExit) or writes the
//   editor's text;
// - Ctrl+Delete deletes the current row (after a question with ConfirmDelete), Insert inserts one.
// Every event runs before the grid's own handling; errors go to the application's error handler and the
// grid stays usable. A cell that cannot be painted (its field cannot read the stored value) shows "####";
// its error reaches the handler after the paint, once per dataset, field and message.
class TDBGrid : public QTableView {
    Q_OBJECT

public:
    using Notify = std::function<void(TDBGrid& grid)>;
    using KeyHandler = std::function<void(TDBGrid& grid, int& key, Qt::KeyboardModifiers modifiers)>;
    using KeyPressHandler = std::function<void(TDBGrid& grid, QChar& key)>;
    // The cell's rectangle (viewport coordinates), its column number and column, and its draw state;
    // Canvas() holds what it is painted with.
    using DrawColumnCellHandler = std::function<void(TDBGrid& grid, const QRect& rect, int dataCol,
                                                     TColumn& column, TGridDrawState state)>;

    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    TDBGridOptions Options() const { return m_options; }
    void SetOptions(TDBGridOptions options);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // The grid's look: a single-line border, drawn three-dimensional (Ctl3D) or flat.
    bool HasBorder() const { return m_border; }
    void SetHasBorder(bool on);
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool on);

    // Columns. Without columns of its own the grid shows every field of the dataset.
    int ColumnCount() const { return int(m_columns.size()); }
    TColumn& Column(int index) const; // ERangeError for a bad index
    TColumn& AddColumn(const QString& fieldName);
    // Runs `change`, whose changes to the columns are laid out once at its end (also where it throws)
    // instead of at every change. Calls nest.
    void UpdateColumns(const std::function<void()>& change);

    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int height);
    QFont TitleFont() const { return m_titleFont; }
    void SetTitleFont(const QFont& font);
    // The cells' default background and text colour.
    QColor Color() const;
    void SetColor(const QColor& color);
    QColor FontColor() const;
    void SetFontColor(const QColor& color);

    // The current column; setting it writes a pending cell edit into its field first.
    int SelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int index);
    TField* SelectedField() const;

    // The cell editor: nullptr until the first edit, then the one kept editor.
    QLineEdit* InplaceEditor() const;
    bool EditorMode() const { return m_editorMode; }
    void SetEditorMode(bool on);
    void ShowEditor() { SetEditorMode(true); }

    // Paints the cell with Canvas(): background, then the field's display text in the column's alignment.
    void DefaultDrawColumnCell(const QRect& rect, int dataCol, TColumn& column, TGridDrawState state);
    // Valid while a cell is being drawn.
    TGridCanvas& Canvas() { return m_canvas; }

    // Scales the title font and the fonts the columns set themselves (used by the resizer).
    void ScaleFonts(double factor);

    DrawColumnCellHandler OnDrawColumnCell;
    // Every key pressed in the grid or its editor, before the grid handles it; 0 drops it.
    KeyHandler OnKeyDown;
    // Every character typed in the grid or its editor, before it is handled; 0 drops it. For Enter the
    // grid has already written the editor's text into the field.
    KeyPressHandler OnKeyPress;
    // The focus arrives at / leaves the grid (its editor counts as the grid).
    Notify OnEnter;
    Notify OnExit;
    Notify OnColEnter;
    Notify OnColExit;

    // Used by the cell editor and the grid's parts.
    void EditorKey(QKeyEvent* event);
    void EditorFocusIn(QFocusEvent* event);
    void EditorFocusOut(QFocusEvent* event);
    // Text that arrives in the editor other than by a key (the clipboard, a drop, an input method) is typed
    // character by character under the rules of typing. A character typing would refuse refuses the
    // whole text; what does not fit is cut. Either way there is one beep.
    void EditorPaste(const QString& text);
    void PaintCell(QPainter& painter, const QRect& rect, int row, int column);
    void PaintTitle(QPainter& painter, const QRect& rect, int column);
    void PaintIndicator(QPainter& painter, const QRect& rect, int row);
    int RowCountShown() const;
    QString CellText(int row, int column) const;
    void ColumnChanged(bool layout);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    class Link;
    class Model;
    friend class Link;

    void handleKey(QKeyEvent* event, bool fromEditor);
    void editorKey(QKeyEvent* event, int key, Qt::KeyboardModifiers modifiers);
    bool handleNavigationKey(int key, Qt::KeyboardModifiers modifiers, bool inEditor);
    int pageRows() const;
    bool homeEndKey(bool home, bool ctrl, bool inEditor);
    bool leftRightKey(bool left, bool ctrl, bool inEditor);
    bool caretMovesWithin(bool left) const;
    void handleChar(QChar c, QKeyEvent* event, bool fromEditor);
    void typeIntoEditor(QChar k, QChar c, QKeyEvent* event);
    void enterKey();
    void escapeKey();
    void moveRow(int distance);
    void downKey();
    void tabKey(bool forward);
    void deleteRow();
    void insertRow();
    bool edits() const;
    bool canAppend() const;
    bool canChangeRows() const;
    bool canEdit() const;
    bool unchangedNewRow() const;
    void moveColumn(int index);
    void writeEditor();
    void placeEditor();
    // Whole rows from the top also with the scroll bar at its end.
    void keepTopRowWhole();
    void hideEditorWidget();
    void fillEditor(bool newCell = true);
    TDBGridInplaceEdit* editor();
    void applyOptions();
    void applyColumns();
    // applyColumns now, or at the end of the columns' update.
    void layoutColumns();
    void endColumnsUpdate();
    int shownRowHeight() const;
    void syncCurrent();
    void dataSetChanged();
    void dataSetScrolled();
    void recordChanged(TField* field);
    void editingChanged();
    void activeChanged();
    void defaultColumns();
    void enterGrid();
    void focusLeft(QFocusEvent* event);
    void visitMenuBar(QMenuBar* bar);
    void endMenuBarVisit();
    void exitGrid();
    bool ownsFocus(const QWidget* widget) const;
    void prepareCanvas(QPainter& painter, int dataCol, TColumn& column, TGridDrawState state);
    void paintUnreadableCell(const QRect& rect, const TColumn& column);
    void reportAfterPaint(const TColumn& column, std::exception_ptr error);

    std::unique_ptr<Link> m_link;
    Model* m_model = nullptr;
    std::vector<std::unique_ptr<TColumn>> m_columns;
    bool m_defaultColumns = false;
    TDBGridOptions m_options;
    bool m_readOnly = false;
    bool m_border = true;
    bool m_ctl3D = true;
    int m_defaultRowHeight = 18;
    QFont m_titleFont;
    int m_selectedIndex = 0;
    QPointer<TDBGridInplaceEdit> m_editor;
    bool m_editorMode = false;
    bool m_syncing = false;
    int m_columnsUpdates = 0;
    bool m_columnsLayoutPending = false;
    bool m_inside = false;             // the focus is in the grid or its editor
    QPointer<QMenuBar> m_menuBarVisit; // the focus went from the grid to this menu bar, the grid not left
    TGridCanvas m_canvas;
    QSet<QString> m_reportedPaintErrors;
};
