// The grid itself: construction and properties, the current cell, and how it follows its dataset.
#include "platform/ui/DBGrid.h"

#include "DBGridAccessible.h"
#include "DBGridPrivate.h"
#include "DataControl.h"
#include "platform/db/Field.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridInplaceEdit.h"
#include "platform/ui/PoolFreeStyle.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr int kIndicatorWidth = 11;

// Passes on only the rectangle and the indexes. The selection and focus states Qt puts in the
// option are left out, because PaintCell works them out from the dataset's current record.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(TDBGrid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        m_grid.PaintCell(*painter, option.rect, index.row(), index.column());
    }

private:
    TDBGrid& m_grid;
};

// A header whose sections the grid paints: the titles (horizontal) or the row indicator (vertical).
class GridHeader : public QHeaderView {
public:
    using Paint = void (TDBGrid::*)(QPainter& painter, const QRect& rect, int section);
    GridHeader(Qt::Orientation orientation, TDBGrid& grid, Paint paint)
        : QHeaderView(orientation, &grid), m_grid(grid), m_paint(paint) {}

    // The grid fixes the width of its indicator column and the height of its titles, and the view gives
    // a header no more room across its sections than that: measuring the contents of every section, as
    // the header's own hint does whenever the rows change, could not move it.
    QSize sizeHint() const override {
        const bool vertical = orientation() == Qt::Vertical;
        if (vertical ? minimumWidth() != maximumWidth() : minimumHeight() != maximumHeight()) {
            return QHeaderView::sizeHint();
        }
        return vertical ? QSize(minimumWidth(), defaultSectionSize())
                        : QSize(defaultSectionSize(), minimumHeight());
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        (m_grid.*m_paint)(*painter, rect, logicalIndex);
    }

private:
    TDBGrid& m_grid;
    Paint m_paint;
};

} // namespace

// ---- construction and properties ----

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), m_link(std::make_unique<Link>(*this)), m_model(new Model(*this)),
      m_options(TDBGridOption::Editing | TDBGridOption::Titles | TDBGridOption::Indicator |
                TDBGridOption::ColumnResize | TDBGridOption::ColLines | TDBGridOption::RowLines |
                TDBGridOption::Tabs | TDBGridOption::ConfirmDelete | TDBGridOption::CancelOnExit),
      m_titleFont(font()) {
    setHorizontalHeader(new GridHeader(Qt::Horizontal, *this, &TDBGrid::PaintTitle));
    setVerticalHeader(new GridHeader(Qt::Vertical, *this, &TDBGrid::PaintIndicator));
    setModel(m_model);
    setItemDelegate(new CellDelegate(*this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PaintInBands(*verticalScrollBar());
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem); // whole rows, as the dataset holds them
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    verticalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int index, int, int size) {
        if (!m_syncing && index >= 0 && index < ColumnCount()) {
            Guarded(this, [&] { Column(index).SetWidth(size); });
        }
        placeEditor();
    });
    SetHasBorder(true);
    applyOptions();
    InstallDBGridAccessibility(*this);
}

TDBGrid::~TDBGrid() {
    // Lets go of the source while the other members still exist, so a callback caused by detaching
    // finds them intact.
    m_link->SetDataSource(nullptr);
}

TDataSource* TDBGrid::DataSource() const {
    return m_link->DataSource();
}

void TDBGrid::SetDataSource(TDataSource* source) {
    m_link->SetDataSource(source);
    // Called here as well, so the grid takes on the new source's state whether or not the link
    // reports a change.
    activeChanged();
}

TDataSet* TDBGrid::DataSet() const {
    return m_link->DataSet();
}

void TDBGrid::SetOptions(TDBGridOptions options) {
    m_options = options;
    applyOptions();
}

void TDBGrid::applyOptions() {
    horizontalHeader()->setVisible(bool(m_options & TDBGridOption::Titles));
    verticalHeader()->setVisible(bool(m_options & TDBGridOption::Indicator));
    if (m_options & TDBGridOption::Indicator) {
        // With column lines the strip is one pixel wider, 11 + 1 = 12, to make room for its own
        // line.
        verticalHeader()->setFixedWidth(kIndicatorWidth + ((m_options & TDBGridOption::ColLines) ? 1 : 0));
    }
    horizontalHeader()->setSectionResizeMode(
        (m_options & TDBGridOption::ColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    // When on, QAbstractItemView turns a focus move by Tab into a key press, so Tab reaches
    // keyPressEvent and goes from cell to cell.
    setTabKeyNavigation(bool(m_options & TDBGridOption::Tabs));
    // An open editor has to be closed here, since SetEditorMode only refuses to open one.
    if (!(m_options & TDBGridOption::Editing)) {
        m_editorMode = false;
        hideEditorWidget();
    }
    applyColumns();
    viewport()->update();
}

void TDBGrid::SetHasBorder(bool on) {
    // The frame depends on both settings, so SetCtl3D builds it again from the value it already
    // holds.
    m_border = on;
    SetCtl3D(m_ctl3D);
}

void TDBGrid::SetCtl3D(bool on) {
    m_ctl3D = on;
    if (!m_border) {
        setFrameShape(QFrame::NoFrame);
    } else if (on) {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
    } else {
        setFrameShape(QFrame::Box);
        setFrameShadow(QFrame::Plain);
        setLineWidth(1);
    }
}

QColor TDBGrid::Color() const {
    return RoleColor(*this, QPalette::Base);
}

void TDBGrid::SetColor(const QColor& color) {
    SetRoleColor(*this, QPalette::Base, color);
}

QColor TDBGrid::FontColor() const {
    return RoleColor(*this, QPalette::Text);
}

void TDBGrid::SetFontColor(const QColor& color) {
    SetRoleColor(*this, QPalette::Text, color);
}

// ---- current column and field ----

void TDBGrid::SetSelectedIndex(int index) {
    if (ColumnCount() == 0) {
        return;
    }
    // An index out of range goes to the nearest column. The arrow keys count on this: left from
    // column 0 is no move at all and raises no events.
    index = std::clamp(index, 0, ColumnCount() - 1);
    if (index == m_selectedIndex) {
        return;
    }
    // The text must be written while m_selectedIndex still names the old column, or it would go to
    // the wrong field. If writing throws, the old column stays selected.
    writeEditor();
    if (OnColExit) {
        OnColExit(*this);
    }
    m_selectedIndex = index;
    syncCurrent();
    // Done before OnColEnter, so the handler finds the editor already holding the new cell's text.
    fillEditor();
    if (OnColEnter) {
        OnColEnter(*this);
    }
}

TField* TDBGrid::SelectedField() const {
    if (m_selectedIndex < 0 || m_selectedIndex >= ColumnCount()) {
        return nullptr;
    }
    return Column(m_selectedIndex).Field();
}

// ---- rows ----

int TDBGrid::RowCountShown() const {
    const TDataSet* dataSet = DataSet();
    if (dataSet == nullptr || !dataSet->Active()) {
        return 0;
    }
    // An empty dataset still shows one blank row to type into.
    return std::max(1, dataSet->impl().BufferedRecordCount());
}

QString TDBGrid::CellText(int row, int column) const {
    if (column < 0 || column >= ColumnCount()) {
        return {};
    }
    // The scope has to last until the text has been read, because the field answers for the
    // display record set at that moment.
    DisplayRecordScope scope(DataSet(), row);
    const TField* field = Column(column).Field();
    try {
        return field != nullptr ? field->DisplayText() : QString();
    } catch (const std::exception&) {
        // Qt asks for cell texts from inside its own handlers; the paint reports the error.
        return kUnreadableCell;
    }
}

void TDBGrid::syncCurrent() {
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    const TDataSet* dataSet = DataSet();
    if (dataSet != nullptr && dataSet->Active() && ColumnCount() > 0) {
        // An index below zero becomes 0, the blank row shown for an empty dataset. The move runs
        // under m_syncing, so currentChanged does not send it back to the dataset.
        const int row = std::max(0, dataSet->impl().CurrentBufferIndex());
        const QModelIndex index = m_model->index(row, m_selectedIndex);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
    m_syncing = wasSyncing;
    placeEditor();
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid()) {
        return;
    }
    // The user picked another cell (a click): the dataset follows.
    const bool completed = Guarded(this, [&] {
        // The column goes first, since SetSelectedIndex writes pending text and the dataset must
        // still stand on the old row then.
        if (current.column() != m_selectedIndex) {
            SetSelectedIndex(current.column());
        }
        TDataSet* dataSet = DataSet();
        if (dataSet != nullptr && dataSet->Active()) {
            // Rows are counted within the buffer, so the difference is the number of records to
            // move: a click on row 5 with the current record in row 2 moves by 3.
            const int distance = current.row() - std::max(0, dataSet->impl().CurrentBufferIndex());
            if (distance != 0) {
                dataSet->MoveBy(distance);
            }
        }
    });
    if (!completed) {
        syncCurrent(); // back to where the dataset stands
    }
}

// ---- following the dataset ----

void TDBGrid::activeChanged() {
    // Columns set by hand stay as they are when a dataset opens or closes; only default or absent
    // ones are built again.
    if (m_defaultColumns || m_columns.empty()) {
        defaultColumns();
    }
    const TDataSet* dataSet = DataSet();
    if (dataSet == nullptr || !dataSet->Active()) {
        m_editorMode = false;
        hideEditorWidget();
    }
    applyColumns();
    fillEditor();
}

void TDBGrid::dataSetChanged() {
    // The fields may have changed along with the data. Building the list again destroys the
    // default columns, so references to them do not outlive a change or a scroll.
    if (m_defaultColumns) {
        defaultColumns();
    }
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    m_model->Refresh();
    m_syncing = wasSyncing;
    syncCurrent();
    fillEditor();
}

void TDBGrid::dataSetScrolled() {
    // After a scroll the same row numbers stand for other records, so every cell and the editor
    // need new text, just as after a change of data.
    dataSetChanged();
}

// A null field means that the whole record may have changed. Text typed but not yet written is
// left alone, as filling the editor would lose it.
void TDBGrid::recordChanged(TField* field) {
    viewport()->update();
    // The same cell: an unchanged text keeps the caret where the user put it.
    if (m_editor && !m_editor->CellModified() && (field == nullptr || field == SelectedField())) {
        fillEditor(false);
    }
}

void TDBGrid::editingChanged() {
    viewport()->update();
    // The indicator has a different mark for browsing, editing and inserting, so it is repainted
    // with the cells.
    verticalHeader()->viewport()->update();
}

// ---- geometry ----

void TDBGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    keepTopRowWhole();
    placeEditor();
}

void TDBGrid::keepTopRowWhole() {
    // With its scroll bar at the end the view lines the last row up with the bottom, which cuts the top
    // row; the grid shows whole rows from the top, as it shows its dataset's rows, and leaves what is left
    // of the bottom empty. The scroll bar's end still shows every last row whole: its range counts only
    // rows that fit.
    const QScrollBar* bar = verticalScrollBar();
    if (verticalScrollMode() != QAbstractItemView::ScrollPerItem || bar->maximum() <= 0 ||
        bar->value() != bar->maximum()) {
        return;
    }
    QHeaderView* rows = verticalHeader();
    const int top = rows->sectionPosition(rows->logicalIndex(bar->value()));
    if (rows->offset() != top) {
        rows->setOffset(top);
        viewport()->update();
    }
}

void TDBGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    placeEditor();
}

void TDBGrid::updateGeometries() {
    QTableView::updateGeometries();
    keepTopRowWhole();
    placeEditor();
}
