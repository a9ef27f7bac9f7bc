#pragma once

#include "data/DataModuleView.h"
#include "platform/db/Currency.h"
#include "platform/db/DataSet.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class EDatabaseError;
class QWidget;
class TDataSource;
class TField;
class TQuery;
class TTable;

// Whether the stored category totals match the payment lines. True at load; the payments table's events
// clear it, ComputeCategoryTotals sets it again. One flag for the whole loaded module.
extern bool TotalsCurrent;

// The one data module: the six tables of the deduction, their data sources, the totals query, and the
// events, commits and calculations that hang off them.
class TDataModule1 : public QObject {
    Q_OBJECT

public:
    explicit TDataModule1(QObject* owner = nullptr);
    ~TDataModule1() override;

    // Components, in creation order.
    TTable* Tbl_Pga_Alimentatie;
    TDataSource* DtSrc_Pga_Alimentatie;
    TTable* Tbl_Pga_AlimentatieAlg;
    TDataSource* DtSrc_AlimentatieAlg;
    TTable* Tbl_Totalen;
    TDataSource* DtSrc_Totalen;
    TTable* Tbl_Belastingplichtige;
    TDataSource* DtSrc_Belastingplichtige;
    TTable* Tbl_B_EindTotalen;
    TTable* Tbl_P_EindTotalen;
    TQuery* Qry_Totalen;

    // The window the events report to; nullptr when no window is open.
    void SetView(DataModuleView* view) { m_view = view; }
    DataModuleView* View() const { return m_view; }

    // Runs once, after every component exists.
    void DataModuleCreate();
    // Gives every table and query dataset the suite's alias as its database name.
    void BindDatabaseAlias();

    // Data events.
    void Tbl_Pga_AlimentatieNewRecord(TDataSet& dataSet);
    void Tbl_Pga_AlimentatieBeforePost(TDataSet& dataSet);
    void Tbl_Pga_AlimentatieAlgBeforePost(TDataSet& dataSet);
    void Tbl_Pga_AlimentatieAfterInsert(TDataSet& dataSet);
    void Tbl_Pga_AlimentatieAfterEdit(TDataSet& dataSet);
    void Tbl_Pga_AlimentatieAfterPost(TDataSet& dataSet);
    void Tbl_Pga_AlimentatieAfterDelete(TDataSet& dataSet);
    void DtSrc_Pga_AlimentatieStateChange(TDataSource& source);
    void DtSrc_AlimentatieAlgStateChange(TDataSource& source);
    void Tbl_Pga_AlimentatiePostError(TDataSet& dataSet, EDatabaseError& error, TDataAction& action);
    void Tbl_Pga_AlimentatieAlgPostError(TDataSet& dataSet, EDatabaseError& error, TDataAction& action);
    void Tbl_Pga_AlimentatieAlgEditError(TDataSet& dataSet, EDatabaseError& error, TDataAction& action);
    void Tbl_TotalenCalcFields(TDataSet& dataSet);
    // Refuses a partner share below 0 % or above 100 %.
    void Tbl_Pga_AlimentatieAlgAANDEELPARTNERValidate(TField& field);

    // Puts the state text of the dataset into panel 0 of the status bar.
    void ShowDataSetState(DataModuleView::StatusBar statusBar, const TDataSet& dataSet);
    static QString StateText(TDataSetState state);

    // Recomputes the six stored totals of the current taxpayer unless they are current.
    void ComputeCategoryTotals();
    // The six statements, as the engine receives them (lines joined by a line break).
    static QStringList CategoryTotalStatements();
    // Writes the taxpayer's and the partner's part of the grand total into B_Totalen and P_Totalen.
    void WriteFinalTotals();
    // The tables whose rows the window edits, in the order a commit or a close finishes their edits.
    QList<TTable*> EditedTables() const { return {Tbl_Pga_Alimentatie, Tbl_Pga_AlimentatieAlg, Tbl_Totalen}; }

private:
    DataModuleView* m_view = nullptr;
};

// The data module of the loaded module; created at load, destroyed at unload.
extern TDataModule1* DataModule1;

// The taxpayer's and the partner's parts of total T for partner share S (both four-decimal amounts),
// each rounded up to a whole number on its own.
qint64 TaxpayerPart(Currency share, Currency total);
qint64 PartnerPart(Currency share, Currency total);
