// The overview on paper: the sheet read from the window and its tables, its layout on A4 pages, the print
// dialog, and the tool-bar button that opens it.
#include "ui/OverviewPrint.h"

#include "data/DataModule.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/sys/FormatSettings.h"
#include "platform/ui/MessageBox.h"
#include "ui/Hoofd.h"

#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <functional>

namespace {

constexpr qreal kMarginMm = 20;
// The right-hand column that holds the amounts.
constexpr qreal kAmountColumnMm = 35;
// The caption column of the payee's fields.
constexpr qreal kFieldCaptionMm = 45;
// The indent of a category's lines under its caption.
constexpr qreal kLineIndentMm = 6;

QPageLayout overviewLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

// A caption of the window without the blanks its labels carry for spacing.
QString caption(const QLabel* label) {
    return label ? label->text().trimmed() : QString();
}

bool hasRow(const TTable& table) {
    return table.Active() && !table.IsEmpty();
}

// A field of the current row as the window shows it; a closed or empty table shows nothing.
QString shown(const TTable& table, const char* field) {
    return hasRow(table) ? table.FieldByName(QString::fromLatin1(field)).DisplayText() : QString();
}

// An amount as the overview page shows it: a null amount shows "0".
QString shownAmount(const TTable& table, const char* field) {
    const QString text = shown(table, field);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

QString wholeAmount(qint64 value) {
    return FormatFloat(QStringLiteral("#,0"), static_cast<long double>(value));
}

Currency amountOf(const TTable& table, const char* field) {
    return hasRow(table) ? table.FieldByName(QString::fromLatin1(field)).AsCurrency() : Currency();
}

struct SheetFonts {
    QFont Title;
    QFont Heading;
    QFont Strong;
    QFont Body;
    QFont Note;
};

SheetFonts sheetFonts() {
    QFont body(QStringLiteral("MS Sans Serif"));
    body.setPointSizeF(10);
    SheetFonts fonts{body, body, body, body, body};
    fonts.Title.setPointSizeF(16);
    fonts.Title.setBold(true);
    fonts.Heading.setPointSizeF(12);
    fonts.Heading.setBold(true);
    fonts.Strong.setBold(true);
    fonts.Note.setItalic(true);
    return fonts;
}

// Lays the sheet out from the top of a page down, row by row, and starts a new page where a row does not
// fit. Where no new page can be had, what does not fit is left off.
class SheetLayout {
public:
    SheetLayout(QPainter& painter, const QRectF& page, std::function<bool()> nextPage)
        : m_painter(painter), m_page(page), m_nextPage(std::move(nextPage)), m_fonts(sheetFonts()),
          m_y(page.top()) {
        m_painter.setPen(QPen(Qt::black, mm(0.3)));
    }

    void Title(const QString& text) {
        const qreal height = textHeight(m_fonts.Title, text, m_page.width());
        if (!fits(height)) {
            return;
        }
        draw(m_fonts.Title, QRectF(m_page.left(), m_y, m_page.width(), height), Qt::AlignLeft, text);
        m_y += height + mm(2);
    }

    // The person on the left, the role on the right, with a rule under both.
    void Person(const QString& name, const QString& role) {
        const qreal height = textHeight(m_fonts.Strong, name + role, m_page.width());
        if (!fits(height + mm(2))) {
            return;
        }
        const QRectF line(m_page.left(), m_y, m_page.width(), height);
        draw(m_fonts.Strong, line, Qt::AlignLeft, name);
        draw(m_fonts.Body, line, Qt::AlignRight, role);
        m_y += height + mm(1);
        rule(m_page.left(), m_page.right());
        m_y += mm(3);
    }

    // A section heading stays on the page of the row after it.
    void Heading(const QString& text) {
        const qreal height = textHeight(m_fonts.Heading, text, m_page.width());
        if (!fits(height + mm(2) + rowHeight())) {
            return;
        }
        m_y += mm(2);
        draw(m_fonts.Heading, QRectF(m_page.left(), m_y, m_page.width(), height), Qt::AlignLeft, text);
        m_y += height + mm(1);
    }

    void Subheading(const QString& text) {
        const qreal height = textHeight(m_fonts.Strong, text, m_page.width());
        if (!fits(height + mm(1) + rowHeight())) {
            return;
        }
        m_y += mm(1);
        draw(m_fonts.Strong, QRectF(m_page.left(), m_y, m_page.width(), height), Qt::AlignLeft, text);
        m_y += height;
    }

    // A caption with its amount in the right-hand column; a long caption wraps within its own column.
    void Amount(const QString& captionText, const QString& amount, qreal indentMm = 0, bool strong = false) {
        const QFont& font = strong ? m_fonts.Strong : m_fonts.Body;
        const qreal left = m_page.left() + mm(indentMm);
        const qreal amountLeft = m_page.right() - mm(kAmountColumnMm);
        const qreal captionWidth = amountLeft - mm(2) - left;
        const qreal height = qMax(textHeight(font, captionText, captionWidth), rowHeight());
        if (!fits(height)) {
            return;
        }
        draw(font, QRectF(left, m_y, captionWidth, height), Qt::AlignLeft | Qt::TextWordWrap, captionText);
        draw(font, QRectF(amountLeft, m_y, mm(kAmountColumnMm), rowHeight()), Qt::AlignRight, amount);
        m_y += height;
    }

    // A rule over the amount column: what is above it is added up below it.
    void SumRule() {
        if (!fits(mm(1.5))) {
            return;
        }
        m_y += mm(0.5);
        rule(m_page.right() - mm(kAmountColumnMm), m_page.right());
        m_y += mm(1);
    }

    // A caption and its value beside it, as the window puts a field beside its label.
    void Field(const QString& captionText, const QString& value) {
        const qreal valueLeft = m_page.left() + mm(kFieldCaptionMm);
        const qreal height = qMax(textHeight(m_fonts.Body, value, m_page.right() - valueLeft), rowHeight());
        if (!fits(height)) {
            return;
        }
        draw(m_fonts.Body, QRectF(m_page.left(), m_y, mm(kFieldCaptionMm) - mm(2), rowHeight()),
             Qt::AlignLeft, captionText);
        draw(m_fonts.Body, QRectF(valueLeft, m_y, m_page.right() - valueLeft, height),
             Qt::AlignLeft | Qt::TextWordWrap, value);
        m_y += height;
    }

    void Note(const QString& text, qreal indentMm) {
        const qreal left = m_page.left() + mm(indentMm);
        const qreal height = qMax(textHeight(m_fonts.Note, text, m_page.right() - left), rowHeight());
        if (!fits(height)) {
            return;
        }
        draw(m_fonts.Note, QRectF(left, m_y, m_page.right() - left, height), Qt::AlignLeft, text);
        m_y += height;
    }

    void Finish() {
        if (!m_ended) {
            footer();
        }
    }

private:
    qreal mm(qreal millimetres) const { return millimetres * m_painter.device()->logicalDpiY() / 25.4; }

    qreal rowHeight() {
        m_painter.setFont(m_fonts.Body);
        return m_painter.fontMetrics().height() * 1.25;
    }

    qreal textHeight(const QFont& font, const QString& text, qreal width) {
        m_painter.setFont(font);
        const QRectF bounds =
            m_painter.boundingRect(QRectF(0, 0, qMax<qreal>(width, 1), 1e6), Qt::TextWordWrap, text);
        return qMax(bounds.height(), qreal(m_painter.fontMetrics().height()));
    }

    void draw(const QFont& font, const QRectF& rect, int flags, const QString& text) {
        m_painter.setFont(font);
        m_painter.drawText(rect, flags | Qt::AlignTop, text);
    }

    void rule(qreal left, qreal right) { m_painter.drawLine(QPointF(left, m_y), QPointF(right, m_y)); }

    // Whether `height` fits below the current row, on this page or on a new one.
    bool fits(qreal height) {
        if (m_ended) {
            return false;
        }
        if (m_y + height <= footerTop() || m_y == m_page.top()) {
            return true;
        }
        footer();
        if (!m_nextPage()) {
            m_ended = true;
            return false;
        }
        ++m_pageNumber;
        m_y = m_page.top();
        return true;
    }

    qreal footerTop() {
        m_painter.setFont(m_fonts.Note);
        return m_page.bottom() - m_painter.fontMetrics().height() - mm(3);
    }

    void footer() {
        m_painter.setFont(m_fonts.Note);
        const qreal height = m_painter.fontMetrics().height();
        draw(m_fonts.Note, QRectF(m_page.left(), m_page.bottom() - height, m_page.width(), height),
             Qt::AlignRight, QStringLiteral("Pagina %1").arg(m_pageNumber));
    }

    QPainter& m_painter;
    QRectF m_page;
    std::function<bool()> m_nextPage;
    SheetFonts m_fonts;
    qreal m_y;
    int m_pageNumber = 1;
    bool m_ended = false;
};

void paintSheet(const OverviewSheet& sheet, QPainter& painter, const QRectF& page,
                std::function<bool()> nextPage) {
    SheetLayout layout(painter, page, std::move(nextPage));
    layout.Title(QStringLiteral("Overzicht Alimentatie"));
    layout.Person(sheet.Name, sheet.Role);

    layout.Heading(QStringLiteral("Betalingen"));
    for (const OverviewSheet::Category& category : sheet.Categories) {
        layout.Subheading(category.Caption);
        if (category.Lines.isEmpty()) {
            layout.Note(QStringLiteral("Geen betalingen"), kLineIndentMm);
        }
        for (const OverviewSheet::Row& line : category.Lines) {
            layout.Amount(line.Caption, line.Value, kLineIndentMm);
        }
    }
    if (!sheet.Uncategorised.isEmpty()) {
        layout.Subheading(QStringLiteral("Zonder categorie (in geen totaal)"));
        for (const OverviewSheet::Row& line : sheet.Uncategorised) {
            layout.Amount(line.Caption, line.Value, kLineIndentMm);
        }
    }

    layout.Heading(QStringLiteral("Totalen"));
    for (const OverviewSheet::Category& category : sheet.Categories) {
        layout.Amount(category.Caption, category.Total);
    }
    layout.SumRule();
    layout.Amount(sheet.TotalCaption, sheet.Total, 0, true);

    layout.Heading(QStringLiteral("Verdeling"));
    layout.Amount(sheet.ShareCaption, sheet.Share + QLatin1Char('%'));
    layout.Amount(QStringLiteral("Deel belastingplichtige"), sheet.TaxpayerPart);
    layout.Amount(QStringLiteral("Deel partner"), sheet.PartnerPart);

    layout.Heading(QStringLiteral("Betaald aan"));
    for (const OverviewSheet::Row& field : sheet.Payee) {
        layout.Field(field.Caption, field.Value);
    }
    layout.Finish();
}

} // namespace

OverviewSheet CollectOverview(const TFrm_Hoofd& window) {
    OverviewSheet sheet;
    sheet.Name = window.StatusNameText(1).trimmed();
    sheet.Role = window.StatusNameText(2).trimmed();

    const TTable& totals = *DataModule1->Tbl_Totalen;
    const struct {
        const QLabel* label;
        const char* total;
    } categories[] = {
        {window.Label4, "ALIMEN_CAT1"}, {window.Label5, "ALIMEN_CAT2"}, {window.Label1, "ALIMEN_CAT3"},
        {window.Label8, "ALIMEN_CAT4"}, {window.Label2, "ALIMEN_CAT5"},
    };
    for (const auto& c : categories) {
        sheet.Categories.append({caption(c.label), {}, shownAmount(totals, c.total)});
    }
    sheet.TotalCaption = caption(window.Label6);
    sheet.Total = shownAmount(totals, "CALC_TOTAAL");

    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
    const TField& category = lines.FieldByName(QStringLiteral("CAT"));
    const TField& description = lines.FieldByName(QStringLiteral("OMSCHRIJVING"));
    const TField& amount = lines.FieldByName(QStringLiteral("BEDRAG"));
    ForEachRecord(lines, [&] {
        const QString amountText = amount.DisplayText();
        const OverviewSheet::Row line{description.AsString(),
                                      amountText.isEmpty() ? QStringLiteral("0") : amountText};
        const QString code = category.AsString().trimmed();
        const int index = code.size() == 1 ? code.at(0).unicode() - '1' : -1;
        if (index >= 0 && index < sheet.Categories.size()) {
            sheet.Categories[index].Lines.append(line);
        } else {
            sheet.Uncategorised.append(line);
        }
    });

    const TTable& general = *DataModule1->Tbl_Pga_AlimentatieAlg;
    sheet.ShareCaption = caption(window.Label3);
    const QString share = shown(general, "AANDEELPARTNER");
    sheet.Share = share.isEmpty() ? QStringLiteral("0") : share;
    // The parts as the close writes them: the same share and total, the same routine.
    const Currency shareValue = amountOf(general, "AANDEELPARTNER");
    const Currency total = amountOf(totals, "CALC_TOTAAL");
    sheet.TaxpayerPart = wholeAmount(TaxpayerPart(shareValue, total));
    sheet.PartnerPart = wholeAmount(PartnerPart(shareValue, total));

    const struct {
        const QLabel* label;
        const char* field;
    } payee[] = {
        {window.Label11, "BET_AAN_NAAM"},     {window.Label12, "BET_AAN_ADRES"},
        {window.Label13, "BET_AAN_POSTCODE"}, {window.Label14, "BET_AAN_WOONPLAATS"},
        {window.Label16, "BET_AAN_LAND"},     {window.Label15, "BET_AAN_GEBOORTEDATUM"},
    };
    for (const auto& p : payee) {
        sheet.Payee.append({caption(p.label), shown(general, p.field)});
    }
    return sheet;
}

void PrepareOverviewPage(QPagedPaintDevice& device) {
    device.setPageLayout(overviewLayout());
}

bool RenderOverview(const OverviewSheet& sheet, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    paintSheet(sheet, painter, QRectF(0, 0, device.width(), device.height()),
               [&device] { return device.newPage(); });
    return painter.end();
}

QImage OverviewPicture(const OverviewSheet& sheet, int dotsPerInch) {
    const QPageLayout layout = overviewLayout();
    const QRect full = layout.fullRectPixels(dotsPerInch);
    const QRect paper = layout.paintRectPixels(dotsPerInch);
    QImage image(full.size(), QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dotsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(paper.topLeft());
    paintSheet(sheet, painter, QRectF(QPointF(0, 0), QSizeF(paper.size())), [] { return false; });
    return image;
}

bool PrintOverview(TFrm_Hoofd& window) {
    const OverviewSheet sheet = CollectOverview(window);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Overzicht Alimentatie"));
    PrepareOverviewPage(printer);
    QPrintDialog dialog(&printer, &window);
    dialog.setWindowTitle(QStringLiteral("Overzicht afdrukken"));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    if (!RenderOverview(sheet, printer)) {
        ShowMessageBox(TMsgKind::Error, QStringLiteral("Het overzicht kon niet worden afgedrukt."));
    }
    return true;
}
