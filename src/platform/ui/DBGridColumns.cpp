// The grid's columns: the declared ones or one for every field, and how they are laid out.
#include "DBGridPrivate.h"
#include "platform/db/Field.h"
#include "platform/sys/Exception.h"
#include "platform/ui/DBGrid.h"

#include <QEvent>
#include <QHeaderView>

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

void TDBGrid::UpdateColumns(const std::function<void()>& change) {
    ++m_columnsUpdates;
    try {
        change();
    } catch (...) {
        endColumnsUpdate();
        throw;
    }
    endColumnsUpdate();
}

void TDBGrid::endColumnsUpdate() {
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

void TDBGrid::ScaleFonts(double factor) {
    if (m_titleFont.pixelSize() > 0) {
        m_titleFont.setPixelSize(std::max(1, int(std::lround(m_titleFont.pixelSize() * factor))));
    } else if (m_titleFont.pointSizeF() > 0) {
        m_titleFont.setPointSizeF(std::max(1.0, m_titleFont.pointSizeF() * factor));
    }
    // The columns are laid out once, with every font scaled.
    UpdateColumns([&] {
        for (const auto& column : m_columns) {
            column->ScaleFonts(factor);
        }
        m_columnsLayoutPending = true;
    });
}
