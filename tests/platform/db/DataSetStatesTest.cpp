// The dataset state machine: the order of events for open, edit, append, post, cancel, delete and refresh;
// how a pending row is finished; error actions; calculated fields; data links; the window of a large table.
#include "fixtures/DbTestEnv.h"
#include "fixtures/EventLog.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"

#include <QTest>

namespace {

// The field is looked up on each call, so the result follows whichever record the dataset presents
// at that moment: the current row, the pending row, or the one picked with SetDisplayRecord.
QString nameOf(TDataSet& taxpayers) {
    return taxpayers.FieldByName(QStringLiteral("CORRESP_NAAM")).AsString();
}

// Taxpayers 1, 2, ... with these names in a fresh engine world, their table open on the row given (from 0),
// the events of getting there taken from the log.
struct LoggedTaxpayers {
    LoggedTaxpayers(const QStringList& names, int row) {
        env.CreateStandardTables();
        for (int i = 0; i < names.size(); ++i) {
            env.AddTaxpayer(i + 1, names.at(i));
        }
        table->Open();
        for (int i = 0; i < row; ++i) {
            table->Next();
        }
        log.Take();
    }
    DbTestEnv env;
    std::unique_ptr<TTable> table = DbTestEnv::Taxpayers();
    TDataSource source{nullptr, QStringLiteral("src")};
    EventLog log{*table, source};
};

// A control's link that still holds a typed text until the dataset asks for it.
class PendingTextLink : public TDataLink {
public:
    // An empty string means the control holds nothing to hand over.
    QString Pending;
    // Notifications in the order they arrive. Tests clear the list between steps, so that a
    // comparison covers one operation only.
    QStringList Calls;

protected:
    void ActiveChanged() override { Calls << QStringLiteral("active"); }
    void DataSetChanged() override { Calls << QStringLiteral("changed"); }
    void DataSetScrolled(int distance) override { Calls << QStringLiteral("scrolled:%1").arg(distance); }
    // A notification that is not tied to one field comes with a null pointer and is logged as
    // "record:*".
    void RecordChanged(TField* field) override {
        Calls << QStringLiteral("record:") + (field ? field->FieldName() : QStringLiteral("*"));
    }
    void EditingChanged() override { Calls << QStringLiteral("editing:%1").arg(Editing() ? 1 : 0); }
    // The call is logged before the write, because the write itself brings a "record:CORRESP_NAAM"
    // notification that has to come after "update" in the list. Clearing the text afterwards keeps
    // a second request from writing it again.
    void UpdateData() override {
        Calls << QStringLiteral("update");
        if (!Pending.isEmpty()) {
            DataSet()->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(Pending);
            Pending.clear();
        }
    }
};

} // namespace

// Each test declares its DbTestEnv first, so that it is destroyed last, after the tables, sources,
// logs and links that use its database. Keep that order in new tests. Expected values are checked
// twice where it matters: through the table object, and through env.Scalar, which reads the
// database over a separate connection.
class DataSetStatesTest : public QObject {
    Q_OBJECT

private slots:
    void openAndClose();
    void editAndPost();
    void editOnEmptyDataSetStartsInsert();
    void appendOrderAndUnmodifiedNewRow();
    void pendingRowIsFinished_data();
    void pendingRowIsFinished();
    void cancelDiscards();
    void deleteRows();
    void refreshKeepsCurrentRow();
    void postErrorActions_data();
    void postErrorActions();
    void writeOutsideEditStateRaises();
    void calculatedFields();
    void dataLinks();
    void setKeyStateIsNotified();
    void displayRecordsForGrids();
    void largeTableIsReadInWindows();
};

// The state change is reported before AfterOpen, and AfterScroll follows because there is a row to
// stand on; the test on an empty table sees no AfterScroll. Closing reports the state change
// alone.
void DataSetStatesTest::openAndClose() {
    DbTestEnv env;
    env.CreateStandardTables();
    env.AddTaxpayer(1, QStringLiteral("Jansen"));
    auto table = DbTestEnv::Taxpayers();
    TDataSource source(nullptr, QStringLiteral("src"));
    EventLog log(*table, source);

    QCOMPARE(table->State(), TDataSetState::Inactive);
    table->Open();
    QCOMPARE(log.Take(), (QStringList{"state:Browse", "AfterOpen", "AfterScroll"}));
    QCOMPARE(table->State(), TDataSetState::Browse);
    QCOMPARE(nameOf(*table), QStringLiteral("Jansen"));
    table->Close();
    QCOMPARE(log.Take(), QStringList{"state:Inactive"});
    QVERIFY(!table->Active());
    // The fields were added by hand and outlive the close, so they can still be looked up; without
    // a current row they read as null.
    QVERIFY(table->FieldByName(QStringLiteral("CORRESP_NAAM")).IsNull());
}

void DataSetStatesTest::editAndPost() {
    LoggedTaxpayers jansen({QStringLiteral("Jansen")}, 0);
    DbTestEnv& env = jansen.env;
    auto& table = jansen.table;
    EventLog& log = jansen.log;

    table->Edit();
    QCOMPARE(log.Take(), (QStringList{"state:Edit", "AfterEdit"}));
    QVERIFY(!table->Modified());
    table->Edit(); // already editing: nothing happens
    QVERIFY(log.Take().isEmpty());
    table->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(QStringLiteral("Pietersen"));
    QVERIFY(table->Modified());
    table->Post();
    QCOMPARE(log.Take(), (QStringList{"BeforePost", "state:Browse", "AfterPost"}));
    QCOMPARE(table->State(), TDataSetState::Browse);
    QCOMPARE(env.Scalar(QStringLiteral("SELECT CORRESP_NAAM FROM Belplichtige WHERE ID = 1")).toString(),
             QStringLiteral("Pietersen"));
    table->Post(); // in browse state a post does nothing
    QVERIFY(log.Take().isEmpty());
}

// With no row to edit, Edit takes the path of an insert and gives the same events as Append does
// in the next test. ID is left alone here, since the field is read-only and the database assigns
// the number.
void DataSetStatesTest::editOnEmptyDataSetStartsInsert() {
    DbTestEnv env;
    env.CreateStandardTables();
    auto table = DbTestEnv::Taxpayers();
    TDataSource source(nullptr, QStringLiteral("src"));
    EventLog log(*table, source);
    table->Open();
    QCOMPARE(log.Take(), (QStringList{"state:Browse", "AfterOpen"}));
    QVERIFY(table->IsEmpty());

    table->Edit();
    QCOMPARE(table->State(), TDataSetState::Insert);
    QCOMPARE(log.Take(), (QStringList{"state:Insert", "OnNewRecord:Insert", "AfterInsert", "AfterScroll"}));
    table->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(QStringLiteral("Nieuw"));
    table->Post();
    // The database's own number shows after the post.
    QVERIFY(table->FieldByName(QStringLiteral("ID")).AsInteger() > 0);
    QCOMPARE(env.Scalar(QStringLiteral("SELECT count(*) FROM Belplichtige")).toInt(), 1);
}

void DataSetStatesTest::appendOrderAndUnmodifiedNewRow() {
    LoggedTaxpayers jansen({QStringLiteral("Jansen")}, 0);
    DbTestEnv& env = jansen.env;
    auto& table = jansen.table;
    EventLog& log = jansen.log;

    // The new-record event runs in insert state; what it writes does not make the row modified.
    table->OnNewRecord = [&log](TDataSet& d) {
        log.Entries() << QStringLiteral("OnNewRecord:") + EventLog::StateName(d.State());
        d.FieldByName(QStringLiteral("FISCAAL_PARTNER")).SetAsString(QStringLiteral("N"));
    };
    table->Append();
    QCOMPARE(log.Take(), (QStringList{"state:Insert", "OnNewRecord:Insert", "AfterInsert", "AfterScroll"}));
    QCOMPARE(table->FieldByName(QStringLiteral("FISCAAL_PARTNER")).AsString(), QStringLiteral("N"));
    QVERIFY(!table->Modified());

    // Finishing an unmodified new row discards it.
    table->CheckBrowseMode();
    QCOMPARE(log.Take(), (QStringList{"state:Browse", "AfterScroll"}));
    QCOMPARE(env.Scalar(QStringLiteral("SELECT count(*) FROM Belplichtige")).toInt(), 1);
}

// Five operations, each with a modified and an unmodified new row, give ten cases. An operation
// added here also needs its own branch in the test, where the final else runs Last.
void DataSetStatesTest::pendingRowIsFinished_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("modified");
    for (const char* operation : {"Append", "Refresh", "First", "Next", "Last"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, modified").arg(QLatin1String(operation))))
            << QString::fromLatin1(operation) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, unmodified").arg(QLatin1String(operation))))
            << QString::fromLatin1(operation) << false;
    }
}

// An appended row is left pending and then one operation is called that has to finish it first. A
// modified row must be posted, an unmodified one dropped, whichever operation forces the matter.
void DataSetStatesTest::pendingRowIsFinished() {
    QFETCH(QString, operation);
    QFETCH(bool, modified);
    DbTestEnv env;
    env.CreateStandardTables();
    env.AddTaxpayer(1, QStringLiteral("Jansen"));
    auto table = DbTestEnv::Taxpayers();
    TDataSource source(nullptr, QStringLiteral("src"));
    EventLog log(*table, source);
    table->Open();

    table->Append();
    if (modified) {
        table->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(QStringLiteral("Nieuw"));
    }
    // Drops the events of the open and the first append, so that an AfterPost found below can only
    // come from the operation under test.
    log.Take();
    if (operation == QLatin1String("Append")) {
        table->Append();
    } else if (operation == QLatin1String("Refresh")) {
        table->Refresh();
    } else if (operation == QLatin1String("First")) {
        table->First();
    } else if (operation == QLatin1String("Next")) {
        table->Next();
    } else {
        table->Last();
    }
    const QStringList events = log.Take();
    QCOMPARE(events.contains(QStringLiteral("AfterPost")), modified);
    // Jansen is always there; the pending row makes it two only if it was posted. After Append the
    // second new row is still pending, so it does not count.
    QCOMPARE(env.Scalar(QStringLiteral("SELECT count(*) FROM Belplichtige")).toInt(), modified ? 2 : 1);
    // Append finishes the first new row and at once starts another, so it ends in insert state;
    // the other operations end in browse state.
    QCOMPARE(table->State(),
             operation == QLatin1String("Append") ? TDataSetState::Insert : TDataSetState::Browse);
}

void DataSetStatesTest::cancelDiscards() {
    LoggedTaxpayers jansen({QStringLiteral("Jansen")}, 0);
    DbTestEnv& env = jansen.env;
    auto& table = jansen.table;
    EventLog& log = jansen.log;

    table->Edit();
    table->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(QStringLiteral("Anders"));
    log.Take();
    table->Cancel();
    QCOMPARE(log.Take(), QStringList{"state:Browse"});
    QCOMPARE(nameOf(*table), QStringLiteral("Jansen"));

    table->Append();
    table->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(QStringLiteral("Nieuw"));
    log.Take();
    table->Cancel();
    QCOMPARE(log.Take(), (QStringList{"state:Browse", "AfterScroll"}));
    QCOMPARE(nameOf(*table), QStringLiteral("Jansen"));
    QCOMPARE(env.Scalar(QStringLiteral("SELECT %1 FROM Belplichtige")
                            .arg(DbTestEnv::JoinedText(QStringLiteral("CORRESP_NAAM"))))
                 .toString(),
             QStringLiteral("Jansen"));
}

void DataSetStatesTest::deleteRows() {
    LoggedTaxpayers taxpayers({QStringLiteral("Een"), QStringLiteral("Twee"), QStringLiteral("Drie")}, 1);
    DbTestEnv& env = taxpayers.env;
    auto& table = taxpayers.table;
    EventLog& log = taxpayers.log;

    table->Delete();
    QCOMPARE(log.Take(), (QStringList{"AfterDelete", "AfterScroll"}));
    QCOMPARE(nameOf(*table), QStringLiteral("Drie")); // the next row takes its place
    QCOMPARE(table->RecordCount(), 2);
    QCOMPARE(env.Scalar(QStringLiteral("SELECT count(*) FROM Belplichtige WHERE ID = 2")).toInt(), 0);

    // Deleting the last row moves to the one before it.
    table->Delete();
    QCOMPARE(nameOf(*table), QStringLiteral("Een"));

    // Delete while inserting only drops the new row.
    table->Append();
    table->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(QStringLiteral("Nieuw"));
    table->Delete();
    QCOMPARE(table->State(), TDataSetState::Browse);
    QCOMPARE(env.Scalar(QStringLiteral("SELECT count(*) FROM Belplichtige")).toInt(), 1);

    table->Delete();
    QVERIFY(table->IsEmpty());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, table->Delete());
}

// Refresh finds the current row again by its key and not by its position. The rows added in front
// of it would otherwise leave the cursor on a different one.
void DataSetStatesTest::refreshKeepsCurrentRow() {
    DbTestEnv env;
    env.CreateStandardTables();
    env.AddTaxpayer(10, QStringLiteral("Tien"));
    env.AddTaxpayer(20, QStringLiteral("Twintig"));
    env.AddTaxpayer(30, QStringLiteral("Dertig"));
    auto table = DbTestEnv::Taxpayers();
    table->Open();
    table->Next();
    QCOMPARE(table->FieldByName(QStringLiteral("ID")).AsInteger(), 20);

    // Another connection adds rows before the current one and changes it.
    env.AddTaxpayer(5, QStringLiteral("Vijf"));
    env.AddTaxpayer(15, QStringLiteral("Vijftien"));
    env.Exec(QStringLiteral("UPDATE Belplichtige SET CORRESP_NAAM = 'Twintig bis' WHERE ID = 20"));
    table->Refresh();
    QCOMPARE(table->FieldByName(QStringLiteral("ID")).AsInteger(), 20);
    QCOMPARE(nameOf(*table), QStringLiteral("Twintig bis"));
    // The keys are now 5, 10, 15, 20 and 30, so 20 has moved from the second to the fourth place;
    // RecNo counts from 1.
    QCOMPARE(table->RecNo(), 4);
    QCOMPARE(table->RecordCount(), 5);

    // Where the row is gone, the next one becomes current.
    env.Exec(QStringLiteral("DELETE FROM Belplichtige WHERE ID = 20"));
    table->Refresh();
    // With 20 gone the keys are 5, 10, 15 and 30, and the first one after the lost key is 30.
    QCOMPARE(table->FieldByName(QStringLiteral("ID")).AsInteger(), 30);
}

void DataSetStatesTest::postErrorActions_data() {
    QTest::addColumn<TDataAction>("action");
    QTest::newRow("fail") << TDataAction::Fail;
    QTest::newRow("abort") << TDataAction::Abort;
    QTest::newRow("retry") << TDataAction::Retry;
}

// The row lacks a value for a NOT NULL column, so the database refuses the post and OnPostError
// chooses what happens. Fail passes the database error on, Abort raises EAbort, and Retry posts
// again after the handler has repaired the row.
void DataSetStatesTest::postErrorActions() {
    QFETCH(TDataAction, action);
    DbTestEnv env;
    // A table of its own, because the standard ones have no NOT NULL column that a test could
    // leave empty.
    env.Exec(QStringLiteral("CREATE TABLE Strict (ID INTEGER PRIMARY KEY, NAAM VARCHAR(10) NOT NULL)"));
    TTable table(nullptr, QStringLiteral("Tbl_Strict"));
    table.SetDatabaseName(QLatin1String(DbTestEnv::Alias));
    table.SetTableName(QStringLiteral("Strict"));
    table.AddField(QStringLiteral("ID"), TFieldType::Integer);
    table.AddField(QStringLiteral("NAAM"), TFieldType::String, 10);
    table.Open();
    table.Append();
    // NAAM is left without a value on purpose; that is what makes the post fail.
    table.FieldByName(QStringLiteral("ID")).SetAsInteger(7);

    QStringList seen;
    table.OnPostError = [&](TDataSet& d, EDatabaseError& error, TDataAction& chosen) {
        seen << error.Message();
        QCOMPARE(d.State(), TDataSetState::Insert);
        chosen = action;
        // The retry sends the row as it stands when the handler returns, so the missing value must
        // be filled in here or the same refusal would come back.
        if (action == TDataAction::Retry) {
            d.FieldByName(QStringLiteral("NAAM")).SetAsString(QStringLiteral("hersteld"));
        }
    };
    // The way out of Post identifies the action: a normal return belongs to Retry, EAbort to Abort
    // and EDatabaseError to Fail.
    try {
        table.Post();
        QCOMPARE(action, TDataAction::Retry);
    } catch (const EAbort&) {
        QCOMPARE(action, TDataAction::Abort);
    } catch (const EDatabaseError& error) {
        QCOMPARE(action, TDataAction::Fail);
        QVERIFY(error.Message().contains(DbTestEnv::NotNullRefusal()));
    }
    // One call in all three cases: the second attempt after Retry succeeds and does not reach the
    // handler again.
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.front().contains(DbTestEnv::NotNullRefusal()), qPrintable(seen.front()));
    if (action == TDataAction::Retry) {
        QCOMPARE(table.State(), TDataSetState::Browse);
        QCOMPARE(env.Scalar(QStringLiteral("SELECT NAAM FROM Strict WHERE ID = 7")).toString(),
                 QStringLiteral("hersteld"));
    } else {
        QCOMPARE(table.State(), TDataSetState::Insert); // the row stays being edited
        QCOMPARE(env.Scalar(QStringLiteral("SELECT count(*) FROM Strict")).toInt(), 0);
    }
}

// A field takes a value only while the row is being edited or inserted, or a key is being entered.
// The other states raise an error, and a refused write leaves the value as it was.
void DataSetStatesTest::writeOutsideEditStateRaises() {
    DbTestEnv env;
    env.CreateStandardTables();
    env.AddTaxpayer(1, QStringLiteral("Jansen"));
    auto table = DbTestEnv::Taxpayers();
    // The reference is taken before the table opens and stays in use afterwards, which works
    // because the fields belong to the table and not to an open cursor.
    TField& name = table->FieldByName(QStringLiteral("CORRESP_NAAM"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, name.SetAsString(QStringLiteral("x"))); // inactive
    table->Open();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, name.SetAsString(QStringLiteral("x"))); // browse
    // Clearing a field counts as a write and is refused in the same way.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, name.Clear());
    QCOMPARE(name.AsString(), QStringLiteral("Jansen"));
    table->Edit();
    // A read-only field refuses writes even while editing.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, table->FieldByName(QStringLiteral("ID")).SetAsInteger(9));
    QCOMPARE(table->FieldByName(QStringLiteral("ID")).AsInteger(), 1);
}

// The handler adds up the category amounts into a field that has no column in the table. The test
// checks when the sum is worked out: on reading a row, on a change to a field if automatic
// calculation is on, and after a post.
void DataSetStatesTest::calculatedFields() {
    DbTestEnv env;
    env.CreateStandardTables();
    env.Exec(QStringLiteral(
        "INSERT INTO Tot_Pga (ID, ALIMEN_CAT1, ALIMEN_CAT2) VALUES (1, 100, 23.5), (2, NULL, 7)"));
    // Both passes use the same stored rows but a new table object, so the last line of the loop
    // has to undo what the pass wrote.
    for (const bool autoCalc : {true, false}) {
        auto table = DbTestEnv::Totals();
        table->AddCalcField(QStringLiteral("CALC_TOTAAL"), TFieldType::Currency);
        table->SetAutoCalcFields(autoCalc);
        TDataSource source(nullptr, QStringLiteral("src"));
        EventLog log(*table, source);
        QStringList statesSeen;
        table->OnCalcFields = [&](TDataSet& d) {
            // Records the state the handler runs in. It must be CalcFields, the state in which a
            // calculated field may be written although the table is not being edited.
            statesSeen << EventLog::StateName(d.State());
            Currency sum;
            for (const char* name :
                 {"ALIMEN_CAT1", "ALIMEN_CAT2", "ALIMEN_CAT3", "ALIMEN_CAT4", "ALIMEN_CAT5"}) {
                // A null amount reads as zero, so the second row, with null and 7, adds up to 7.
                sum = sum + d.FieldByName(QLatin1String(name)).AsCurrency();
            }
            d.FieldByName(QStringLiteral("CALC_TOTAAL")).SetAsCurrency(sum);
        };
        table->Open();
        TField& total = table->FieldByName(QStringLiteral("CALC_TOTAAL"));
        // Scaled values carry four decimals: 100 + 23.5 = 123.5, which is 1235000 ten-thousandths.
        QCOMPARE(total.AsCurrency(), Currency::FromScaled(1235000));
        table->Next();
        QCOMPARE(total.AsCurrency(), Currency::FromWhole(7));
        QVERIFY(!statesSeen.isEmpty());
        QVERIFY(std::all_of(statesSeen.begin(), statesSeen.end(),
                            [](const QString& s) { return s == "CalcFields"; }));
        // The calculation state is visible to the handler only. Linked controls must not hear of
        // it, as they would take it for a real change of state.
        QVERIFY(!log.Entries().contains(QStringLiteral("state:CalcFields")));

        table->Edit();
        table->FieldByName(QStringLiteral("ALIMEN_CAT3")).SetAsCurrency(Currency::FromWhole(3));
        QCOMPARE(table->State(), TDataSetState::Edit);
        // The second row held 7 and now gets 3 more. With automatic calculation the total is 10 at
        // once; without it the total stays at 7 until the post.
        QCOMPARE(total.AsCurrency(), Currency::FromWhole(autoCalc ? 10 : 7));
        table->Post();
        QCOMPARE(total.AsCurrency(), Currency::FromWhole(10)); // calculated again for the row read back
        QVERIFY(!log.Entries().contains(QStringLiteral("state:CalcFields")));
        // Puts the second row back to a total of 7 for the pass with automatic calculation off.
        env.Exec(QStringLiteral("UPDATE Tot_Pga SET ALIMEN_CAT3 = NULL"));
    }
}

// The link is attached before the table opens, so it also hears the opening. The test then follows
// it through scrolling, starting an edit, handing over typed text and closing.
void DataSetStatesTest::dataLinks() {
    DbTestEnv env;
    env.CreateStandardTables();
    env.AddTaxpayer(1, QStringLiteral("Een"));
    env.AddTaxpayer(2, QStringLiteral("Twee"));
    auto table = DbTestEnv::Taxpayers();
    TDataSource source(nullptr, QStringLiteral("src"));
    source.SetDataSet(table.get());
    PendingTextLink link;
    link.SetDataSource(&source);
    table->Open();
    QVERIFY(link.Calls.contains(QStringLiteral("active")));
    link.Calls.clear();

    table->Next();
    // The number is the distance moved, here one row forward, and no other notification comes with
    // it.
    QCOMPARE(link.Calls, QStringList{"scrolled:1"});
    link.Calls.clear();

    // Without auto-edit the link cannot start an edit; with it, it can.
    source.SetAutoEdit(false);
    // Edit on the link returns whether the dataset is now being edited, so a control can refuse a
    // keystroke when the answer is false.
    QVERIFY(!link.Edit());
    QCOMPARE(table->State(), TDataSetState::Browse);
    source.SetAutoEdit(true);
    QVERIFY(link.Edit());
    QCOMPARE(table->State(), TDataSetState::Edit);
    QVERIFY(link.Calls.contains(QStringLiteral("editing:1")));
    QVERIFY(link.Calls.contains(QStringLiteral("record:*")));

    // What the control still holds is written before the post.
    link.Pending = QStringLiteral("Getypt");
    // Cleared so that the first entry is the first thing the post itself does.
    link.Calls.clear();
    table->Post();
    // The request for pending text must come before the row is written; otherwise the typed name
    // would miss the post and the old one would be stored.
    QCOMPARE(link.Calls.front(), QStringLiteral("update"));
    QVERIFY(link.Calls.contains(QStringLiteral("record:CORRESP_NAAM")));
    QVERIFY(link.Calls.contains(QStringLiteral("editing:0")));
    // The cursor moved to the second row earlier on, so the typed name belongs to ID 2.
    QCOMPARE(env.Scalar(QStringLiteral("SELECT CORRESP_NAAM FROM Belplichtige WHERE ID = 2")).toString(),
             QStringLiteral("Getypt"));

    link.Calls.clear();
    table->Close();
    QCOMPARE(link.Calls, QStringList{"active"});
}

void DataSetStatesTest::setKeyStateIsNotified() {
    DbTestEnv env;
    env.CreateStandardTables();
    env.AddTaxpayer(1, QStringLiteral("Een"));
    auto table = DbTestEnv::Taxpayers();
    TDataSource source(nullptr, QStringLiteral("src"));
    EventLog log(*table, source);
    table->Open();
    log.Take();

    // Entering a key is a state of its own: it is reported to the source like the others, but no
    // before or after event goes with it.
    table->SetKey();
    QCOMPARE(log.Take(), QStringList{"state:SetKey"});
    QCOMPARE(source.State(), TDataSetState::SetKey);
    // The key fields take values in set-key state, read-only ones included, and show the key.
    table->FieldByName(QStringLiteral("ID")).SetAsInteger(5);
    QCOMPARE(table->FieldByName(QStringLiteral("ID")).AsInteger(), 5);
    table->Post(); // ends the key entry without searching
    QCOMPARE(log.Take(), QStringList{"state:Browse"});
    // The typed key 5 is dropped and the field shows the current row again, which never changed.
    QCOMPARE(table->FieldByName(QStringLiteral("ID")).AsInteger(), 1);

    table->SetKey();
    table->Cancel();
    QCOMPARE(log.Take(), (QStringList{"state:SetKey", "state:Browse"}));
}

void DataSetStatesTest::displayRecordsForGrids() {
    LoggedTaxpayers taxpayers({QStringLiteral("Een"), QStringLiteral("Twee"), QStringLiteral("Drie")}, 1);
    auto& table = taxpayers.table;
    EventLog& log = taxpayers.log;

    auto shown = [&table] {
        QStringList names;
        for (int i = 0; i < table->BufferedRecordCount(); ++i) {
            table->SetDisplayRecord(i);
            names << nameOf(*table);
        }
        table->SetDisplayRecord(-1);
        return names;
    };
    QCOMPARE(table->BufferedRecordCount(), 3);
    QCOMPARE(table->CurrentBufferIndex(), 1);
    QCOMPARE(shown(), (QStringList{"Een", "Twee", "Drie"}));
    QCOMPARE(nameOf(*table), QStringLiteral("Twee")); // the current record again
    QVERIFY(log.Take().isEmpty());                    // nothing moved, nothing fired

    // The row being edited shows its new value; a new row shows where it will go.
    table->Edit();
    table->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(QStringLiteral("Twee*"));
    QCOMPARE(shown(), (QStringList{"Een", "Twee*", "Drie"}));
    table->Post();
    table->Insert();
    table->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(QStringLiteral("Nieuw"));
    QCOMPARE(table->CurrentBufferIndex(), 1);
    QCOMPARE(shown(), (QStringList{"Een", "Nieuw", "Twee*", "Drie"}));
    table->Cancel();
    QCOMPARE(shown(), (QStringList{"Een", "Twee*", "Drie"}));
}

// A thousand rows, with each key equal to the row's position, so that ID and RecNo can be checked
// against plain arithmetic. The walks and jumps must give the same rows as if the whole table were
// in memory.
void DataSetStatesTest::largeTableIsReadInWindows() {
    DbTestEnv env;
    env.CreateStandardTables();
    // One recursive statement makes the rows 1 to 1000, which avoids a thousand separate inserts.
    env.Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                            "INSERT INTO Belplichtige (ID, CORRESP_NAAM) SELECT i, 'Naam ' || i FROM n"));
    // The keys were given by hand, so the server's numbering has to be moved past them; otherwise
    // the append at the end would be given a key that is already taken.
    env.TaxpayerKeysGiven();
    auto table = DbTestEnv::Taxpayers();
    table->Open();
    TField& id = table->FieldByName(QStringLiteral("ID"));

    // Forward through every row, in key order, across the windows.
    int expected = 1;
    // Eof becomes true only when Next finds no further row, not on reaching the last one. Row 1000
    // is therefore compared too, and the counter ends at 1001.
    while (!table->Eof()) {
        QCOMPARE(id.AsInteger(), expected);
        ++expected;
        table->Next();
    }
    QCOMPARE(expected, 1001);
    // The Next that ran into the end left the cursor on the last row.
    QCOMPARE(table->RecNo(), 1000);
    QCOMPARE(table->RecordCount(), 1000);

    // And back again.
    for (int i = 1000; i >= 1; --i) {
        QCOMPARE(id.AsInteger(), i);
        // The last call, made on row 1, has nowhere to go: it sets Bof and stays on that row.
        table->Prior();
    }
    QVERIFY(table->Bof());
    QCOMPARE(id.AsInteger(), 1);

    // Jumps: the far end, a key in the middle, and the neighbours of both.
    table->Last();
    QCOMPARE(id.AsInteger(), 1000);
    // Last sets Eof at once, unlike a Next that merely lands on the last row.
    QVERIFY(table->Eof());
    table->MoveBy(-250);
    // 1000 - 250 = 750.
    QCOMPARE(id.AsInteger(), 750);
    QVERIFY(table->FindKey({500}));
    // The row was reached by its key, yet its position in the whole table must still be known.
    QCOMPARE(table->RecNo(), 500);
    table->Prior();
    QCOMPARE(id.AsInteger(), 499);
    table->MoveBy(3);
    // From 499, three rows on is 502, passing the row that FindKey landed on.
    QCOMPARE(id.AsInteger(), 502);
    QCOMPARE(table->RecordCount(), 1000);

    // A new row goes to the end and is current after its post.
    table->Append();
    table->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(QStringLiteral("Laatste"));
    table->Post();
    // The table reads back the key the database assigned, one above the highest, and stays on that
    // row.
    QCOMPARE(id.AsInteger(), 1001);
    table->Prior();
    // The rows around the new one must be reachable as well, so the window has to join up with the
    // stored rows before it.
    QCOMPARE(id.AsInteger(), 1000);
}

QTEST_GUILESS_MAIN(DataSetStatesTest)
#include "DataSetStatesTest.moc"
