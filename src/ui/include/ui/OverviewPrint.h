#pragma once

#include <QImage>
#include <QList>
#include <QString>

class QPagedPaintDevice;
class QWidget;
class TFrm_Hoofd;

// The overview on paper: what it shows, read from the window and its tables as they stand, every value
// as a text in the window's own formats.
struct OverviewSheet {
    struct Row {
        QString Caption;
        QString Value;
    };
    struct Category {
        QString Caption;  // the overview page's caption of the category
        QList<Row> Lines; // description and amount of each payment line of the category
        QString Total;    // the stored total, as the overview page shows it
    };

    QString Name; // the person and the role, as the status bars name them
    QString Role;
    QList<Category> Categories; // the five, in their order
    QList<Row> Uncategorised;   // lines whose category is none of the five: counted in no total
    QString TotalCaption;
    QString Total;
    QString ShareCaption;
    QString Share;        // the partner's share in percent
    QString TaxpayerPart; // the two parts the close writes
    QString PartnerPart;
    QList<Row> Payee; // caption and value of each field of the payee
};

// The sheet of the window's taxpayer. The split comes from the routine the close writes it with.
OverviewSheet CollectOverview(const TFrm_Hoofd& window);

// Sets a device to A4 portrait with the margins the overview is laid out for.
void PrepareOverviewPage(QPagedPaintDevice& device);

// Paints the sheet on the device, on as many pages as its lines take. False when the device cannot be
// painted on (a file that cannot be written, say).
bool RenderOverview(const OverviewSheet& sheet, QPagedPaintDevice& device);

// The sheet's first page as a picture of a whole A4 sheet at `dotsPerInch`.
QImage OverviewPicture(const OverviewSheet& sheet, int dotsPerInch = 96);

// Lets the user choose a printer, or a PDF file, in the print dialog and prints the overview there.
// False when the user cancelled.
bool PrintOverview(TFrm_Hoofd& window);
