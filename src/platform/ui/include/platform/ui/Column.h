#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

class TDBGrid;
class TField;

// A column of a TDBGrid: the field it shows and how. Unset properties follow the field and the grid
// (alignment from the field, colours and fonts from the grid, the title from the field's name).
class TColumn {
public:
    TColumn(TDBGrid& grid, const QString& fieldName);
    TColumn(const TColumn&) = delete;
    TColumn& operator=(const TColumn&) = delete;

    TDBGrid& Grid() const { return m_grid; }
    int Index() const;

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // The field while the grid's dataset is open; nullptr otherwise.
    TField* Field() const;

    // Width in pixels; by default the field's display width in the grid's font (and at least the title's).
    int Width() const;
    void SetWidth(int width);
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment alignment);
    // Cell background and text.
    QColor Color() const;
    void SetColor(const QColor& color);
    QFont Font() const;
    void SetFont(const QFont& font);
    QColor FontColor() const;
    void SetFontColor(const QColor& color);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // The title: the field's name, or the name the column was given while the field is not there.
    QString TitleCaption() const;
    Qt::Alignment TitleAlignment() const { return m_titleAlignment; }
    void SetTitleAlignment(Qt::Alignment alignment);
    QFont TitleFont() const;
    void SetTitleFont(const QFont& font);
    QColor TitleFontColor() const;
    void SetTitleFontColor(const QColor& color);
    QColor TitleColor() const;
    void SetTitleColor(const QColor& color);

    // Scales the fonts the column sets itself (the resizer's font scaling).
    void ScaleFonts(double factor);

private:
    void changed(bool layout);

    TDBGrid& m_grid;
    QString m_fieldName;
    std::optional<int> m_width;
    std::optional<Qt::Alignment> m_alignment;
    QColor m_color;
    std::optional<QFont> m_font;
    QColor m_fontColor;
    bool m_readOnly = false;
    Qt::Alignment m_titleAlignment = Qt::AlignLeft;
    std::optional<QFont> m_titleFont;
    QColor m_titleFontColor;
    QColor m_titleColor;
};
