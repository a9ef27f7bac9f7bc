// How the grid paints its cells, titles and row indicator.
#include "DBGridPrivate.h"
#include "platform/db/Field.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"

#include <QPainter>

namespace {

constexpr int kCellMargin = 2;

// A cell's or a title's text: one line within the margins, centred upright, aligned as its column says.
void drawAligned(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text) {
    const Qt::Alignment flags = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    painter.drawText(rect.adjusted(kCellMargin, 0, -kCellMargin, 0), int(flags) | Qt::TextSingleLine, text);
}

// A cell's text in the canvas's font and colour.
void drawCanvasText(const TGridCanvas& canvas, const QRect& rect, const TColumn& column,
                    const QString& text) {
    canvas.Painter->setPen(canvas.FontColor);
    canvas.Painter->setFont(canvas.Font);
    drawAligned(*canvas.Painter, rect, column.Alignment(), text);
}

} // namespace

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
        DefaultDrawColumnCell(rect, column, col, state);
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
    drawCanvasText(m_canvas, rect, column, text);
}

void TDBGrid::paintUnreadableCell(const QRect& rect, const TColumn& column) {
    m_canvas.Painter->fillRect(rect, m_canvas.BrushColor);
    drawCanvasText(m_canvas, rect, column, kUnreadableCell);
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
    drawAligned(painter, rect, col.TitleAlignment(), col.TitleCaption());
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
