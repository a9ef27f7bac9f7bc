#include "data/DataModule.h"

#include "data/CallContext.h"
#include "data/FailureText.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"
#include "platform/ui/MessageBox.h"
#include "support/SuiteConstants.h"

#include <cmath>

// Starts true because nothing has been edited yet; the payments table's events below clear it.
bool TotalsCurrent = true;
// While this is null, PostPendingTables does nothing and CommitAndRecalculate skips the totals.
// The constructor and destructor don't touch it, so whoever creates the module has to keep it in
// step.
TDataModule1* DataModule1 = nullptr;

namespace {

void declarePaymentLines(TTable& t) {
    t.AddField(QStringLiteral("ID"), TFieldType::Integer);
    t.AddField(QStringLiteral("CAT"), TFieldType::String, 1);
    t.AddField(QStringLiteral("OMSCHRIJVING"), TFieldType::String, 70);
    // The format affects only what is displayed, as a whole amount; the field remains Currency and
    // can hold decimals.
    t.AddField(QStringLiteral("BEDRAG"), TFieldType::Currency).SetDisplayFormat(QStringLiteral("#,0"));
    t.AddField(QStringLiteral("AANGEVER"), TFieldType::String, 1);
}

void declareGeneral(TTable& t) {
    t.AddField(QStringLiteral("ID"), TFieldType::Integer);
    t.AddField(QStringLiteral("AANGEVER"), TFieldType::String, 1);
    // A percentage from 0 to 100, not an amount; the OnValidate handler set in the constructor
    // enforces the range.
    t.AddField(QStringLiteral("AANDEELPARTNER"), TFieldType::Currency);
    t.AddField(QStringLiteral("BET_AAN_NAAM"), TFieldType::String, 35);
    t.AddField(QStringLiteral("BET_AAN_ADRES"), TFieldType::String, 35);
    t.AddField(QStringLiteral("BET_AAN_POSTCODE"), TFieldType::String, 7);
    t.AddField(QStringLiteral("BET_AAN_WOONPLAATS"), TFieldType::String, 24);
    TField& birth = t.AddField(QStringLiteral("BET_AAN_GEBOORTEDATUM"), TFieldType::Date);
    birth.SetDisplayFormat(QStringLiteral("DD-MM-YYYY"));
    birth.SetEditMask(QStringLiteral("!90/90/0000;1;_"));
    t.AddField(QStringLiteral("BET_AAN_LAND"), TFieldType::String, 24);
}

void declareTotals(TTable& t) {
    t.AddField(QStringLiteral("ID"), TFieldType::Integer);
    for (const char* name :
         {"ALIMEN_CAT1", "ALIMEN_CAT2", "ALIMEN_CAT3", "ALIMEN_CAT4", "ALIMEN_CAT5", "ALIMENTATIE"}) {
        t.AddField(QString::fromLatin1(name), TFieldType::Currency).SetDisplayFormat(QStringLiteral("#,0"));
    }
    // Not a column of the table: Tbl_TotalenCalcFields fills it from the five categories, so it
    // follows them without being stored.
    t.AddCalcField(QStringLiteral("CALC_TOTAAL"), TFieldType::Currency)
        .SetDisplayFormat(QStringLiteral("#,0"));
}

void declareTaxpayers(TTable& t) {
    // The database hands out this number, so it is closed to editing.
    t.AddField(QStringLiteral("ID"), TFieldType::AutoInc).SetReadOnly(true);
    t.AddField(QStringLiteral("CORRESP_NAAM"), TFieldType::String, 30);
    t.AddField(QStringLiteral("P_NAAM"), TFieldType::String, 30);
    t.AddField(QStringLiteral("FISCAAL_PARTNER"), TFieldType::String, 1);
}

// Shared by the taxpayer's and the partner's final totals, which have the same layout; a field
// added here is expected in both tables.
void declareFinalTotals(TTable& t) {
    t.AddField(QStringLiteral("ID"), TFieldType::Integer);
    t.AddField(QStringLiteral("PGA_ALIMENTATIE"), TFieldType::Currency)
        .SetDisplayFormat(QStringLiteral("#,0"));
}

} // namespace

// Every component gets this object as its owner. BindDatabaseAlias and the destructor find them
// through that ownership, so a component created with another owner would miss both the alias and
// the orderly closing.
TDataModule1::TDataModule1(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("DataModule1"));

    Tbl_Pga_Alimentatie = new TTable(this, QStringLiteral("Tbl_Pga_Alimentatie"));
    Tbl_Pga_Alimentatie->SetTableName(QStringLiteral("Pga_Alimentatie"));
    Tbl_Pga_Alimentatie->SetIndexName(QStringLiteral("Index_Pga_Alimentatie"));
    declarePaymentLines(*Tbl_Pga_Alimentatie);
    DtSrc_Pga_Alimentatie = new TDataSource(this, QStringLiteral("DtSrc_Pga_Alimentatie"));
    DtSrc_Pga_Alimentatie->SetDataSet(Tbl_Pga_Alimentatie);

    Tbl_Pga_AlimentatieAlg = new TTable(this, QStringLiteral("Tbl_Pga_AlimentatieAlg"));
    Tbl_Pga_AlimentatieAlg->SetTableName(QStringLiteral("Pga_AlimentatieAlg"));
    Tbl_Pga_AlimentatieAlg->SetIndexName(QStringLiteral("Index_Pga_AlimentatieAlg"));
    // No calculated field is declared for this table, so there is nothing to work out per row.
    Tbl_Pga_AlimentatieAlg->SetAutoCalcFields(false);
    declareGeneral(*Tbl_Pga_AlimentatieAlg);
    DtSrc_AlimentatieAlg = new TDataSource(this, QStringLiteral("DtSrc_AlimentatieAlg"));
    DtSrc_AlimentatieAlg->SetDataSet(Tbl_Pga_AlimentatieAlg);

    // Component and table names don't match one to one: Tbl_Totalen works on Tot_Pga with the
    // totals per category, while B_Totalen and P_Totalen further down hold the final totals.
    Tbl_Totalen = new TTable(this, QStringLiteral("Tbl_Totalen"));
    Tbl_Totalen->SetTableName(QStringLiteral("Tot_Pga"));
    Tbl_Totalen->SetIndexName(QStringLiteral("Index_Totalen"));
    declareTotals(*Tbl_Totalen);
    DtSrc_Totalen = new TDataSource(this, QStringLiteral("DtSrc_Totalen"));
    DtSrc_Totalen->SetDataSet(Tbl_Totalen);

    Tbl_Belastingplichtige = new TTable(this, QStringLiteral("Tbl_Belastingplichtige"));
    Tbl_Belastingplichtige->SetTableName(QStringLiteral("Belplichtige.db"));
    declareTaxpayers(*Tbl_Belastingplichtige);
    DtSrc_Belastingplichtige = new TDataSource(this, QStringLiteral("DtSrc_Belastingplichtige"));
    DtSrc_Belastingplichtige->SetDataSet(Tbl_Belastingplichtige);

    // No data source is created for the two final totals tables or the query, unlike the four
    // tables above.
    Tbl_B_EindTotalen = new TTable(this, QStringLiteral("Tbl_B_EindTotalen"));
    Tbl_B_EindTotalen->SetTableName(QStringLiteral("B_Totalen.DB"));
    Tbl_B_EindTotalen->SetIndexName(QStringLiteral("Index_Totalen"));
    Tbl_B_EindTotalen->SetAutoCalcFields(false);
    declareFinalTotals(*Tbl_B_EindTotalen);

    Tbl_P_EindTotalen = new TTable(this, QStringLiteral("Tbl_P_EindTotalen"));
    Tbl_P_EindTotalen->SetTableName(QStringLiteral("P_Totalen"));
    Tbl_P_EindTotalen->SetIndexName(QStringLiteral("Index_Totalen"));
    Tbl_P_EindTotalen->SetAutoCalcFields(false);
    declareFinalTotals(*Tbl_P_EindTotalen);

    Qry_Totalen = new TQuery(this, QStringLiteral("Qry_Totalen"));
    Qry_Totalen->SetAutoCalcFields(false);

    // Event wiring.
    using namespace std::placeholders;
    Tbl_Pga_Alimentatie->AfterInsert = [this](TDataSet& d) { Tbl_Pga_AlimentatieAfterInsert(d); };
    Tbl_Pga_Alimentatie->AfterEdit = [this](TDataSet& d) { Tbl_Pga_AlimentatieAfterEdit(d); };
    Tbl_Pga_Alimentatie->BeforePost = [this](TDataSet& d) { Tbl_Pga_AlimentatieBeforePost(d); };
    Tbl_Pga_Alimentatie->AfterPost = [this](TDataSet& d) { Tbl_Pga_AlimentatieAfterPost(d); };
    Tbl_Pga_Alimentatie->AfterDelete = [this](TDataSet& d) { Tbl_Pga_AlimentatieAfterDelete(d); };
    Tbl_Pga_Alimentatie->OnNewRecord = [this](TDataSet& d) { Tbl_Pga_AlimentatieNewRecord(d); };
    Tbl_Pga_Alimentatie->OnPostError = [this](TDataSet& d, EDatabaseError& e, TDataAction& a) {
        Tbl_Pga_AlimentatiePostError(d, e, a);
    };
    DtSrc_Pga_Alimentatie->OnStateChange = [this](TDataSource& s) { DtSrc_Pga_AlimentatieStateChange(s); };

    Tbl_Pga_AlimentatieAlg->BeforePost = [this](TDataSet& d) { Tbl_Pga_AlimentatieAlgBeforePost(d); };
    Tbl_Pga_AlimentatieAlg->OnEditError = [this](TDataSet& d, EDatabaseError& e, TDataAction& a) {
        Tbl_Pga_AlimentatieAlgEditError(d, e, a);
    };
    Tbl_Pga_AlimentatieAlg->OnPostError = [this](TDataSet& d, EDatabaseError& e, TDataAction& a) {
        Tbl_Pga_AlimentatieAlgPostError(d, e, a);
    };
    // FieldByName needs the field to exist, so this has to follow declareGeneral.
    Tbl_Pga_AlimentatieAlg->FieldByName(QStringLiteral("AANDEELPARTNER")).OnValidate = [this](TField& f) {
        Tbl_Pga_AlimentatieAlgAANDEELPARTNERValidate(f);
    };
    DtSrc_AlimentatieAlg->OnStateChange = [this](TDataSource& s) { DtSrc_AlimentatieAlgStateChange(s); };

    Tbl_Totalen->OnCalcFields = [this](TDataSet& d) { Tbl_TotalenCalcFields(d); };
    // The totals table shares the new-record, post-error and state-change handlers of the payments
    // table, but not those that clear TotalsCurrent. Writing computed totals therefore doesn't
    // mark them as out of date again.
    Tbl_Totalen->OnNewRecord = [this](TDataSet& d) { Tbl_Pga_AlimentatieNewRecord(d); };
    Tbl_Totalen->OnPostError = [this](TDataSet& d, EDatabaseError& e, TDataAction& a) {
        Tbl_Pga_AlimentatiePostError(d, e, a);
    };
    DtSrc_Totalen->OnStateChange = [this](TDataSource& s) { DtSrc_Pga_AlimentatieStateChange(s); };

    // Must stay after the last component is created, because the binding goes through the children
    // that exist at that moment.
    DataModuleCreate();
}

TDataModule1::~TDataModule1() {
    // The components go one by one; none of their events may reach a half-destroyed module or a window.
    m_view = nullptr;
    // All sources are silenced before the first dataset is closed, because closing changes a
    // dataset's state and that would come back through OnStateChange.
    for (TDataSource* source : findChildren<TDataSource*>(QString(), Qt::FindDirectChildrenOnly)) {
        source->OnStateChange = nullptr;
        source->OnDataChange = nullptr;
    }
    for (TDataSet* dataSet : findChildren<TDataSet*>(QString(), Qt::FindDirectChildrenOnly)) {
        dataSet->OnCalcFields = nullptr;
        // An exception that leaves a destructor ends the program. Catching it per dataset also
        // lets the remaining ones be closed.
        try {
            dataSet->Close();
        } catch (const std::exception&) {
            // Closing cannot be refused here; the connection goes with the session.
        }
    }
}

void TDataModule1::DataModuleCreate() {
    BindDatabaseAlias();
}

void TDataModule1::BindDatabaseAlias() {
    // Creation order: the children of the data module, as they were made.
    for (QObject* child : children()) {
        if (auto* dataSet = qobject_cast<TDataSet*>(child)) {
            // Data sources drop out at the first cast; of the datasets only tables and queries are
            // given the alias name.
            if (qobject_cast<TTable*>(dataSet) || qobject_cast<TQuery*>(dataSet)) {
                dataSet->SetDatabaseName(QString(DatabaseAlias));
            }
        }
    }
}

// Runs for new rows of both the payments and the totals table, so that typing starts in the first
// column of the grid.
void TDataModule1::Tbl_Pga_AlimentatieNewRecord(TDataSet&) {
    if (m_view) {
        m_view->SelectFirstGridColumn();
    }
}

// Stamped at posting and not at insertion, so an edited row also takes the code of the current
// call, whatever it held before. The field is one character wide, so the code must stay a single
// digit: 1 is stored as "1".
void TDataModule1::Tbl_Pga_AlimentatieBeforePost(TDataSet& dataSet) {
    dataSet.FieldByName(QStringLiteral("AANGEVER")).SetAsString(QString::number(CallContext.DeclarantCode));
}

void TDataModule1::Tbl_Pga_AlimentatieAlgBeforePost(TDataSet& dataSet) {
    dataSet.FieldByName(QStringLiteral("AANGEVER")).SetAsString(QString::number(CallContext.DeclarantCode));
}

// The flag drops as soon as the row is opened, not when it is saved. No cancel event is wired, so
// a row that is started and then cancelled leaves the flag false too.
void TDataModule1::Tbl_Pga_AlimentatieAfterInsert(TDataSet&) {
    TotalsCurrent = false;
}

void TDataModule1::Tbl_Pga_AlimentatieAfterEdit(TDataSet&) {
    TotalsCurrent = false;
}

// Insert or edit has already cleared the flag, but if the totals were marked current while the row
// was still open, saving the row makes them stale again.
void TDataModule1::Tbl_Pga_AlimentatieAfterPost(TDataSet&) {
    TotalsCurrent = false;
}

// Deleting passes through neither insert, edit nor post, so it needs a handler of its own.
void TDataModule1::Tbl_Pga_AlimentatieAfterDelete(TDataSet&) {
    TotalsCurrent = false;
}

void TDataModule1::DtSrc_Pga_AlimentatieStateChange(TDataSource&) {
    // Also wired to the totals' source: it reports the payments table either way.
    ShowDataSetState(DataModuleView::StatusBar::Alimentatie, *Tbl_Pga_Alimentatie);
}

// The general table reports to a status bar of its own, separate from the one for the payments.
void TDataModule1::DtSrc_AlimentatieAlgStateChange(TDataSource&) {
    ShowDataSetState(DataModuleView::StatusBar::Aandeel, *Tbl_Pga_AlimentatieAlg);
}

// Each of the three says why and what was not saved; the error then goes on as reported, so that whoever
// receives it next shows no second box for the same failure.
void TDataModule1::Tbl_Pga_AlimentatiePostError(TDataSet&, EDatabaseError& error, TDataAction&) {
    ShowMessageBox(TMsgKind::Error, QStringLiteral("Fout bij opslaan (Alimentatie)/Pga \n") +
                                        ExplainedFailure(error, TUndone::RowNotSaved));
    // CommitControlDataSet and NoEmptyRecord look at this mark. It is set after the box is shown,
    // and the action argument is left as it came in.
    error.SetReported();
}

void TDataModule1::Tbl_Pga_AlimentatieAlgPostError(TDataSet&, EDatabaseError& error, TDataAction&) {
    ShowMessageBox(TMsgKind::Plain,
                   ExplainedFailure(error, TUndone::RowNotSaved) + QStringLiteral(" posterror"));
    error.SetReported();
}

void TDataModule1::Tbl_Pga_AlimentatieAlgEditError(TDataSet&, EDatabaseError& error, TDataAction&) {
    ShowMessageBox(TMsgKind::Plain,
                   QStringLiteral("edit fout\n") + ExplainedFailure(error, TUndone::RowNotEditable));
    error.SetReported();
}

// Adds the five categories in Currency, so no binary rounding creeps in: 100, 250, 0, 0 and 50
// give 400. The stored ALIMENTATIE field is left out, since counting it as well would mix a
// separate total into the sum.
void TDataModule1::Tbl_TotalenCalcFields(TDataSet& dataSet) {
    Currency sum;
    for (const char* name : {"ALIMEN_CAT1", "ALIMEN_CAT2", "ALIMEN_CAT3", "ALIMEN_CAT4", "ALIMEN_CAT5"}) {
        sum = sum + dataSet.FieldByName(QString::fromLatin1(name)).AsCurrency();
    }
    dataSet.FieldByName(QStringLiteral("CALC_TOTAAL")).SetAsCurrency(sum);
}

void TDataModule1::Tbl_Pga_AlimentatieAlgAANDEELPARTNERValidate(TField& field) {
    // The exact value: a share just above 100 would make the taxpayer's part negative.
    const Currency share = field.AsCurrency();
    // Both limits are allowed themselves: 0 and 100 pass, while 100.0001 and -0.0001 are refused
    // by throwing.
    if (share > Currency::FromWhole(100)) {
        throw Exception(QStringLiteral("Percentage kan niet groter dan 100 % zijn "));
    }
    if (share < Currency()) {
        throw Exception(QStringLiteral("Percentage kan niet kleiner dan 0 % zijn "));
    }
}

// There is no default case, so a compiler can warn when a state is added to the enum without a
// text. SetKey deliberately shares the text of Inactive.
QString TDataModule1::StateText(TDataSetState state) {
    switch (state) {
    case TDataSetState::Inactive:
        return QStringLiteral("Niet Actief");
    case TDataSetState::Browse:
        return QStringLiteral("Bladeren");
    case TDataSetState::Edit:
        return QStringLiteral("Wijzigen");
    case TDataSetState::Insert:
        return QStringLiteral("Invoegen");
    case TDataSetState::SetKey:
        return QStringLiteral("Niet Actief");
    case TDataSetState::CalcFields:
        return QStringLiteral("Calc");
    }
    // A null string, not merely an empty one, marks a state without a text; ShowDataSetState tests
    // for exactly that.
    return QString();
}

void TDataModule1::ShowDataSetState(DataModuleView::StatusBar statusBar, const TDataSet& dataSet) {
    const QString text = StateText(dataSet.State());
    // Without a view there is nowhere to show the state, and for a state without a text the panel
    // keeps what it showed before.
    if (m_view && !text.isNull()) {
        m_view->SetStatusPanel0(statusBar, text);
    }
}
