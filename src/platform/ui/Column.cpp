#include "platform/ui/Column.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"

#include <QFontMetrics>
#include <cmath>

namespace {

QFont scaledFont(QFont font, double factor) {
    // A QFont holds its size in pixels or points, and the unit not in use reads as -1. The floor
    // keeps the size valid for Qt: 8 pixels at factor 0.05 rounds to 0 and becomes 1.
    if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    } else if (font.pointSizeF() > 0) {
        font.setPointSizeF(std::max(1.0, font.pointSizeF() * factor));
    }
    return font;
}

} // namespace

TColumn::TColumn(TDBGrid& grid, const QString& fieldName) : m_grid(grid), m_fieldName(fieldName) {}

int TColumn::Index() const {
    for (int i = 0; i < m_grid.ColumnCount(); ++i) {
        // Matched by address, since a column cannot be copied; -1 means the grid does not hold it.
        if (&m_grid.Column(i) == this) {
            return i;
        }
    }
    return -1;
}

void TColumn::SetFieldName(const QString& name) {
    m_fieldName = name;
    changed(true);
}

TField* TColumn::Field() const {
    const TDataSet* dataSet = m_grid.DataSet();
    if (dataSet == nullptr || !dataSet->Active() || m_fieldName.isEmpty()) {
        return nullptr;
    }
    // Looked up by name on each call, so no field pointer is kept.
    return dataSet->FindField(m_fieldName);
}

int TColumn::Width() const {
    if (m_width) {
        return *m_width;
    }
    const TField* field = Field();
    const int chars = field != nullptr ? field->DisplayWidth() : 10;
    // With 10 characters and a '0' 7 pixels wide this gives 74; a title 90 pixels wide raises it
    // to 94.
    int width = chars * QFontMetrics(Font()).horizontalAdvance(QLatin1Char('0')) + 4;
    if (m_grid.Options() & TDBGridOption::Titles) {
        width = std::max(width, QFontMetrics(TitleFont()).horizontalAdvance(TitleCaption()) + 4);
    }
    return width;
}

void TColumn::SetWidth(int width) {
    // A first width is stored even if it equals the computed one, which ends the automatic sizing.
    if (!m_width || *m_width != width) {
        m_width = std::max(0, width);
        changed(true);
    }
}

Qt::Alignment TColumn::Alignment() const {
    if (m_alignment) {
        return *m_alignment;
    }
    const TField* field = Field();
    return field != nullptr ? field->Alignment() : Qt::Alignment(Qt::AlignLeft);
}

void TColumn::SetAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    changed(false);
}

QColor TColumn::Color() const {
    // An invalid colour means unset, so passing QColor() to the setter restores the grid's colour.
    return m_color.isValid() ? m_color : m_grid.Color();
}

void TColumn::SetColor(const QColor& color) {
    m_color = color;
    changed(false);
}

QFont TColumn::Font() const {
    return m_font ? *m_font : m_grid.font();
}

void TColumn::SetFont(const QFont& font) {
    m_font = font;
    changed(true);
}

QColor TColumn::FontColor() const {
    return m_fontColor.isValid() ? m_fontColor : m_grid.FontColor();
}

void TColumn::SetFontColor(const QColor& color) {
    m_fontColor = color;
    changed(false);
}

QString TColumn::TitleCaption() const {
    const TField* field = Field();
    return field != nullptr ? field->FieldName() : m_fieldName;
}

void TColumn::SetTitleAlignment(Qt::Alignment alignment) {
    m_titleAlignment = alignment;
    changed(false);
}

QFont TColumn::TitleFont() const {
    return m_titleFont ? *m_titleFont : m_grid.TitleFont();
}

void TColumn::SetTitleFont(const QFont& font) {
    m_titleFont = font;
    changed(true);
}

QColor TColumn::TitleFontColor() const {
    return m_titleFontColor.isValid() ? m_titleFontColor : m_grid.palette().color(QPalette::ButtonText);
}

void TColumn::SetTitleFontColor(const QColor& color) {
    m_titleFontColor = color;
    changed(false);
}

QColor TColumn::TitleColor() const {
    return m_titleColor.isValid() ? m_titleColor : m_grid.palette().color(QPalette::Button);
}

void TColumn::SetTitleColor(const QColor& color) {
    m_titleColor = color;
    changed(false);
}

void TColumn::ScaleFonts(double factor) {
    // Inherited fonts are skipped: storing a scaled copy would detach the column from the grid's
    // font.
    if (m_font) {
        m_font = scaledFont(*m_font, factor);
    }
    if (m_titleFont) {
        m_titleFont = scaledFont(*m_titleFont, factor);
    }
    changed(true);
}

void TColumn::changed(bool layout) {
    m_grid.ColumnChanged(layout);
}
