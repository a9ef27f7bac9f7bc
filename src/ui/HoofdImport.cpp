// Payments read from a bank's CSV export: the file, the preview, and the payment lines it adds.
#include "data/BankStatement.h"
#include "data/Commits.h"
#include "data/DataModule.h"
#include "data/FailureText.h"
#include "data/PaymentImport.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBox.h"
#include "ui/Hoofd.h"
#include "ui/ImportDialog.h"
#include "ui/PageControl.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

namespace {

// Far more than a bank's export of several years; a larger file is not read into memory.
constexpr qint64 kLargestStatement = 64LL * 1024 * 1024;

// The folder of the statement read last, where the next file dialog starts.
QString& lastFolder() {
    static QString folder;
    return folder;
}

QByteArray readStatementFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EBankStatementError(
            QStringLiteral("Het bestand \"%1\" kan niet worden geopend: %2. Er is niets "
                           "ingelezen.")
                .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    if (file.size() > kLargestStatement) {
        throw EBankStatementError(
            QStringLiteral("Het bestand \"%1\" is te groot voor een afschrift van de bank. "
                           "Er is niets ingelezen.")
                .arg(QDir::toNativeSeparators(path)));
    }
    return file.readAll();
}

} // namespace

void TFrm_Hoofd::UpdateImportItem() {
    Importeren1->setEnabled(PageControl1->currentIndex() == 0 && !m_readOnly && m_tablesOpened);
}

void TFrm_Hoofd::Importeren1Click() {
    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
    if (PageControl1->currentIndex() != 0 || m_readOnly || !m_tablesOpened || !lines.Active()) {
        return;
    }
    // The line being typed is finished first, as before any other command: an empty new line goes, a
    // changed one is posted, and a refused post stops the import with its own message.
    NoEmptyRecord(DBGrid_Alimentatie);
    PostPendingTables();
    // However the dialogs end, the keys go back to the window and its grid.
    const auto backToTheGrid = qScopeGuard([this] {
        activateWindow();
        DBGrid_Alimentatie->setFocus();
    });

    QFileDialog files(this, QStringLiteral("Afschrift van de bank importeren"),
                      lastFolder().isEmpty() ? QDir::homePath() : lastFolder(),
                      QStringLiteral("CSV-bestanden (*.csv *.txt);;Alle bestanden (*)"));
    files.setObjectName(QStringLiteral("ImportFileDialog"));
    // Qt's own dialog, the same on every desktop, and one that keys and tests can reach.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    files.setFileMode(QFileDialog::ExistingFile);
    files.setLabelText(QFileDialog::LookIn, QStringLiteral("Zoeken in:"));
    files.setLabelText(QFileDialog::FileName, QStringLiteral("Bestandsnaam:"));
    files.setLabelText(QFileDialog::FileType, QStringLiteral("Bestandstype:"));
    files.setLabelText(QFileDialog::Accept, QStringLiteral("Openen"));
    files.setLabelText(QFileDialog::Reject, QStringLiteral("Annuleren"));
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = files.selectedFiles().constFirst();
    lastFolder() = QFileInfo(path).absolutePath();

    BankStatement statement;
    try {
        statement = ReadBankStatement(readStatementFile(path));
    } catch (const EBankStatementError& error) {
        ShowMessageBox(TMsgKind::Error, error.Message());
        return;
    }
    if (statement.Outgoing.isEmpty()) {
        ShowMessageBox(TMsgKind::Warning,
                       QStringLiteral("Het bestand bevat geen afschrijvingen. Er is niets ingelezen."));
        return;
    }

    QStringList categories = HintLines(0);
    for (QString& category : categories) {
        category = category.trimmed().remove(QRegularExpression(QStringLiteral("^Categorie ")));
    }
    // The taxpayer's lines by description and amount: a transfer that became one of them is offered again
    // only as already read.
    const int size = lines.FieldByName(QStringLiteral("OMSCHRIJVING")).Size();
    const auto key = [](const QString& description, Currency amount) {
        return QStringLiteral("%1|%2").arg(description).arg(amount.Scaled());
    };
    QSet<QString> present;
    ForEachRecord(lines, [&] {
        present.insert(key(lines.FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(),
                           lines.FieldByName(QStringLiteral("BEDRAG")).AsCurrency()));
    });
    ImportDialog preview(
        GroupByCounterparty(statement.Outgoing), categories,
        [&](const BankTransfer& transfer) {
            return present.contains(key(PaymentLineDescription(transfer, size), transfer.Amount));
        },
        this);
    if (preview.exec() != QDialog::Accepted) {
        return;
    }
    const QList<BankTransfer> chosen = preview.ChosenTransfers();
    if (chosen.isEmpty()) {
        return;
    }
    try {
        AppendPaymentLines(*DataModule1, chosen, preview.ChosenCategory());
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& error) {
        // A refused post has said why; this says what it means for the import.
        const QString nothing =
            QStringLiteral("De gekozen betalingen zijn niet ingelezen: geen ervan is opgeslagen.");
        ShowMessageBox(TMsgKind::Error, error.Reported() ? nothing
                                                         : ExplainedFailure(error, TUndone::ChangeNotSaved) +
                                                               QLatin1Char('\n') + nothing);
    }
    if (lines.Active()) {
        lines.Last();
    }
}
