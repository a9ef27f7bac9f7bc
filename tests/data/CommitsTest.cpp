// The commit routines on the real grid and edit field over the data module's tables.
#include "data/Commits.h"

#include "DataModuleFixture.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/sys/Exception.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "support/RegionalSettings.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// A grid of another class: commits leave it alone.
class DerivedGrid : public TDBGrid {
public:
    using TDBGrid::TDBGrid;
};

// The two bound controls the commits act on: a grid over the payment lines and an edit field for
// AANDEELPARTNER. Tests declare it after the module, so it is destroyed first and its data sources
// outlive it.
struct Controls {
    explicit Controls(TDataModule1& dm) {
        grid.SetDataSource(dm.DtSrc_Pga_Alimentatie);
        for (const char* field : {"CAT", "OMSCHRIJVING", "BEDRAG"}) {
            grid.AddColumn(QString::fromLatin1(field));
        }
        share.SetDataSource(dm.DtSrc_AlimentatieAlg);
        share.SetDataField(QStringLiteral("AANDEELPARTNER"));
    }
    TDBGrid grid;
    TDBEdit share;
};

} // namespace

// Each test makes a TestEnvironment, then a module opened for one demo taxpayer, then the
// controls, and calls the commit routines directly. Stored results are read back with SQL through
// the environment, so they show what reached the database and not what the dataset still holds in
// memory.
class CommitsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ApplyRegionalSettings(); }
    // Runs before each data row too, so a flag cleared by one row does not reach the next.
    void init() { TotalsCurrent = true; }
    // Tests point the global at a module on their own stack; Qt Test calls this even after a
    // failed check, so no later test sees the dangling pointer.
    void cleanup() { DataModule1 = nullptr; }

    void noEmptyRecordDropsOnlyAnUntouchedNewLine_data();
    void noEmptyRecordDropsOnlyAnUntouchedNewLine();
    void commitOfThePaymentsGridRecomputes();
    void commitOfAnUnchangedLineWritesNothing_data();
    void commitOfAnUnchangedLineWritesNothing();
    void commitOfTheShareFieldDoesNotRecompute();
    void commitLeavesOtherControlsAlone();
    void commitOnAnEmptyDatasetStoresNothing();
    void commitErrorIsReportedAndTheCallerGoesOn_data();
    void commitErrorIsReportedAndTheCallerGoesOn();
    void failingPostStopsPostPendingTables();
};

// Typed text keeps the line, an amount of 0 included: what counts is that a field was written, not
// how large its value is.
void CommitsTest::noEmptyRecordDropsOnlyAnUntouchedNewLine_data() {
    QTest::addColumn<QString>("typed"); // field=value written into the new line
    QTest::addColumn<bool>("dropped");
    QTest::newRow("nothing typed") << QString() << true;
    QTest::newRow("only an amount of 0") << QStringLiteral("BEDRAG=0") << false;
    QTest::newRow("only a category") << QStringLiteral("CAT=2") << false;
}

// Taxpayer 2 starts with two lines. A dropped line leaves the table browsing and the count at 2; a
// kept one is still being inserted, and posting it brings the count to 3.
void CommitsTest::noEmptyRecordDropsOnlyAnUntouchedNewLine() {
    QFETCH(QString, typed);
    QFETCH(bool, dropped);
    TestEnvironment env;
    TDataModule1 dm;
    OpenForTaxpayer(dm, 2);
    Controls controls(dm);
    dm.Tbl_Pga_Alimentatie->Append();
    if (!typed.isEmpty()) {
        const QStringList parts = typed.split(QLatin1Char('='));
        dm.Tbl_Pga_Alimentatie->FieldByName(parts.at(0)).SetText(parts.at(1));
    }
    NoEmptyRecord(&controls.grid);
    QCOMPARE(dm.Tbl_Pga_Alimentatie->State(), dropped ? TDataSetState::Browse : TDataSetState::Insert);
    if (!dropped) {
        dm.Tbl_Pga_Alimentatie->Post();
    }
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 2")).toInt(),
             dropped ? 2 : 3);
}

void CommitsTest::commitOfThePaymentsGridRecomputes() {
    TestEnvironment env;
    TDataModule1 dm;
    DataModule1 = &dm;
    OpenForTaxpayer(dm, 1);
    Controls controls(dm);
    // A line changed behind the module's back; the commit re-posts the current line and recomputes.
    env.Exec(QStringLiteral("UPDATE Pga_Alimentatie SET BEDRAG = 6000 WHERE ID = 1 AND CAT = '2'"));
    QString name;
    // This commit is made on its own to see its two effects: it returns the table's name and marks
    // as stale the totals that init had set to current.
    CommitControlDataSet(&controls.grid, true, name);
    QCOMPARE(name, QStringLiteral("Tbl_Pga_Alimentatie"));
    QVERIFY(!TotalsCurrent);
    CommitAndRecalculate(&controls.grid);
    QVERIFY(TotalsCurrent);
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT ALIMEN_CAT2 FROM Tot_Pga WHERE ID = 1")).toDouble(),
             6000.0);
    QCOMPARE(dm.Tbl_Pga_Alimentatie->State(), TDataSetState::Browse);
}

// The column writes counts what the commit alone causes. In the last row each line of taxpayer 1
// gets declarant 2; the stamp puts 1 back on the current line, which makes one real change and so
// one UPDATE.
void CommitsTest::commitOfAnUnchangedLineWritesNothing_data() {
    QTest::addColumn<QString>("meanwhile"); // run behind the module's back after the lines were read
    QTest::addColumn<int>("writes");        // UPDATEs of the table that the commit makes
    QTest::addColumn<QString>("declarant"); // AANGEVER of the current line afterwards
    QTest::newRow("nothing changed since the lines were read") << QString() << 0 << QStringLiteral("1");
    QTest::newRow("another line changed meanwhile")
        << QStringLiteral("UPDATE Pga_Alimentatie SET OMSCHRIJVING = 'elders' WHERE ID = 2") << 0
        << QStringLiteral("1");
    // The before-post stamp changes the line: that one is written.
    QTest::newRow("entered by the other declarant")
        << QStringLiteral("UPDATE Pga_Alimentatie SET AANGEVER = '2' WHERE ID = 1") << 1
        << QStringLiteral("1");
}

void CommitsTest::commitOfAnUnchangedLineWritesNothing() {
    QFETCH(QString, meanwhile);
    QFETCH(int, writes);
    QFETCH(QString, declarant);
    TestEnvironment env;
    env.LogUpdates(QStringLiteral("Pga_Alimentatie"), QStringLiteral("written"));
    TDataModule1 dm;
    DataModule1 = &dm;
    RecordingView view;
    dm.SetView(&view);
    OpenForTaxpayer(dm, 1);
    Controls controls(dm);
    if (!meanwhile.isEmpty()) {
        env.Exec(meanwhile);
    }
    const int before = env.ReadValue(QStringLiteral("SELECT COUNT(*) FROM written")).toInt();
    const QVariant current = dm.Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("OMSCHRIJVING")).Value();
    TotalsCurrent = true;
    CommitAndRecalculate(&controls.grid);
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT COUNT(*) FROM written")).toInt() - before, writes);
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT AANGEVER FROM Pga_Alimentatie WHERE ID = 1 AND "
                                          "OMSCHRIJVING = ?"),
                           {current})
                 .toString(),
             declarant);
    // The grid was the active control: the totals were recomputed all the same.
    QVERIFY2(view.Calls.contains(QStringLiteral("max 6")), qPrintable(view.Calls.join(QLatin1String(", "))));
    QCOMPARE(view.Calls.count(QStringLiteral("step")), 6);
    QVERIFY(TotalsCurrent);
    QCOMPARE(dm.Tbl_Pga_Alimentatie->State(), TDataSetState::Browse);
    dm.SetView(nullptr);
}

// The commit must post the pending edit, so 40 is read back from the database, and it must leave
// the totals alone although it returns a table name.
void CommitsTest::commitOfTheShareFieldDoesNotRecompute() {
    TestEnvironment env;
    TDataModule1 dm;
    DataModule1 = &dm;
    OpenForTaxpayer(dm, 1);
    Controls controls(dm);
    dm.Tbl_Pga_AlimentatieAlg->Edit();
    dm.Tbl_Pga_AlimentatieAlg->FieldByName(QStringLiteral("AANDEELPARTNER")).SetText(QStringLiteral("40"));
    QString name;
    CommitControlDataSet(&controls.share, true, name);
    QCOMPARE(name, QStringLiteral("Tbl_Pga_AlimentatieAlg"));
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 1"))
                 .toDouble(),
             40.0);
    // Set to false by hand because a recompute would turn it to true; staying false proves none
    // ran.
    TotalsCurrent = false;
    CommitAndRecalculate(&controls.share);
    QVERIFY2(!TotalsCurrent, "committing the general row does not recompute the totals");
}

// The derived grid is bound to the same data source as the grid in Controls, so its class alone
// keeps the commit away.
void CommitsTest::commitLeavesOtherControlsAlone() {
    TestEnvironment env;
    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    DerivedGrid derived;
    derived.SetDataSource(dm.DtSrc_Pga_Alimentatie);
    QLineEdit plain;
    // A non-empty start value reveals a commit that touches the name at all, even one that clears
    // it.
    QString name = QStringLiteral("unchanged");
    CommitControlDataSet(&derived, true, name);
    CommitControlDataSet(&plain, true, name);
    CommitControlDataSet(nullptr, true, name);
    QCOMPARE(name, QStringLiteral("unchanged"));
    QCOMPARE(dm.Tbl_Pga_Alimentatie->State(), TDataSetState::Browse);
    QVERIFY(TotalsCurrent);
}

// Taxpayer 3 has neither payment lines nor a general row. Both commits must return no name and
// insert no blank row of their own.
void CommitsTest::commitOnAnEmptyDatasetStoresNothing() {
    TestEnvironment env;
    TDataModule1 dm;
    OpenForTaxpayer(dm, 3);
    Controls controls(dm);
    QString name;
    CommitControlDataSet(&controls.grid, true, name);
    CommitControlDataSet(&controls.share, true, name);
    QCOMPARE(name, QString());
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 3")).toInt(), 0);
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_AlimentatieAlg WHERE ID = 3")).toInt(),
             0);
}

void CommitsTest::commitErrorIsReportedAndTheCallerGoesOn_data() {
    QTest::addColumn<QStringList>("faults"); // statements run behind the module's back
    QTest::addColumn<bool>("refused");       // then the database refuses updates of the lines
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("engine");
    // The post's own box says it; the commit adds no second one. (The line was entered by the other
    // declarant, so that the post has something to write.)
    QTest::newRow("post refused")
        << QStringList{QStringLiteral("UPDATE Pga_Alimentatie SET AANGEVER = '2' WHERE ID = 1")} << true
        << int(TMsgKind::Error)
        << QStringLiteral("Fout bij opslaan (Alimentatie)/Pga \nDe database meldt een fout; de regel is niet "
                          "opgeslagen.\n")
        << QStringLiteral("regel op slot");
    // The current line cannot be taken into editing: the commit reports it.
    QTest::newRow("line deleted by another user")
        << QStringList{QStringLiteral("DELETE FROM Pga_Alimentatie WHERE ID = 1")} << false
        << int(TMsgKind::Warning)
        << QStringLiteral(
               "Fout: \nEen andere gebruiker heeft de regel intussen verwijderd; de wijziging is niet "
               "opgeslagen.\n")
        << QStringLiteral("Record deleted by another user");
}

void CommitsTest::commitErrorIsReportedAndTheCallerGoesOn() {
    QFETCH(QStringList, faults);
    QFETCH(bool, refused);
    QFETCH(int, kind);
    QFETCH(QString, start);
    QFETCH(QString, engine);
    TestEnvironment env;
    TDataModule1 dm;
    DataModule1 = &dm;
    OpenForTaxpayer(dm, 1);
    for (const QString& fault : faults) {
        env.Exec(fault);
    }
    if (refused) {
        env.RefuseWrites(QStringLiteral("refuse"), QStringLiteral("Pga_Alimentatie"),
                         {QStringLiteral("UPDATE")}, QStringLiteral("regel op slot"));
    }
    Controls controls(dm);
    TotalsCurrent = true;
    CommitAndRecalculate(&controls.grid); // does not throw
    const QList<RecordedBox> boxes = env.MessageBoxes().Boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(int(boxes.at(0).Kind), kind);
    QVERIFY2(boxes.at(0).Text.startsWith(start) && boxes.at(0).Text.contains(engine),
             qPrintable(boxes.at(0).Text));
    // No name came back, so nothing was recomputed.
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT ALIMENTATIE FROM Tot_Pga WHERE ID = 1")).toDouble(),
             14290.75);
}

void CommitsTest::failingPostStopsPostPendingTables() {
    TestEnvironment env;
    env.RefuseWrites(QStringLiteral("refuse"), QStringLiteral("Pga_Alimentatie"), {QStringLiteral("UPDATE")},
                     QStringLiteral("regel op slot"));
    TDataModule1 dm;
    DataModule1 = &dm;
    OpenForTaxpayer(dm, 1);
    dm.Tbl_Pga_Alimentatie->Edit();
    dm.Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("OMSCHRIJVING"))
        .SetAsString(QStringLiteral("Gewijzigd"));
    dm.Tbl_Pga_AlimentatieAlg->Edit();
    dm.Tbl_Pga_AlimentatieAlg->FieldByName(QStringLiteral("BET_AAN_LAND")).SetAsString(QStringLiteral("DEU"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, PostPendingTables());
    QCOMPARE(dm.Tbl_Pga_AlimentatieAlg->State(), TDataSetState::Edit);
    QCOMPARE(
        env.ReadValue(QStringLiteral("SELECT BET_AAN_LAND FROM Pga_AlimentatieAlg WHERE ID = 1")).toString(),
        QStringLiteral("NLD"));
}

// The test class is declared in this source file, so its generated meta-object code is included
// right after; without it the Q_OBJECT class does not link.
QTEST_MAIN(CommitsTest)
#include "CommitsTest.moc"
