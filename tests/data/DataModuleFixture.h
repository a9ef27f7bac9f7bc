/*
 * Gives tests a view that logs each call as text, and a helper that brings a data module to the
 * state a shown window would give it. The helper fills the shared CallContext, opens the tables,
 * moves the master table to the taxpayer and then ties five detail tables to it by ID.
 */
#pragma once

#include "data/CallContext.h"
#include "data/DataModule.h"
#include "data/DataModuleView.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

#include <QStringList>

// Records what the data events tell the window.
class RecordingView final : public DataModuleView {
public:
    void SelectFirstGridColumn() override { Calls << QStringLiteral("column 0"); }
    void SetStatusPanel0(StatusBar bar, const QString& text) override {
        Calls << (bar == StatusBar::Alimentatie ? QStringLiteral("Alimentatie: ")
                                                : QStringLiteral("Aandeel: ")) +
                     text;
    }
    void SetProgressMaximum(int maximum) override { Calls << QStringLiteral("max %1").arg(maximum); }
    void SetProgressPosition(int position) override { Calls << QStringLiteral("position %1").arg(position); }
    void StepProgress() override { Calls << QStringLiteral("step"); }

    // In call order, so a test can compare whole sequences: a full recomputation gives "max 6",
    // "position 0", six times "step", "position 0". Tests clear it after opening to drop earlier
    // calls.
    QStringList Calls;
};

// Opens the tables on one taxpayer and links the detail tables to it, as the window does when shown.
inline void OpenForTaxpayer(TDataModule1& dm, int id) {
    CallContext.BelplichtigeId = id;
    CallContext.DeclarantCode = 1;
    for (TTable* t : {dm.Tbl_Belastingplichtige, dm.Tbl_Pga_Alimentatie, dm.Tbl_Pga_AlimentatieAlg,
                      dm.Tbl_B_EindTotalen, dm.Tbl_P_EindTotalen}) {
        if (!t->Active()) {
            t->Open();
        }
    }
    // SetKey must come first: it makes the assignment to ID fill a search key instead of a
    // record's field, and GotoKey then looks that key up.
    dm.Tbl_Belastingplichtige->SetKey();
    dm.Tbl_Belastingplichtige->FieldByName(QStringLiteral("ID")).SetAsInteger(id);
    dm.Tbl_Belastingplichtige->GotoKey();
    if (!dm.Tbl_Totalen->Active()) {
        dm.Tbl_Totalen->Open();
    }
    const std::pair<TTable*, const char*> links[] = {
        {dm.Tbl_Pga_AlimentatieAlg, "Index_Pga_AlimentatieAlg"},
        {dm.Tbl_Pga_Alimentatie, "Index_Pga_Alimentatie"},
        {dm.Tbl_Totalen, "Index_Totalen"},
        {dm.Tbl_B_EindTotalen, "Index_Totalen"},
        {dm.Tbl_P_EindTotalen, "Index_Totalen"},
    };
    for (const auto& [table, index] : links) {
        // The index comes before the link because master fields are matched against the fields of
        // the current index.
        table->SetIndexName(QString::fromLatin1(index));
        table->SetMasterSource(dm.DtSrc_Belastingplichtige);
        table->SetMasterFields(QStringLiteral("ID"));
    }
}
