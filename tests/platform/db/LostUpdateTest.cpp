// Rows changed or deleted by another connection after this dataset read them, and what another process sees
// after save changes.
#include "fixtures/DbTestEnv.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// What an error event reported. Calls starts at zero, so a test can show that the handler ran
// exactly once for one failure.
struct Seen {
    int Calls = 0;
    QString Message;
};

// The handler keeps a reference to seen, which must exist for as long as the event can fire. It
// leaves the TDataAction argument as it came, and the tests then expect the exception to reach the
// caller of Post(), Delete() or Edit().
TDataSet::ErrorNotify recordInto(Seen& seen) {
    return [&seen](TDataSet&, EDatabaseError& error, TDataAction&) {
        ++seen.Calls;
        seen.Message = error.Message();
    };
}

} // namespace

// Plays two writers against each other: a dataset opened by openTable() holds a row, the
// environment's own connection changes or deletes that row with plain SQL, and then the dataset
// posts, deletes, edits or refreshes. A conflict has to raise an error, call the matching error
// event once and leave the other writer's data in the database. The remaining tests cover the
// opposite risk, that a row nobody else touched is taken for a changed one. The order matters: the
// dataset must have read its row before the other writer acts.
class LostUpdateTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void postAfterOtherConnectionWrote_data();
    void postAfterOtherConnectionWrote();
    void deleteAfterOtherConnectionChangedRow();
    void editOfRowDeletedMeanwhile();
    void unchangedRowStillPosts();
    void heldRowsGiveWayToEveryWriter_data();
    void heldRowsGiveWayToEveryWriter();
    void undecodableTextStillPosts_data();
    void undecodableTextStillPosts();
    void otherProcessSeesRowAfterSaveChanges();

private:
    std::unique_ptr<TTable> openTable(const QString& kind);

    std::unique_ptr<DbTestEnv> m_env;
};

void LostUpdateTest::init() {
    m_env = std::make_unique<DbTestEnv>();
    m_env->CreateTwoTaxpayers();
}

void LostUpdateTest::cleanup() {
    // The datasets are locals of the tests and are gone by now, so only the environment is left to
    // close.
    m_env.reset();
}

// "key": a table with a primary key; "rowid": a table without one, as the host's payment lines are.
std::unique_ptr<TTable> LostUpdateTest::openTable(const QString& kind) {
    std::unique_ptr<TTable> table =
        kind == QLatin1String("key") ? DbTestEnv::Taxpayers() : DbTestEnv::PaymentLines();
    // Opening reads the rows, so whatever the test's connection does afterwards comes too late for
    // this dataset to have seen it.
    table->Open();
    return table;
}

// Each case names a field to change here and a statement for the other connection. They often
// touch different columns, because a post is refused when any part of the row changed, not only
// the field being written.
void LostUpdateTest::postAfterOtherConnectionWrote_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("setup");     // what the first row holds before this dataset reads it
    QTest::addColumn<QString>("other");     // what the second connection does to the first row
    QTest::addColumn<QString>("field");     // what this dataset changes
    QTest::addColumn<QString>("check");     // the value that must survive, read by the test's connection
    QTest::addColumn<QVariant>("survivor"); // ... and what it must be
    QTest::addColumn<QString>("expected");

    // The two sides change different columns, and still nothing is merged: CORRESP_NAAM keeps
    // "Een", and the other connection's "Ander" stays.
    QTest::newRow("key, changed") << "key"
                                  << ""
                                  << "UPDATE Belplichtige SET P_NAAM = 'Ander' WHERE ID = 1"
                                  << "CORRESP_NAAM"
                                  << "SELECT CORRESP_NAAM || '/' || P_NAAM FROM Belplichtige WHERE ID = 1"
                                  << QVariant("Een/Ander") << "Record changed by another user";
    // Both write the same column, and the later post must not win.
    QTest::newRow("key, same field") << "key"
                                     << ""
                                     << "UPDATE Belplichtige SET CORRESP_NAAM = 'Ander' WHERE ID = 1"
                                     << "CORRESP_NAAM"
                                     << "SELECT CORRESP_NAAM FROM Belplichtige WHERE ID = 1"
                                     << QVariant("Ander") << "Record changed by another user";
    // One taxpayer is left of the two. A post that put the deleted row back would make the count
    // 2.
    QTest::newRow("key, deleted") << "key"
                                  << ""
                                  << "DELETE FROM Belplichtige WHERE ID = 1"
                                  << "CORRESP_NAAM"
                                  << "SELECT count(*) FROM Belplichtige" << QVariant(1)
                                  << "Record deleted by another user";
    // Without a primary key the row must still be found again and compared. The amount is joined
    // into a text, and since that text depends on the database, MoneyText() supplies the expected
    // form.
    QTest::newRow("rowid, changed")
        << "rowid"
        << ""
        << "UPDATE Pga_Alimentatie SET BEDRAG = 11 WHERE CAT = '1'"
        << "OMSCHRIJVING"
        << "SELECT OMSCHRIJVING || '/' || BEDRAG FROM Pga_Alimentatie WHERE CAT = '1'"
        << QVariant(QStringLiteral("eerste/") + DbTestEnv::MoneyText(QStringLiteral("11.0")))
        << "Record changed by another user";
    // Only the second line's text may be left, so the dataset's own text has not come back as a
    // new row.
    QTest::newRow("rowid, deleted") << "rowid"
                                    << ""
                                    << "DELETE FROM Pga_Alimentatie WHERE CAT = '1'"
                                    << "OMSCHRIJVING"
                                    << QStringLiteral("SELECT %1 FROM Pga_Alimentatie")
                                           .arg(DbTestEnv::JoinedText(QStringLiteral("OMSCHRIJVING")))
                                    << QVariant("tweede") << "Record deleted by another user";
    // Text a host wrote in another character set reads back altered; a change to other bytes that read
    // the same is still a change. (A server holds valid text in its own encoding only.)
    if (DbTestEnv::OnPostgres()) {
        return;
    }
    // Both byte strings end in a lone byte that is not valid UTF-8, so they decode to the same
    // text. Comparing decoded texts would miss the change, and hex() in the check shows the stored
    // bytes themselves.
    QTest::newRow("key, undecodable text changed")
        << "key"
        << "UPDATE Belplichtige SET P_NAAM = CAST(X'4A6FE9' AS TEXT) WHERE ID = 1"
        << "UPDATE Belplichtige SET P_NAAM = CAST(X'4A6FE8' AS TEXT) WHERE ID = 1"
        << "CORRESP_NAAM"
        << "SELECT CORRESP_NAAM || '/' || hex(P_NAAM) FROM Belplichtige WHERE ID = 1"
        << QVariant("Een/4A6FE8") << "Record changed by another user";
    // Here the unreadable column stays as it was and the amount changes from 10 to 11. Leniency
    // towards such text must not hide a change in a column next to it.
    QTest::newRow("rowid, changed beside undecodable text")
        << "rowid"
        << "UPDATE Pga_Alimentatie SET OMSCHRIJVING = CAST(X'93436166E994' AS TEXT) WHERE CAT = '1'"
        << "UPDATE Pga_Alimentatie SET BEDRAG = 11 WHERE CAT = '1'"
        << "AANGEVER"
        << "SELECT hex(OMSCHRIJVING) || '/' || BEDRAG || '/' || AANGEVER FROM Pga_Alimentatie WHERE CAT = '1'"
        << QVariant("93436166E994/11.0/1") << "Record changed by another user";
}

// The edit begins before the other connection writes, so the conflict can only show up in Post().
void LostUpdateTest::postAfterOtherConnectionWrote() {
    QFETCH(QString, kind);
    QFETCH(QString, setup);
    QFETCH(QString, other);
    QFETCH(QString, field);
    QFETCH(QString, check);
    QFETCH(QVariant, survivor);
    QFETCH(QString, expected);
    // The preparation has to run before the table opens. Done later, it would itself count as a
    // change by another connection.
    if (!setup.isEmpty()) {
        m_env->Exec(setup);
    }
    auto table = openTable(kind);
    Seen seen;
    table->OnPostError = recordInto(seen);

    table->Edit();
    table->FieldByName(field).SetAsString(QStringLiteral("Mijn wijziging"));
    m_env->Exec(other); // the second connection, after this dataset read the row
    try {
        table->Post();
        QFAIL("the post should have failed");
    } catch (const EDatabaseError& error) {
        QVERIFY2(error.Message().contains(expected), qPrintable(error.Message()));
    }
    // The event fired once and the exception still came through, since the handler did not change
    // the action.
    QCOMPARE(seen.Calls, 1);
    QVERIFY2(seen.Message.contains(expected), qPrintable(seen.Message));
    QCOMPARE(table->State(), TDataSetState::Edit); // the row stays being edited
    // Both sides are compared as text, so one check serves the counts as well as the joined names.
    QCOMPARE(m_env->Scalar(check).toString(), survivor.toString());

    // Giving up the edit and reading again shows the other connection's data.
    table->Cancel();
    table->Refresh();
    // Only the abandoned text is ruled out, not a fixed value expected: in the deleted cases the
    // row itself is gone and another one may be current.
    QVERIFY(table->FieldByName(field).AsString() != QStringLiteral("Mijn wijziging"));
}

// A delete is held to the same rule as a post: a row that changed since it was read is not
// removed. Both kinds of table run in one loop, as each pass changes a different table.
void LostUpdateTest::deleteAfterOtherConnectionChangedRow() {
    for (const QString& kind : {QStringLiteral("key"), QStringLiteral("rowid")}) {
        auto table = openTable(kind);
        Seen seen;
        table->OnDeleteError = recordInto(seen);
        m_env->Exec(kind == QLatin1String("key")
                        ? QStringLiteral("UPDATE Belplichtige SET P_NAAM = 'X' WHERE ID = 1")
                        : QStringLiteral("UPDATE Pga_Alimentatie SET BEDRAG = 12 WHERE CAT = '1'"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, table->Delete());
        QCOMPARE(seen.Calls, 1);
        QVERIFY2(seen.Message.contains(QStringLiteral("Record changed by another user")),
                 qPrintable(seen.Message));
        // Both rows of the table are still there, the changed one included.
        QCOMPARE(m_env
                     ->Scalar(kind == QLatin1String("key")
                                  ? QStringLiteral("SELECT count(*) FROM Belplichtige")
                                  : QStringLiteral("SELECT count(*) FROM Pga_Alimentatie"))
                     .toInt(),
                 2);
    }
}

// Edit() checks the stored row itself, so the user learns of the deletion before typing anything
// rather than at the post.
void LostUpdateTest::editOfRowDeletedMeanwhile() {
    auto table = openTable(QStringLiteral("key"));
    Seen seen;
    table->OnEditError = recordInto(seen);
    m_env->Exec(QStringLiteral("DELETE FROM Belplichtige WHERE ID = 1"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, table->Edit());
    QCOMPARE(seen.Calls, 1);
    QVERIFY2(seen.Message.contains(QStringLiteral("Record deleted by another user")),
             qPrintable(seen.Message));
    // The failed Edit() leaves no half-started edit behind, and the dataset can move on to the
    // next row.
    QCOMPARE(table->State(), TDataSetState::Browse);

    // An edit started later takes the row as it is stored then.
    table->Next();
    // The dataset read this row when it was opened, so what it holds is out of date by the time
    // Edit() runs.
    m_env->Exec(QStringLiteral("UPDATE Belplichtige SET CORRESP_NAAM = 'Twee bis' WHERE ID = 2"));
    table->Edit();
    QCOMPARE(table->FieldByName(QStringLiteral("CORRESP_NAAM")).AsString(), QStringLiteral("Twee bis"));
    table->FieldByName(QStringLiteral("P_NAAM")).SetAsString(QStringLiteral("Partner"));
    // The post is compared with the row as Edit() took it, not as it was at opening, so the change
    // made in between is no conflict.
    table->Post();
    // Both changes are in the row: the other connection's name and this dataset's partner.
    QCOMPARE(
        m_env->Scalar(QStringLiteral("SELECT CORRESP_NAAM || '/' || P_NAAM FROM Belplichtige WHERE ID = 2"))
            .toString(),
        QStringLiteral("Twee bis/Partner"));
}

void LostUpdateTest::unchangedRowStillPosts() {
    // Money read back from floating point must compare equal to what is stored, or no post would pass.
    m_env->Exec(QStringLiteral("UPDATE Pga_Alimentatie SET BEDRAG = 0.1 + 0.2 WHERE CAT = '1'"));
    auto table = openTable(QStringLiteral("rowid"));
    table->Edit();
    // Only AANGEVER is changed. The amount is not written by the user, but it is part of the row
    // that the post compares.
    table->FieldByName(QStringLiteral("AANGEVER")).SetAsString(QStringLiteral("2"));
    table->Post();
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT AANGEVER FROM Pga_Alimentatie WHERE CAT = '1'")).toString(),
             QStringLiteral("2"));
    // The server's exact type adds the tenths exactly.
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE CAT = '1'")).toDouble(),
             DbTestEnv::OnPostgres() ? 0.3 : 0.1 + 0.2);
}

// The rows a dataset holds are used again only while nothing changed them: whoever changes the current row
// (this connection included, through another dataset or a statement), a refresh shows it and an edit
// starts from it.
void LostUpdateTest::heldRowsGiveWayToEveryWriter_data() {
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<double>("amount"); // of the current row afterwards
    for (const char* operation : {"refresh", "edit and post"}) {
        QTest::addRow("other connection, %s", operation) << "other connection" << operation << 15.0;
        QTest::addRow("another dataset, %s", operation) << "another dataset" << operation << 15.0;
        QTest::addRow("a statement, %s", operation) << "a statement" << operation << 15.0;
        QTest::addRow("a statement rolled back, %s", operation) << "rolled back" << operation << 10.0;
        QTest::addRow("read, then rolled back, %s", operation) << "read, rolled back" << operation << 10.0;
    }
}

void LostUpdateTest::heldRowsGiveWayToEveryWriter() {
    QFETCH(QString, writer);
    QFETCH(QString, operation);
    QFETCH(double, amount);
    auto table = openTable(QStringLiteral("rowid"));
    QCOMPARE(table->FieldByName(QStringLiteral("CAT")).AsString(), QStringLiteral("1"));
    const QString update = QStringLiteral("UPDATE Pga_Alimentatie SET BEDRAG = 15 WHERE CAT = '1'");
    if (writer == QLatin1String("other connection")) {
        m_env->Exec(update);
    } else if (writer == QLatin1String("another dataset")) {
        auto other = openTable(QStringLiteral("rowid"));
        other->Edit();
        other->FieldByName(QStringLiteral("BEDRAG")).SetText(QStringLiteral("15"));
        other->Post();
    } else {
        TQuery query(nullptr, QStringLiteral("Qry"));
        query.SetDatabaseName(QString::fromLatin1(DbTestEnv::Alias));
        query.SQL() << update;
        QSqlError error;
        const bool readFirst = writer == QLatin1String("read, rolled back");
        const bool rollBack = readFirst || writer == QLatin1String("rolled back");
        QVERIFY(!rollBack || Session().StartTransaction(QString::fromLatin1(DbTestEnv::Alias), error));
        QCOMPARE(query.ExecSQL(), 1);
        if (readFirst) {
            // The dataset holds the rows the transaction wrote when it is undone.
            table->Refresh();
            QCOMPARE(table->FieldByName(QStringLiteral("BEDRAG")).AsCurrency().ToDouble(), 15.0);
        }
        if (rollBack) {
            Session().Rollback(QString::fromLatin1(DbTestEnv::Alias));
        }
    }
    if (operation == QLatin1String("refresh")) {
        table->Refresh();
        QCOMPARE(table->FieldByName(QStringLiteral("BEDRAG")).AsCurrency().ToDouble(), amount);
        return;
    }
    table->Edit();
    QCOMPARE(table->FieldByName(QStringLiteral("BEDRAG")).AsCurrency().ToDouble(), amount);
    table->FieldByName(QStringLiteral("OMSCHRIJVING")).SetAsString(QStringLiteral("gewijzigd"));
    table->Post(); // no conflict: the edit started from what was stored
    QCOMPARE(m_env
                 ->Scalar(QStringLiteral("SELECT BEDRAG || '/' || OMSCHRIJVING FROM Pga_Alimentatie "
                                         "WHERE CAT = '1'"))
                 .toString(),
             DbTestEnv::MoneyText(QString::number(amount, 'f', 1)) + QStringLiteral("/gewijzigd"));
}

void LostUpdateTest::undecodableTextStillPosts_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("column"); // the column that holds Windows-1252 bytes
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("field"); // what this dataset changes, twice
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("check"); // read by the test's connection after each post
    QTest::addColumn<QString>("afterFirst");
    QTest::addColumn<QString>("afterSecond");

    // "José" and "“Café”" in Windows-1252: a lone lead byte, and bytes that read as control characters.
    QTest::newRow("key, other field")
        << "key"
        << "P_NAAM" << QByteArray("Jos\xE9") << "CORRESP_NAAM"
        << "Nieuw"
        << "Weer"
        << "SELECT CORRESP_NAAM || '/' || hex(P_NAAM) FROM Belplichtige WHERE ID = 1"
        << "Nieuw/4A6F73E9"
        << "Weer/4A6F73E9";
    // Here the unreadable text itself is replaced. From then on the column holds valid text, so
    // the check can read it directly.
    QTest::newRow("key, that field") << "key"
                                     << "P_NAAM" << QByteArray("Jos\xE9") << "P_NAAM"
                                     << "José"
                                     << "Jan"
                                     << "SELECT CORRESP_NAAM || '/' || P_NAAM FROM Belplichtige WHERE ID = 1"
                                     << "Een/José"
                                     << "Een/Jan";
    // The byte string is split after \x93 because C, a and f are hexadecimal digits too, and the
    // escape would otherwise run on into them.
    QTest::newRow("rowid, other field")
        << "rowid"
        << "OMSCHRIJVING"
        << QByteArray("\x93"
                      "Caf\xE9\x94")
        << "AANGEVER"
        << "2"
        << "1"
        << "SELECT AANGEVER || '/' || hex(OMSCHRIJVING) FROM Pga_Alimentatie WHERE CAT = '1'"
        << "2/93436166E994"
        << "1/93436166E994";
}

// Each case posts twice and then deletes. The unreadable column takes part in the comparison every
// time, so it must compare equal to itself whenever the row is read back.
void LostUpdateTest::undecodableTextStillPosts() {
    if (DbTestEnv::OnPostgres()) {
        QSKIP("a server holds valid text in its own encoding only: there are no such bytes to keep");
    }
    QFETCH(QString, kind);
    QFETCH(QString, column);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, field);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, check);
    QFETCH(QString, afterFirst);
    QFETCH(QString, afterSecond);
    // The bytes are bound as a blob, and the CAST only changes their type to text. A bound QString
    // would be stored as valid text instead. The column name is filled in with arg(), since a name
    // cannot be a bound parameter.
    m_env->Exec(
        kind == QLatin1String("key")
            ? QStringLiteral("UPDATE Belplichtige SET %1 = CAST(? AS TEXT) WHERE ID = 1").arg(column)
            : QStringLiteral("UPDATE Pga_Alimentatie SET %1 = CAST(? AS TEXT) WHERE CAT = '1'").arg(column),
        {bytes});
    auto table = openTable(kind);
    table->Edit();
    table->FieldByName(field).SetAsString(first);
    table->Post();
    QCOMPARE(table->State(), TDataSetState::Browse);
    QCOMPARE(m_env->Scalar(check).toString(), afterFirst);

    // The row as it was read back after the post takes the next edit.
    table->Edit();
    table->FieldByName(field).SetAsString(second);
    table->Post();
    QCOMPARE(m_env->Scalar(check).toString(), afterSecond);

    // And it can go.
    table->Delete();
    // The check selects the changed row by its key or category, so null means that no row is left.
    QVERIFY(m_env->Scalar(check).isNull());
}

// Asks the database's own command line shell, a separate process, for the row while this dataset
// is still open. That shows the row has really left this process after Post() and FlushBuffers().
void LostUpdateTest::otherProcessSeesRowAfterSaveChanges() {
    const bool server = DbTestEnv::OnPostgres();
    const QString shell =
        QStandardPaths::findExecutable(server ? QStringLiteral("psql") : QStringLiteral("sqlite3"));
    QVERIFY2(!shell.isEmpty(), "the database's shell is needed (scripts/deps installs it)");
    auto table = openTable(QStringLiteral("rowid"));
    // No line of taxpayer 2 exists yet, so the shell's query finds only the row added here.
    table->Append();
    table->FieldByName(QStringLiteral("ID")).SetAsInteger(2);
    table->FieldByName(QStringLiteral("OMSCHRIJVING")).SetAsString(QStringLiteral("Nieuw van de module"));
    table->FieldByName(QStringLiteral("BEDRAG")).SetAsInteger(345);
    table->Post();
    table->FlushBuffers();

    QProcess process;
    const QString select = QStringLiteral("SELECT OMSCHRIJVING, BEDRAG FROM Pga_Alimentatie WHERE ID = 2");
    if (server) {
        // These options skip the user's startup file and print bare rows without alignment or
        // headings. The columns then come out separated by "|", as sqlite3 prints them, and one
        // expected text serves both shells.
        process.start(shell, {QStringLiteral("-h"), qEnvironmentVariable("PGA_PG_HOST"), QStringLiteral("-p"),
                              qEnvironmentVariable("PGA_PG_PORT"), QStringLiteral("-U"),
                              qEnvironmentVariable("PGA_PG_USER"), QStringLiteral("-d"),
                              m_env->ServerDatabase(), QStringLiteral("-X"), QStringLiteral("-A"),
                              QStringLiteral("-t"), QStringLiteral("-c"), select});
    } else {
        process.start(shell, {m_env->DatabaseFile(), select});
    }
    // Also false when the shell did not start, so the exit code below belongs to a run that
    // finished.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
             QStringLiteral("Nieuw van de module|") + DbTestEnv::MoneyText(QStringLiteral("345.0")));
}

QTEST_GUILESS_MAIN(LostUpdateTest)
#include "LostUpdateTest.moc"
