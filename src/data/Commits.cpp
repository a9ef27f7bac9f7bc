#include "data/Commits.h"

#include "data/DataModule.h"
#include "data/FailureText.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridInplaceEdit.h"
#include "platform/ui/MessageBox.h"

#include <typeinfo>

namespace {

// The data source of a control that is exactly a data-aware grid or edit field (no subclass). The grid's
// cell editor is part of the grid: while the user types in a cell, the grid is what is committed.
TDataSource* committableSource(QWidget* control) {
    if (!control) {
        return nullptr;
    }
    if (auto* editor = qobject_cast<TDBGridInplaceEdit*>(control)) {
        control = &editor->Grid();
    }
    if (typeid(*control) == typeid(TDBGrid)) {
        return static_cast<TDBGrid*>(control)->DataSource();
    }
    if (typeid(*control) == typeid(TDBEdit)) {
        return static_cast<TDBEdit*>(control)->DataSource();
    }
    return nullptr;
}

} // namespace

void NoEmptyRecord(QWidget* control) {
    auto* grid = qobject_cast<TDBGrid*>(control);
    if (!grid) {
        return;
    }
    try {
        // Drawn with the next paint: the caller is about to close the window or leave the page.
        grid->update();
        TDataSet* dataSet = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
        if (!dataSet) {
            return;
        }
        // What the user typed into an open cell is part of the row.
        dataSet->UpdateRecord();
        bool empty = true;
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            if (TField* field = grid->Column(i).Field(); field && !field->IsNull()) {
                empty = false;
            }
        }
        // A row already posted with empty columns stays: Cancel leaves a browsing dataset alone.
        if (empty) {
            dataSet->Cancel();
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& error) {
        if (!error.Reported()) {
            ShowMessageBox(TMsgKind::Warning, QStringLiteral("Fout in NoEmptyRecord\n") + error.Message());
        }
        Abort();
    }
}

void CommitControlDataSet(QWidget* control, bool post, QString& name) {
    TDataSource* source = committableSource(control);
    if (!source || !source->DataSet()) {
        return;
    }
    try {
        TDataSet& dataSet = *source->DataSet();
        // Edit on an empty dataset would start a row holding nothing but the master's ID and the
        // declarant code; there is nothing to commit there, so such a dataset is left alone.
        if (!IsEditing(dataSet.State()) && dataSet.Active() && !dataSet.IsEmpty()) {
            dataSet.Edit();
        }
        if (IsEditing(dataSet.State())) {
            if (post) {
                dataSet.Post();
                if (auto* table = qobject_cast<TTable*>(&dataSet)) {
                    table->FlushBuffers();
                }
            }
            name = dataSet.Name();
            dataSet.Refresh();
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& error) {
        // A failed post has said so itself already.
        if (!error.Reported()) {
            ShowMessageBox(TMsgKind::Warning,
                           QStringLiteral("Fout: \n") + ExplainedFailure(error, TUndone::ChangeNotSaved));
        }
    }
}

void CommitAndRecalculate(QWidget* control) {
    QString name;
    CommitControlDataSet(control, true, name);
    if (name == QLatin1String("Tbl_Pga_Alimentatie") && DataModule1) {
        DataModule1->ComputeCategoryTotals();
    }
}

void PostPendingTables() {
    if (!DataModule1) {
        return;
    }
    for (TTable* table : DataModule1->EditedTables()) {
        if (IsEditing(table->State())) {
            table->Post();
            table->FlushBuffers();
            table->Refresh();
        }
    }
}
