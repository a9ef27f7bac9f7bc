// Showing, moving, system commands and closing: where the window meets the tables and the host.
#include "data/CallContext.h"
#include "data/Commits.h"
#include "data/DataModule.h"
#include "data/FailureText.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"
#include "platform/sys/HostWindow.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridInplaceEdit.h"
#include "platform/ui/MessageBox.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"

#include <QPlainTextEdit>

namespace {

// The detail tables in the order they are linked to the taxpayer, with their index.
struct DetailLink {
    TTable* table;
    const char* index;
};

QList<DetailLink> detailLinks(TDataModule1& dm) {
    return {{dm.Tbl_Pga_AlimentatieAlg, "Index_Pga_AlimentatieAlg"},
            {dm.Tbl_Pga_Alimentatie, "Index_Pga_Alimentatie"},
            {dm.Tbl_Totalen, "Index_Totalen"},
            {dm.Tbl_B_EindTotalen, "Index_Totalen"},
            {dm.Tbl_P_EindTotalen, "Index_Totalen"}};
}

void openIfClosed(TTable* table) {
    if (!table->Active()) {
        table->Open();
    }
}

// A changed row being edited is posted and saved, an unchanged one is dropped.
void finishPendingRow(TTable& table) {
    if (table.State() != TDataSetState::Edit && table.State() != TDataSetState::Insert) {
        return;
    }
    table.CheckBrowseMode();
    table.FlushBuffers();
}

// Whether the dataset behind a data-aware control still holds a row being edited.
bool isPending(QWidget* control) {
    if (auto* editor = qobject_cast<TDBGridInplaceEdit*>(control)) {
        control = &editor->Grid();
    }
    TDataSource* source = nullptr;
    if (auto* grid = qobject_cast<TDBGrid*>(control)) {
        source = grid->DataSource();
    } else if (auto* edit = qobject_cast<TDBEdit*>(control)) {
        source = edit->DataSource();
    }
    const TDataSet* dataSet = source != nullptr ? source->DataSet() : nullptr;
    return dataSet != nullptr &&
           (dataSet->State() == TDataSetState::Edit || dataSet->State() == TDataSetState::Insert);
}

void closeIfOpen(TTable* table) {
    if (table->Active()) {
        table->Close();
    }
}

} // namespace

void TFrm_Hoofd::FormShow(TForm&) {
    HideHostWindow(CallContext.HostWindow);
    PageControl1->SetActivePage(0);
    DBGrid_Alimentatie->SetDefaultRowHeight(20);

    m_tablesOpened = false;
    m_readOnly = false;
    TDataModule1& dm = *DataModule1;
    try {
        // The taxpayer is sought before the other tables open, so that those linked to it since the last
        // call read its rows at once; the payee's table, open since then, follows the taxpayers only when
        // the taxpayer is found, not their first row on the way. Whether it was found is told once they
        // are open: a table that cannot be opened is told first.
        TTable& taxpayers = *dm.Tbl_Belastingplichtige;
        bool found = false;
        taxpayers.DisableControls();
        try {
            openIfClosed(&taxpayers);
            taxpayers.SetKey();
            taxpayers.FieldByName(QStringLiteral("ID")).SetAsInteger(CallContext.BelplichtigeId);
            found = taxpayers.GotoKey();
        } catch (...) {
            taxpayers.EnableControls();
            throw;
        }
        taxpayers.EnableControls();
        for (TTable* table : {dm.Tbl_Pga_Alimentatie, dm.Tbl_Pga_AlimentatieAlg, dm.Tbl_B_EindTotalen,
                              dm.Tbl_P_EindTotalen}) {
            openIfClosed(table);
        }
        if (!found) {
            ShowMessageBox(TMsgKind::Error, QStringLiteral("Kan record niet vinden"));
            // Linked to whatever taxpayer row is current, the detail tables would show and change another
            // taxpayer's rows; without a taxpayer they stay closed and the window shows nothing to edit.
            for (const DetailLink& link : detailLinks(dm)) {
                closeIfOpen(link.table);
            }
            return;
        }
        openIfClosed(dm.Tbl_Totalen);
        for (const DetailLink& link : detailLinks(dm)) {
            link.table->SetIndexName(QString::fromLatin1(link.index));
            link.table->SetMasterSource(dm.DtSrc_Belastingplichtige);
            link.table->SetMasterFields(QStringLiteral("ID"));
        }
        m_tablesOpened = true;
        if (!dm.Tbl_Pga_Alimentatie->CanModify()) {
            m_readOnly = true;
            DBGrid_Alimentatie->SetReadOnly(true);
            Nieuw1->setEnabled(false);
            ShowMessageBox(
                TMsgKind::Warning,
                QStringLiteral("De database kan alleen worden gelezen: u kunt de gegevens bekijken, "
                               "maar niet wijzigen. Bij het sluiten wordt niets opgeslagen."));
        }
        DBGrid_Alimentatie->setFocus();
        showHint(DBGrid_Alimentatie->SelectedIndex());
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& error) {
        ShowMessageBox(TMsgKind::Error, QStringLiteral("Fout bij openen tabellen \n\r") + error.Message());
        // Tables opened before the failure are unlinked or still follow whatever taxpayer row is current:
        // they would offer another taxpayer's rows. As without a taxpayer, they stay closed.
        if (!m_tablesOpened) {
            for (const DetailLink& link : detailLinks(dm)) {
                closeIfOpen(link.table);
            }
        }
    }
}

void TFrm_Hoofd::HoldHostPosition(TForm&) {
    // At the host's place as far as the screen's area allows: made smaller there, or else moved in.
    QRect held(CallContext.HostLeft, CallContext.HostTop, Width(), Height());
    if (const QRect area = PrimaryScreenAvailableArea(); area.isValid()) {
        held = FitIntoArea(held, area, m_smallestUsableSize);
    }
    if (held.width() != Width()) {
        SetWidth(held.width());
    }
    if (held.height() != Height()) {
        SetHeight(held.height());
    }
    if (Left() != held.left()) {
        SetLeft(held.left());
    }
    if (Top() != held.top()) {
        SetTop(held.top());
    }
}

void TFrm_Hoofd::CommitOnSystemCommand(TForm&, TSystemCommand command, bool& allow) {
    const bool closing = command == TSystemCommand::Close;
    if (m_readOnly || (closing && leaveWithoutSaving())) {
        return;
    }
    try {
        NoEmptyRecord(DBGrid_Alimentatie);
    } catch (const EAbort&) {
        // NoEmptyRecord has reported its error: the command is not carried out.
        allow = false;
        m_closeFailed = m_closeFailed || closing;
        return;
    }
    QWidget* const control = ActiveControl();
    try {
        CommitAndRecalculate(control);
    } catch (const Exception& error) {
        if (!closing) {
            throw;
        }
        // The close does not go on: the next one offers to leave without saving.
        allow = false;
        m_closeFailed = true;
        reportFailedClose(error);
        return;
    }
    // The commit has reported why the row could not be posted: the close stops here instead of trying
    // the same post again and reporting it twice.
    if (closing && isPending(control)) {
        allow = false;
        m_closeFailed = true;
    }
}

void TFrm_Hoofd::Afsluiten1Click() {
    if (m_readOnly || leaveWithoutSaving()) {
        Close();
        return;
    }
    try {
        NoEmptyRecord(DBGrid_Alimentatie);
        PostPendingTables();
        CommitAndRecalculate(ActiveControl());
    } catch (const Exception& error) {
        m_closeFailed = true;
        reportFailedClose(error);
        throw;
    } catch (...) {
        m_closeFailed = true;
        throw;
    }
    Close();
}

void TFrm_Hoofd::reportFailedClose(const Exception& error) {
    // Said once, with what it means for the close; a failed post has said so itself.
    if (dynamic_cast<const EAbort*>(&error) == nullptr && !error.Reported()) {
        ShowMessageBox(TMsgKind::Error, ExplainedFailure(error, TUndone::NotClosed));
        error.SetReported();
    }
}

bool TFrm_Hoofd::leaveWithoutSaving() {
    if (!m_closeFailed ||
        ShowMessageBox(TMsgKind::Question, QStringLiteral("Wijzigingen niet opslaan en sluiten?")) !=
            TMsgResult::Ok) {
        return false;
    }
    m_discardChanges = true;
    return true;
}

void TFrm_Hoofd::FormClose(TForm&, TCloseAction&) {
    TDataModule1& dm = *DataModule1;
    try {
        // Only tables that were opened and linked to the call's taxpayer receive a split; otherwise the
        // window still closes and the host comes back.
        if (m_tablesOpened) {
            for (TTable* table : dm.EditedTables()) {
                if (m_discardChanges || m_readOnly) {
                    table->Cancel();
                } else {
                    // Whatever is still pending is posted before anything is written or closed: a post
                    // refused here (a share out of range, a conflict) cancels the close with every table
                    // as it was, and closing the tables below has nothing left to post.
                    finishPendingRow(*table);
                }
            }
            if (!m_discardChanges && !m_readOnly) {
                dm.WriteFinalTotals();
            }
        }
        // The split is written: a close that fails further on and is tried again only closes what is left.
        m_tablesOpened = false;
        for (TTable* table : {dm.Tbl_Pga_Alimentatie, dm.Tbl_Totalen, dm.Tbl_B_EindTotalen,
                              dm.Tbl_P_EindTotalen, dm.Tbl_Belastingplichtige}) {
            closeIfOpen(table);
        }
    } catch (const Exception& error) {
        m_closeFailed = true;
        m_discardChanges = false;
        reportFailedClose(error);
        throw;
    } catch (...) {
        m_closeFailed = true;
        m_discardChanges = false;
        throw;
    }
    m_closeFailed = false;
    m_discardChanges = false;
    RestoreHostWindow(CallContext.HostWindow);
}
