#include "data/PaymentImport.h"

#include "data/DataModule.h"
#include "platform/db/DriverError.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"

void AppendPaymentLines(TDataModule1& dm, const QList<BankTransfer>& transfers, int category) {
    if (category < 1 || category > 5) {
        throw ERangeError(QStringLiteral("Categorie %1 bestaat niet").arg(category));
    }
    if (transfers.isEmpty()) {
        return;
    }
    TTable& lines = *dm.Tbl_Pga_Alimentatie;
    // The user's own pending line is not part of the import: posted (or refused) on its own.
    lines.CheckBrowseMode();
    const QString database = lines.DatabaseName();
    QSqlError error;
    if (!Session().StartTransaction(database, error)) {
        ThrowDriverError(QStringLiteral("Cannot start a transaction"), error);
    }
    try {
        const int size = lines.FieldByName(QStringLiteral("OMSCHRIJVING")).Size();
        for (const BankTransfer& transfer : transfers) {
            lines.Append();
            lines.FieldByName(QStringLiteral("CAT")).SetAsString(QString::number(category));
            lines.FieldByName(QStringLiteral("OMSCHRIJVING"))
                .SetAsString(PaymentLineDescription(transfer, size));
            lines.FieldByName(QStringLiteral("BEDRAG")).SetAsCurrency(transfer.Amount);
            lines.Post();
        }
        if (!Session().Commit(database, error)) {
            ThrowDriverError(QStringLiteral("Cannot save changes"), error);
        }
    } catch (...) {
        Session().Rollback(database);
        // The lines posted before the failure are gone again: the dataset reads what is stored.
        try {
            lines.Cancel();
            lines.Refresh();
        } catch (...) {
            // the first error is the one reported
        }
        throw;
    }
    lines.FlushBuffers();
    lines.Refresh();
    dm.ComputeCategoryTotals();
}
