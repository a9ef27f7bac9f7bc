#include "platform/ui/DBGrid.h"

#include "KeyChar.h"
#include "platform/db/DataSetImpl.h"
#include "platform/db/Field.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridInplaceEdit.h"
#include "platform/ui/FieldDataLink.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr char16_t kBackspace = 8;
constexpr char16_t kTab = 9;
constexpr char16_t kEnter = 13;
constexpr char16_t kEscape = 27;
constexpr char16_t kPaste = 22;
constexpr char16_t kCut = 24;
constexpr int kIndicatorWidth = 11;
constexpr int kCellMargin = 2;
// What a cell shows in place of a value its field cannot read.
constexpr QLatin1String kUnreadableCell("####");

bool isEditing(const TDataSet* dataSet) {
    return dataSet != nullptr &&
           (dataSet->State() == TDataSetState::Edit || dataSet->State() == TDataSetState::Insert);
}

// Makes the dataset's fields speak for one of its buffered rows while a cell is read or painted.
class DisplayRecordScope {
public:
    DisplayRecordScope(TDataSet* dataSet, int row) : m_dataSet(dataSet) {
        if (m_dataSet != nullptr && m_dataSet->Active()) {
            m_previous = m_dataSet->impl().DisplayRecord();
            m_dataSet->impl().SetDisplayRecord(row);
        } else {
            m_dataSet = nullptr;
        }
    }
    ~DisplayRecordScope() {
        if (m_dataSet != nullptr) {
            m_dataSet->impl().SetDisplayRecord(m_previous);
        }
    }
    DisplayRecordScope(const DisplayRecordScope&) = delete;
    DisplayRecordScope& operator=(const DisplayRecordScope&) = delete;

private:
    TDataSet* m_dataSet;
    int m_previous = -1;
};

// Focus that leaves or arrives because another window took or gave back the activation.
bool windowSwitch(const QFocusEvent* event) {
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

// The menu bar the focus goes to as the keyboard selects it (F10, Alt); nullptr for any other focus move.
QMenuBar* toMenuBar(const QFocusEvent* event) {
    return event->reason() == Qt::MenuBarFocusReason ? qobject_cast<QMenuBar*>(QApplication::focusWidget())
                                                     : nullptr;
}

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

class TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(TDBGrid& grid) : QHeaderView(Qt::Horizontal, &grid), m_grid(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        m_grid.PaintTitle(*painter, rect, logicalIndex);
    }

private:
    TDBGrid& m_grid;
};

class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(TDBGrid& grid) : QHeaderView(Qt::Vertical, &grid), m_grid(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        m_grid.PaintIndicator(*painter, rect, logicalIndex);
    }

private:
    TDBGrid& m_grid;
};

} // namespace

// ---- the grid's data link ----

class TDBGrid::Link : public TDataLink {
public:
    explicit Link(TDBGrid& grid) : m_grid(grid) {}
    void ActiveChanged() override { m_grid.activeChanged(); }
    void DataSetChanged() override { m_grid.dataSetChanged(); }
    void DataSetScrolled(int /*distance*/) override { m_grid.dataSetScrolled(); }
    void RecordChanged(TField* field) override { m_grid.recordChanged(field); }
    void EditingChanged() override { m_grid.editingChanged(); }
    void UpdateData() override { m_grid.writeEditor(); }

private:
    TDBGrid& m_grid;
};

// ---- the rows and columns as the view sees them ----

class TDBGrid::Model : public QAbstractTableModel {
public:
    explicit Model(TDBGrid& grid) : QAbstractTableModel(&grid), m_grid(grid) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid()) {
            return m_grid.CellText(index.row(), index.column());
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < m_grid.ColumnCount()) {
            return m_grid.Column(section).TitleCaption();
        }
        return {};
    }

    // Takes over the grid's current shape; rows and columns that stay are only repainted.
    void Refresh() {
        const int rows = m_grid.RowCountShown();
        const int columns = m_grid.ColumnCount();
        if (rows != m_rows || columns != m_columns) {
            beginResetModel();
            m_rows = rows;
            m_columns = columns;
            endResetModel();
        } else if (rows > 0 && columns > 0) {
            emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
        }
    }

private:
    TDBGrid& m_grid;
    int m_rows = 0;
    int m_columns = 0;
};

// ---- construction and properties ----

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), m_link(std::make_unique<Link>(*this)), m_model(new Model(*this)),
      m_options(TDBGridOption::Editing | TDBGridOption::Titles | TDBGridOption::Indicator |
                TDBGridOption::ColumnResize | TDBGridOption::ColLines | TDBGridOption::RowLines |
                TDBGridOption::Tabs | TDBGridOption::ConfirmDelete | TDBGridOption::CancelOnExit),
      m_titleFont(font()) {
    setHorizontalHeader(new TitleHeader(*this));
    setVerticalHeader(new IndicatorHeader(*this));
    setModel(m_model);
    setItemDelegate(new CellDelegate(*this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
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
}

TDBGrid::~TDBGrid() {
    m_link->SetDataSource(nullptr);
}

TDataSource* TDBGrid::DataSource() const {
    return m_link->DataSource();
}

void TDBGrid::SetDataSource(TDataSource* source) {
    m_link->SetDataSource(source);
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
        verticalHeader()->setFixedWidth(kIndicatorWidth + ((m_options & TDBGridOption::ColLines) ? 1 : 0));
    }
    horizontalHeader()->setSectionResizeMode(
        (m_options & TDBGridOption::ColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    setTabKeyNavigation(bool(m_options & TDBGridOption::Tabs));
    if (!(m_options & TDBGridOption::Editing)) {
        m_editorMode = false;
        hideEditorWidget();
    }
    applyColumns();
    viewport()->update();
}

void TDBGrid::SetHasBorder(bool on) {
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

TColumn& TDBGrid::Column(int index) const {
    if (index < 0 || index >= ColumnCount()) {
        throw ERangeError(QStringLiteral("Grid index out of range (%1)").arg(index));
    }
    return *m_columns[std::size_t(index)];
}

TColumn& TDBGrid::AddColumn(const QString& fieldName) {
    if (m_defaultColumns) {
        m_columns.clear();
        m_defaultColumns = false;
    }
    m_columns.push_back(std::make_unique<TColumn>(*this, fieldName));
    ColumnChanged(true);
    return *m_columns.back();
}

void TDBGrid::ClearColumns() {
    m_columns.clear();
    m_defaultColumns = false;
    m_selectedIndex = 0;
    defaultColumns();
    ColumnChanged(true);
}

void TDBGrid::defaultColumns() {
    if (!m_columns.empty() && !m_defaultColumns) {
        return;
    }
    m_columns.clear();
    m_defaultColumns = false;
    const TDataSet* dataSet = DataSet();
    if (dataSet == nullptr || !dataSet->Active()) {
        return;
    }
    for (const auto& field : dataSet->Fields()) {
        m_columns.push_back(std::make_unique<TColumn>(*this, field->FieldName()));
    }
    m_defaultColumns = true;
}

void TDBGrid::BeginColumnsUpdate() {
    ++m_columnsUpdates;
}

void TDBGrid::EndColumnsUpdate() {
    if (m_columnsUpdates == 0 || --m_columnsUpdates > 0 || !m_columnsLayoutPending) {
        return;
    }
    m_columnsLayoutPending = false;
    applyColumns();
}

void TDBGrid::layoutColumns() {
    if (m_columnsUpdates > 0) {
        m_columnsLayoutPending = true;
    } else {
        applyColumns();
    }
}

void TDBGrid::ColumnChanged(bool layout) {
    if (layout) {
        layoutColumns();
    }
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void TDBGrid::applyColumns() {
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    m_model->Refresh();
    for (int i = 0; i < ColumnCount(); ++i) {
        horizontalHeader()->resizeSection(i, Column(i).Width());
    }
    verticalHeader()->setDefaultSectionSize(shownRowHeight());
    int titleHeight = m_defaultRowHeight;
    for (int i = 0; i < ColumnCount(); ++i) {
        titleHeight = std::max(titleHeight, QFontMetrics(Column(i).TitleFont()).height() + 4);
    }
    horizontalHeader()->setFixedHeight(std::max(titleHeight, QFontMetrics(m_titleFont).height() + 4));
    m_selectedIndex = std::clamp(m_selectedIndex, 0, std::max(0, ColumnCount() - 1));
    m_syncing = wasSyncing;
    syncCurrent();
}

void TDBGrid::SetDefaultRowHeight(int height) {
    m_defaultRowHeight = std::max(1, height);
    applyColumns();
}

void TDBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(shownRowHeight());
    }
}

int TDBGrid::shownRowHeight() const {
    // Never lower than the cells' text, which a scaled font makes taller than the set height.
    int height = m_defaultRowHeight;
    height = std::max(height, QFontMetrics(font()).height() + 2);
    for (const auto& column : m_columns) {
        height = std::max(height, QFontMetrics(column->Font()).height() + 2);
    }
    return height;
}

void TDBGrid::SetTitleFont(const QFont& font) {
    m_titleFont = font;
    layoutColumns();
}

QColor TDBGrid::Color() const {
    return palette().color(QPalette::Base);
}

void TDBGrid::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

QColor TDBGrid::FontColor() const {
    return palette().color(QPalette::Text);
}

void TDBGrid::SetFontColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void TDBGrid::ScaleFonts(double factor) {
    if (m_titleFont.pixelSize() > 0) {
        m_titleFont.setPixelSize(std::max(1, int(std::lround(m_titleFont.pixelSize() * factor))));
    } else if (m_titleFont.pointSizeF() > 0) {
        m_titleFont.setPointSizeF(std::max(1.0, m_titleFont.pointSizeF() * factor));
    }
    // The columns are laid out once, with every font scaled.
    BeginColumnsUpdate();
    for (const auto& column : m_columns) {
        column->ScaleFonts(factor);
    }
    m_columnsLayoutPending = true;
    EndColumnsUpdate();
}

void TDBGrid::Repaint() {
    viewport()->repaint();
    horizontalHeader()->viewport()->repaint();
    verticalHeader()->viewport()->repaint();
}

// ---- current column and field ----

void TDBGrid::SetSelectedIndex(int index) {
    if (ColumnCount() == 0) {
        return;
    }
    index = std::clamp(index, 0, ColumnCount() - 1);
    if (index == m_selectedIndex) {
        return;
    }
    writeEditor();
    if (OnColExit) {
        OnColExit(*this);
    }
    m_selectedIndex = index;
    syncCurrent();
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

void TDBGrid::SetSelectedField(TField* field) {
    for (int i = 0; i < ColumnCount(); ++i) {
        if (field != nullptr && Column(i).Field() == field) {
            SetSelectedIndex(i);
            return;
        }
    }
}

void TDBGrid::moveColumn(int index) {
    SetSelectedIndex(index);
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
        if (current.column() != m_selectedIndex) {
            SetSelectedIndex(current.column());
        }
        TDataSet* dataSet = DataSet();
        if (dataSet != nullptr && dataSet->Active()) {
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

void TDBGrid::activeChanged() {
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
    dataSetChanged();
}

void TDBGrid::recordChanged(TField* field) {
    viewport()->update();
    // The same cell: an unchanged text keeps the caret where the user put it.
    if (m_editor && !m_editor->CellModified() && (field == nullptr || field == SelectedField())) {
        fillEditor(false);
    }
}

void TDBGrid::editingChanged() {
    viewport()->update();
    verticalHeader()->viewport()->update();
}

// ---- the cell editor ----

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

bool TDBGrid::canEdit() const {
    const TDataSet* dataSet = DataSet();
    if (!(m_options & TDBGridOption::Editing) || m_readOnly || dataSet == nullptr || !dataSet->Active() ||
        !dataSet->CanModify()) {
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
        const TDataSet* dataSet = DataSet();
        // A grid that may not change its rows opens no editor either.
        if (!(m_options & TDBGridOption::Editing) || m_readOnly || dataSet == nullptr || !dataSet->Active() ||
            !dataSet->CanModify() || ColumnCount() == 0) {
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
    if (!isEditing(dataSet) && !m_link->Edit()) {
        return;
    }
    field->SetText(m_editor->text());
    m_editor->SetCellModified(false);
    m_editor->Fill(field->EditText(), false);
}

// ---- painting ----

void TDBGrid::prepareCanvas(QPainter& painter, int /*dataCol*/, TColumn& column, TGridDrawState state) {
    m_canvas.Painter = &painter;
    m_canvas.Font = column.Font();
    if (state & TGridDrawStateFlag::Selected) {
        m_canvas.BrushColor = palette().color(QPalette::Highlight);
        m_canvas.FontColor = palette().color(QPalette::HighlightedText);
    } else {
        m_canvas.BrushColor = column.Color();
        m_canvas.FontColor = column.FontColor();
    }
}

void TDBGrid::PaintCell(QPainter& painter, const QRect& rect, int row, int column) {
    if (column < 0 || column >= ColumnCount()) {
        return;
    }
    TColumn& col = Column(column);
    const TDataSet* dataSet = DataSet();
    const int current =
        dataSet != nullptr && dataSet->Active() ? std::max(0, dataSet->impl().CurrentBufferIndex()) : -1;
    TGridDrawState state;
    if (row == current) {
        state |= TGridDrawStateFlag::CurrentRow;
        const bool currentCell = column == m_selectedIndex || (m_options & TDBGridOption::RowSelect);
        if (currentCell && (m_inside || hasFocus() || (m_options & TDBGridOption::AlwaysShowSelection))) {
            state |= TGridDrawStateFlag::Selected;
        }
        if (column == m_selectedIndex && hasFocus()) {
            state |= TGridDrawStateFlag::Focused;
        }
    }
    DisplayRecordScope scope(DataSet(), row);
    painter.save();
    painter.setClipRect(rect);
    prepareCanvas(painter, column, col, state);
    // A box opened inside a paint runs an event loop that paints this grid again with the painter still
    // active, so a cell that cannot be drawn (a stored value its field cannot read, say) shows a marker
    // and its error is reported once the paint is over.
    try {
        if (m_defaultDrawing) {
            DefaultDrawColumnCell(rect, column, col, state);
        }
        if (OnDrawColumnCell) {
            OnDrawColumnCell(*this, rect, column, col, state);
        }
    } catch (const EAbort&) {
        // the silent abort: the cell keeps what was drawn
    } catch (...) {
        paintUnreadableCell(rect, col);
        reportAfterPaint(col, std::current_exception());
    }
    const QColor lines = palette().color(QPalette::Mid);
    painter.setPen(lines);
    if (m_options & TDBGridOption::RowLines) {
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    if (m_options & TDBGridOption::ColLines) {
        painter.drawLine(rect.topRight(), rect.bottomRight());
    }
    painter.restore();
    m_canvas.Painter = nullptr;
}

void TDBGrid::DefaultDrawColumnCell(const QRect& rect, int /*dataCol*/, TColumn& column,
                                    TGridDrawState /*state*/) {
    QPainter* painter = m_canvas.Painter;
    if (painter == nullptr) {
        return; // only while a cell is being painted
    }
    painter->fillRect(rect, m_canvas.BrushColor);
    const TField* field = column.Field();
    const QString text = field != nullptr ? field->DisplayText() : QString();
    painter->setPen(m_canvas.FontColor);
    painter->setFont(m_canvas.Font);
    const Qt::Alignment alignment = (column.Alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    painter->drawText(rect.adjusted(kCellMargin, 0, -kCellMargin, 0), int(alignment) | Qt::TextSingleLine,
                      text);
}

void TDBGrid::paintUnreadableCell(const QRect& rect, const TColumn& column) {
    QPainter* painter = m_canvas.Painter;
    painter->fillRect(rect, m_canvas.BrushColor);
    painter->setPen(m_canvas.FontColor);
    painter->setFont(m_canvas.Font);
    const Qt::Alignment alignment = (column.Alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    painter->drawText(rect.adjusted(kCellMargin, 0, -kCellMargin, 0), int(alignment) | Qt::TextSingleLine,
                      kUnreadableCell);
}

void TDBGrid::reportAfterPaint(const TColumn& column, std::exception_ptr error) {
    // Every repaint meets the same value again: one report per dataset, field and message is enough.
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = ErrorMessage(e);
    } catch (...) {
    }
    const TField* field = column.Field();
    const QString key = QStringLiteral("%1\n%2\n%3")
                            .arg(quintptr(DataSet()))
                            .arg(field != nullptr ? field->FieldName() : column.FieldName(), message);
    if (m_reportedPaintErrors.contains(key)) {
        return;
    }
    m_reportedPaintErrors.insert(key);
    QMetaObject::invokeMethod(
        this, [this, error] { Guarded(this, [&] { std::rethrow_exception(error); }); }, Qt::QueuedConnection);
}

void TDBGrid::PaintTitle(QPainter& painter, const QRect& rect, int column) {
    if (column < 0 || column >= ColumnCount()) {
        return;
    }
    const TColumn& col = Column(column);
    painter.save();
    painter.fillRect(rect, col.TitleColor());
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.setFont(col.TitleFont());
    painter.setPen(col.TitleFontColor());
    const Qt::Alignment alignment = (col.TitleAlignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    painter.drawText(rect.adjusted(kCellMargin, 0, -kCellMargin, 0), int(alignment) | Qt::TextSingleLine,
                     col.TitleCaption());
    painter.restore();
}

void TDBGrid::PaintIndicator(QPainter& painter, const QRect& rect, int row) {
    painter.save();
    painter.fillRect(rect, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    const TDataSet* dataSet = DataSet();
    if (dataSet != nullptr && dataSet->Active() && row == std::max(0, dataSet->impl().CurrentBufferIndex())) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.setBrush(palette().color(QPalette::ButtonText));
        const QPoint c = rect.center();
        if (dataSet->State() == TDataSetState::Insert) {
            painter.drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        } else if (dataSet->State() == TDataSetState::Edit) {
            painter.drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
            painter.drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
            painter.drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
        } else {
            const QPoint arrow[3] = {{c.x() - 2, c.y() - 4}, {c.x() + 2, c.y()}, {c.x() - 2, c.y() + 4}};
            painter.drawPolygon(arrow, 3);
        }
    }
    painter.restore();
}

// ---- keys ----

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
        // Shift+Insert and the like: pasted text is typed.
        if (event->matches(QKeySequence::Paste)) {
            EditorPaste(QGuiApplication::clipboard()->text());
            return;
        }
        // Keys that change the editor's text change the cell: the dataset goes into edit state first.
        const bool changes =
            key == Qt::Key_Delete || (key == Qt::Key_Insert && (modifiers & Qt::ShiftModifier));
        if (changes && (!canEdit() || !m_link->Edit())) {
            return;
        }
        m_editor->EditorKeyPress(event);
        return;
    }
    event->ignore();
}

bool TDBGrid::handleNavigationKey(int key, Qt::KeyboardModifiers modifiers, bool inEditor) {
    TDataSet* dataSet = DataSet();
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    switch (key) {
    case Qt::Key_Up:
        moveRow(-1);
        return true;
    case Qt::Key_Down:
        downKey();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int rows = std::max(1, viewport()->height() / std::max(1, shownRowHeight()) - 1);
        if (key == Qt::Key_PageUp) {
            moveRow(-rows);
        } else {
            moveRow(rows);
        }
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        if (ctrl) {
            if (key == Qt::Key_Home) {
                dataSet->First();
            } else {
                dataSet->Last();
            }
            return true;
        }
        if (inEditor) {
            return false;
        }
        moveColumn(key == Qt::Key_Home ? 0 : ColumnCount() - 1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (inEditor && m_editor && !ctrl) {
            // Within the text the editor moves the caret; at its ends the grid moves to the next cell.
            const bool atStart = m_editor->cursorPosition() == 0 && !m_editor->hasSelectedText();
            const bool atEnd =
                m_editor->cursorPosition() == m_editor->text().size() && !m_editor->hasSelectedText();
            if ((key == Qt::Key_Left && !atStart) || (key == Qt::Key_Right && !atEnd)) {
                return false;
            }
        }
        if (m_options & TDBGridOption::RowSelect) {
            moveRow(key == Qt::Key_Left ? -1 : 1);
        } else {
            moveColumn(m_selectedIndex + (key == Qt::Key_Left ? -1 : 1));
        }
        return true;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (alt || ctrl) {
            return false;
        }
        if (m_options & TDBGridOption::Tabs) {
            tabKey(key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        } else {
            // Tab is the window's: the focus goes on from the grid.
            const bool forward = key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
            SetEditorMode(false);
            QAbstractScrollArea::focusNextPrevChild(forward);
        }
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
        if (ctrl) {
            deleteRow();
            return true;
        }
        return false;
    case Qt::Key_Insert:
        if ((modifiers & ~Qt::KeypadModifier) == Qt::NoModifier) {
            insertRow();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TDBGrid::handleChar(QChar c, QKeyEvent* event, bool fromEditor) {
    // The key-press event sees the grid as it was when the key came: a handler that looks at the editor
    // finds none yet, or a closed one, when this character is what opens it.
    QChar k = c;
    if (OnKeyPress) {
        OnKeyPress(*this, k);
    }
    const bool typing = c.isPrint() || c.unicode() == kBackspace;
    if (typing && (!fromEditor || !m_editorMode)) {
        // Typing in the grid opens the editor over the current cell; the character then goes there.
        if ((m_options & TDBGridOption::Editing) && !m_readOnly) {
            SetEditorMode(true);
        }
    }
    if (k.unicode() == 0) {
        return;
    }
    if (!m_editorMode || !m_editor) {
        return;
    }
    const TField* field = SelectedField();
    if (k.isPrint() && field != nullptr && !TFieldDataLink::IsValidChar(*field, k)) {
        ::Beep();
        return;
    }
    switch (k.unicode()) {
    case kTab:
    case kEscape:
    case kEnter:
        return;
    default:
        break;
    }
    if (k.unicode() == kPaste) {
        EditorPaste(QGuiApplication::clipboard()->text());
        return;
    }
    const bool changes = k.isPrint() || k.unicode() == kBackspace || k.unicode() == kCut;
    if (changes) {
        if (!canEdit() || !m_link->Edit()) {
            return;
        }
    }
    if (k == c) {
        m_editor->EditorKeyPress(event);
    } else if (k.isPrint()) {
        m_editor->insert(QString(k)); // the handler replaced the character
    } else if (k.unicode() == kBackspace) {
        m_editor->backspace();
    } else if (k.unicode() == kCut) {
        m_editor->cut();
    }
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

void TDBGrid::enterKey() {
    if (!(m_options & TDBGridOption::AlwaysShowEditor)) {
        writeEditor();
    }
    QChar k(kEnter);
    if (OnKeyPress) {
        OnKeyPress(*this, k);
    }
    if (k.unicode() == kEnter && !(m_options & TDBGridOption::AlwaysShowEditor)) {
        SetEditorMode(!m_editorMode);
    }
}

void TDBGrid::escapeKey() {
    TDataSet* dataSet = DataSet();
    if (m_editor && m_editor->CellModified()) {
        fillEditor(); // the cell first
    } else if (isEditing(dataSet)) {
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

bool TDBGrid::canAppend() const {
    const TDataSet* dataSet = DataSet();
    return (m_options & TDBGridOption::Editing) && !m_readOnly && dataSet != nullptr && dataSet->Active();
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
    if ((m_options & TDBGridOption::Editing) && !m_readOnly) {
        DataSet()->Insert();
    }
}

// ---- focus ----

bool TDBGrid::ownsFocus(const QWidget* widget) const {
    return widget != nullptr && (widget == this || (m_editor && widget == m_editor.data()));
}

void TDBGrid::enterGrid() {
    m_inside = true;
    if (OnEnter) {
        OnEnter(*this);
    }
    if (m_options & TDBGridOption::AlwaysShowEditor) {
        SetEditorMode(true);
    }
}

void TDBGrid::exitGrid() {
    TDataSet* dataSet = DataSet();
    try {
        if (dataSet != nullptr && dataSet->Active()) {
            if ((m_options & TDBGridOption::CancelOnExit) && unchangedNewRow()) {
                dataSet->Cancel();
            } else {
                writeEditor();
            }
        }
    } catch (...) {
        // The focus stays in the grid; then the error is reported.
        setFocus(Qt::OtherFocusReason);
        throw;
    }
    m_inside = false;
    m_editorMode = false;
    hideEditorWidget();
    viewport()->update();
    if (OnExit) {
        OnExit(*this);
    }
}

// The keyboard's visit to the menu bar is no exit, as the old platform's menu never took the focus: the
// focus comes back to the grid or its editor, which the user finds as they left them. When the focus goes
// on from the bar to another control (a click), the grid is left then, before that control is entered.
void TDBGrid::visitMenuBar(QMenuBar* bar) {
    endMenuBarVisit();
    m_menuBarVisit = bar;
    bar->installEventFilter(this);
}

void TDBGrid::endMenuBarVisit() {
    if (m_menuBarVisit) {
        m_menuBarVisit->removeEventFilter(this);
    }
    m_menuBarVisit = nullptr;
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_menuBarVisit && event->type() == QEvent::FocusOut &&
        !windowSwitch(static_cast<QFocusEvent*>(event))) {
        endMenuBarVisit();
        if (m_inside && !ownsFocus(QApplication::focusWidget())) {
            Guarded(this, [this] { exitGrid(); });
        }
    }
    return QTableView::eventFilter(watched, event);
}

void TDBGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    if (windowSwitch(event) || m_inside) {
        viewport()->update();
        return;
    }
    Guarded(this, [this] { enterGrid(); });
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    focusLeft(event);
}

void TDBGrid::EditorFocusIn(QFocusEvent* event) {
    viewport()->update();
    if (windowSwitch(event) || m_inside) {
        return;
    }
    Guarded(this, [this] { enterGrid(); });
}

void TDBGrid::EditorFocusOut(QFocusEvent* event) {
    focusLeft(event);
}

// The focus left the grid or its editor: unless it stays within the grid, went to another window or to
// the menu bar by the keyboard, the grid is left.
void TDBGrid::focusLeft(QFocusEvent* event) {
    viewport()->update();
    if (windowSwitch(event) || !m_inside || ownsFocus(QApplication::focusWidget())) {
        return;
    }
    if (QMenuBar* bar = toMenuBar(event)) {
        visitMenuBar(bar);
        return;
    }
    Guarded(this, [this] { exitGrid(); });
}

void TDBGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex before = currentIndex();
    const bool focusedBefore = hasFocus();
    QTableView::mousePressEvent(event);
    // A second click on the current cell opens the editor.
    const QModelIndex clicked = indexAt(event->position().toPoint());
    if (focusedBefore && clicked.isValid() && clicked == before && clicked == currentIndex()) {
        Guarded(this, [this] { SetEditorMode(true); });
    }
}

// ---- geometry ----

void TDBGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    placeEditor();
}

void TDBGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    placeEditor();
}

void TDBGrid::updateGeometries() {
    QTableView::updateGeometries();
    placeEditor();
}
