// Queries in the old engine's local SQL: the translation, named parameters and the module's statements.
#include "fixtures/DbTestEnv.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/SqlDialect.h"
#include "platform/sys/Exception.h"

#include <QTest>

namespace {

// Line 1 and line 2 of one of the module's total statements.
QStringList totalStatement(const QString& target, const QString& condition) {
    // The parenthesis opened at the end of the first line closes in the second, so the two only
    // work as a pair. Both texts are pasted in as they are, so they must be finished SQL. :IDD
    // stands twice: inside to pick the lines to add up, outside to pick the row to change.
    return {QStringLiteral("UPDATE \"Tot_Pga.db\" SET ") + target +
                QStringLiteral(" = (SELECT SUM (BEDRAG) FROM \"Pga_Alimentatie.db\""),
            QStringLiteral("WHERE ") + condition + QStringLiteral(" AND ID = :IDD) WHERE ID = :IDD")};
}

} // namespace

// QTest runs init() before and cleanup() after each test function, and again for each row of its
// _data function, so no test sees another's rows or statement text.
class DialectTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void translation_data();
    void translation();
    void moduleStatementChangesOnlyThatTaxpayer();
    void allSixTotals();
    void tableNamesWithAndWithoutExtension();
    void parameterValueIsOnlyAValue_data();
    void parameterValueIsOnlyAValue();
    void parameterFaults();
    void repeatedStatementFollowsValuesSchemaAndConnection();
    void reopenedTableFollowsTheSchema();

private:
    // Declared before the query so that, destroyed in reverse order, it also outlives the query
    // when cleanup() has not run.
    std::unique_ptr<DbTestEnv> m_env;
    std::unique_ptr<TQuery> m_query;
};

// Each test starts with empty standard tables and a query that knows its alias but has no text
// yet.
void DialectTest::init() {
    m_env = std::make_unique<DbTestEnv>();
    m_env->CreateStandardTables();
    m_query = std::make_unique<TQuery>(nullptr, QStringLiteral("Qry_Totalen"));
    m_query->SetDatabaseName(QLatin1String(DbTestEnv::Alias));
}

// The query goes first, while the database and folder it was pointed at still exist.
void DialectTest::cleanup() {
    m_query.reset();
    m_env.reset();
}

void DialectTest::translation_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("translated");
    QTest::addColumn<QStringList>("params");
    // A table's name as the catalog holds it.
    const QString totals = DbTestEnv::StoredName(QStringLiteral("Tot_Pga"));
    // The expected texts are built from these names because a server folds unquoted names to lower
    // case, so the spelling differs per driver.
    const QString lines = DbTestEnv::StoredName(QStringLiteral("Pga_Alimentatie"));

    QTest::newRow("table with extension")
        << "SELECT * FROM \"Tot_Pga.db\"" << QStringLiteral("SELECT * FROM \"%1\"").arg(totals)
        << QStringList();
    // Name and extension are matched whatever their case, and the result carries the catalog's
    // spelling, not the one in the statement.
    QTest::newRow("table, other case") << "SELECT * FROM \"tot_pga.DB\""
                                       << QStringLiteral("SELECT * FROM \"%1\"").arg(totals) << QStringList();
    // Double quotes serve for tables and for strings in local SQL; a text that names no table
    // becomes a single-quoted string.
    QTest::newRow("string literal") << "SELECT 1 WHERE CAT = \"1\""
                                    << "SELECT 1 WHERE CAT = '1'" << QStringList();
    // The delimiter changes from double to single quotes, so a single quote inside must be doubled
    // or it would end the string early.
    QTest::newRow("literal with a quote") << "SELECT \"it's\""
                                          << "SELECT 'it''s'" << QStringList();
    // An extension alone does not make a table: without such a table the text stays a string and
    // keeps its .db.
    QTest::newRow("not a table") << "SELECT \"Nope.db\""
                                 << "SELECT 'Nope.db'" << QStringList();
    // The list has one upper-case name per question mark, in order and with repeats: three marks
    // give IDD, IDD, OTHER. Values can then be bound by position, though the statement names them.
    QTest::newRow("parameters") << "WHERE ID = :IDD AND X = :idd AND Y = :Other"
                                << "WHERE ID = ? AND X = ? AND Y = ?" << QStringList{"IDD", "IDD", "OTHER"};
    // Inside single quotes nothing is translated, neither the colon name nor the double-quoted
    // table name.
    QTest::newRow("single quotes kept") << "SELECT ':NOPARAM', '\"Tot_Pga\"'"
                                        << "SELECT ':NOPARAM', '\"Tot_Pga\"'" << QStringList();
    // All the rules at once over two lines; the line break stays where it was, and the unquoted
    // column names keep their case.
    QTest::newRow("module statement")
        << totalStatement(QStringLiteral("Alimen_Cat1"), QStringLiteral("CAT = \"1\""))
               .join(QLatin1Char('\n'))
        << QStringLiteral("UPDATE \"%1\" SET Alimen_Cat1 = (SELECT SUM (BEDRAG) FROM \"%2\"\n"
                          "WHERE CAT = '1' AND ID = ?) WHERE ID = ?")
               .arg(totals, lines)
        << QStringList{"IDD", "IDD"};
}

void DialectTest::translation() {
    QFETCH(QString, local);
    QFETCH(QString, translated);
    QFETCH(QStringList, params);
    // The translation gets the open connection because the same quoted text is a table or a string
    // depending on which tables that database has.
    QSqlDatabase db = Session().Database(QLatin1String(DbTestEnv::Alias));
    const SqlDialect::TranslatedSql result =
        Session().Dialect(QLatin1String(DbTestEnv::Alias)).TranslateLocalSql(db, local);
    QCOMPARE(result.Text, translated);
    QCOMPARE(result.ParamNames, params);
}

// Only two of the four lines count, 100 + 23.25 = 123.25: the 7 has another category and the 999
// another taxpayer. Totals row 2 must keep its 6, which shows that the outer WHERE is bound as
// well.
void DialectTest::moduleStatementChangesOnlyThatTaxpayer() {
    m_env->AddLine(1, QStringLiteral("1"), 100);
    m_env->AddLine(1, QStringLiteral("1"), 23.25);
    m_env->AddLine(1, QStringLiteral("2"), 7);
    m_env->AddLine(2, QStringLiteral("1"), 999);
    m_env->Exec(QStringLiteral("INSERT INTO Tot_Pga (ID, ALIMEN_CAT1) VALUES (1, 5), (2, 6)"));

    m_query->SQL().clear();
    m_query->SQL()
        << QStringLiteral(
               "UPDATE \"Tot_Pga.db\" SET Alimen_Cat1 = (SELECT SUM (BEDRAG) FROM \"Pga_Alimentatie.db\"")
        << QStringLiteral("WHERE CAT = \"1\" AND ID = :IDD) WHERE ID = :IDD");
    // Set once by name, the value fills both places where :IDD stands.
    m_query->ParamByName(QStringLiteral("IDD")).SetAsInteger(1);
    QCOMPARE(m_query->ExecSQL(), 1);
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT ALIMEN_CAT1 FROM Tot_Pga WHERE ID = 1")).toDouble(),
             123.25);
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT ALIMEN_CAT1 FROM Tot_Pga WHERE ID = 2")).toDouble(), 6.0);

    // A taxpayer without a totals row is left without one.
    m_query->ParamByName(QStringLiteral("IDD")).SetAsInteger(3);
    // The same text runs again with only the value changed. An update that finds no row returns 0
    // and raises nothing.
    QCOMPARE(m_query->ExecSQL(), 0);
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT count(*) FROM Tot_Pga")).toInt(), 2);
}

void DialectTest::allSixTotals() {
    m_env->AddLine(1, QStringLiteral("1"), 10);
    m_env->AddLine(1, QStringLiteral("3"), 30);
    m_env->AddLine(1, QStringLiteral("3"), 3);
    // With CAT null, the comparison CAT <> '0' is null rather than true, so this 1000 stays out of
    // the overall total too: 10 + 30 + 3 = 43.
    m_env->Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, BEDRAG) VALUES (1, 1000)")); // no category
    // The old values 77 and 55 are there to be overwritten: SUM over no rows is null, and the
    // update must store that null instead of leaving a stale total.
    m_env->Exec(QStringLiteral("INSERT INTO Tot_Pga (ID, ALIMEN_CAT2, ALIMEN_CAT5) VALUES (1, 77, 55)"));

    const QList<QPair<QString, QString>> entries{
        {"Alimen_Cat1", "CAT = \"1\""}, {"Alimen_Cat2", "CAT = \"2\""}, {"Alimen_Cat3", "CAT = \"3\""},
        {"Alimen_Cat4", "CAT = \"4\""}, {"Alimen_Cat5", "CAT = \"5\""}, {"Alimentatie", "CAT <> \"0\""}};
    for (const auto& [target, condition] : entries) {
        // The << below appends lines, so without this each round would add its statement to the
        // previous one.
        m_query->SQL().clear();
        m_query->SQL() << totalStatement(target, condition);
        m_query->ParamByName(QStringLiteral("IDD")).SetAsInteger(1);
        m_query->ExecSQL();
    }
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT ALIMEN_CAT1 FROM Tot_Pga")).toDouble(), 10.0);
    QVERIFY(m_env->Scalar(QStringLiteral("SELECT ALIMEN_CAT2 FROM Tot_Pga")).isNull()); // no lines: null
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT ALIMEN_CAT3 FROM Tot_Pga")).toDouble(), 33.0);
    QVERIFY(m_env->Scalar(QStringLiteral("SELECT ALIMEN_CAT5 FROM Tot_Pga")).isNull());
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT ALIMENTATIE FROM Tot_Pga")).toDouble(),
             43.0); // not the uncategorised
}

void DialectTest::tableNamesWithAndWithoutExtension() {
    m_env->Exec(QStringLiteral("INSERT INTO Tot_Pga (ID, ALIMENTATIE) VALUES (1, 1)"));
    // Both spellings must reach the same single row: 1 + 1 + 1 = 3. There is no WHERE, so the
    // count of 1 relies on that one row.
    for (const QString& name : {QStringLiteral("\"Tot_Pga\""), QStringLiteral("\"Tot_Pga.db\"")}) {
        m_query->SQL().clear();
        m_query->SQL() << QStringLiteral("UPDATE ") + name +
                              QStringLiteral(" SET ALIMENTATIE = ALIMENTATIE + 1");
        QCOMPARE(m_query->ExecSQL(), 1);
    }
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT ALIMENTATIE FROM Tot_Pga")).toInt(), 3);

    // A dataset accepts both spellings as well, here without the quotes that belong to the SQL
    // text.
    for (const QString& name : {QStringLiteral("Tot_Pga"), QStringLiteral("Tot_Pga.db")}) {
        auto totals = DbTestEnv::Totals();
        totals->SetTableName(name);
        totals->Open();
        QCOMPARE(totals->FieldByName(QStringLiteral("ALIMENTATIE")).AsInteger(), 3);
    }
}

// Each value holds characters that would alter the statement if it were pasted into the text; the
// last would upset a search for parameters made after filling in values.
void DialectTest::parameterValueIsOnlyAValue_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("quotes") << "O'Brien \"de\" ''x''";
    QTest::newRow("statement") << "x'); DELETE FROM Tot_Pga; --";
    QTest::newRow("double-quoted statement") << "\" ; DROP TABLE Pga_Alimentatie; \"";
    QTest::newRow("parameter marks") << ":IDD ? ?1 :TXT";
}

void DialectTest::parameterValueIsOnlyAValue() {
    QFETCH(QString, value);
    m_env->AddLine(1, QStringLiteral("1"), 10, QStringLiteral("eerste"));
    m_env->AddLine(2, QStringLiteral("1"), 20, QStringLiteral("tweede"));
    m_env->Exec(QStringLiteral("INSERT INTO Tot_Pga (ID) VALUES (1)"));

    m_query->SQL().clear();
    m_query->SQL() << QStringLiteral("UPDATE \"Pga_Alimentatie.db\" SET OMSCHRIJVING = :TXT")
                   << QStringLiteral("WHERE ID = :IDD");
    m_query->ParamByName(QStringLiteral("TXT")).SetAsString(value);
    m_query->ParamByName(QStringLiteral("IDD")).SetAsInteger(1);
    QCOMPARE(m_query->ExecSQL(), 1);
    QCOMPARE(
        m_env->Scalar(QStringLiteral("SELECT OMSCHRIJVING FROM Pga_Alimentatie WHERE ID = 1")).toString(),
        value);
    QCOMPARE(
        m_env->Scalar(QStringLiteral("SELECT OMSCHRIJVING FROM Pga_Alimentatie WHERE ID = 2")).toString(),
        QStringLiteral("tweede"));
    // These counts show that no statement hidden in the value ran: the DELETE would leave 0 rows
    // here, and the DROP would make the next query fail.
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT count(*) FROM Tot_Pga")).toInt(), 1);
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT count(*) FROM Pga_Alimentatie")).toInt(), 2);
}

void DialectTest::parameterFaults() {
    m_query->SQL() << QStringLiteral("UPDATE \"Tot_Pga\" SET ALIMENTATIE = 1 WHERE ID = :IDD");
    // Asking for a name the text does not contain raises at once; it does not add a parameter.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_query->ParamByName(QStringLiteral("NOPE")));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_query->ExecSQL()); // IDD has no value

    // A statement the database refuses carries the driver's text.
    m_query->SQL().clear();
    m_query->SQL() << QStringLiteral("UPDATE \"Tot_Pga\" SET NO_SUCH_COLUMN = 1");
    try {
        m_query->ExecSQL();
        QFAIL("the statement should have failed");
    } catch (const EDatabaseError& error) {
        // The wording differs per driver, so the expected part comes from the environment.
        QVERIFY2(error.Message().contains(DbTestEnv::NoSuchColumn()), qPrintable(error.Message()));
    }
}

// A table opened again after another connection changed its columns is laid out anew, each time.
void DialectTest::reopenedTableFollowsTheSchema() {
    m_env->Exec(QStringLiteral("INSERT INTO Tot_Pga (ID, ALIMEN_CAT2, ALIMENTATIE) VALUES (1, 2, 7)"));
    auto totals = DbTestEnv::Totals();
    // The second round matters: it shows that the layout is also renewed after an earlier failed
    // open and a column that came back.
    for (int round = 0; round < 2; ++round) {
        totals->Open();
        QCOMPARE(totals->FieldByName(QStringLiteral("ALIMENTATIE")).AsInteger(), 7);
        totals->Close();
        m_env->Exec(QStringLiteral("ALTER TABLE Tot_Pga DROP COLUMN ALIMEN_CAT2"));
        try {
            // The failed open must leave the dataset closed and usable, since the same object is
            // opened again afterwards.
            totals->Open();
            QFAIL("a table without a declared column opened");
        } catch (const EDatabaseError& error) {
            QVERIFY2(error.Message().contains(QStringLiteral("Field 'ALIMEN_CAT2' not found in table '%1'")
                                                  .arg(DbTestEnv::StoredName(QStringLiteral("Tot_Pga")))),
                     qPrintable(error.Message()));
        }
        m_env->Exec(QStringLiteral("ALTER TABLE Tot_Pga ADD COLUMN ALIMEN_CAT2 ") + DbTestEnv::MoneyType());
    }
    totals->Open();
    // Dropping the column lost its 2, and the column added again starts out null. It now stands
    // last in the table, so the 7 below must be found by the new layout.
    QVERIFY(totals->FieldByName(QStringLiteral("ALIMEN_CAT2")).IsNull());
    QCOMPARE(totals->FieldByName(QStringLiteral("ALIMENTATIE")).AsInteger(), 7);
}

QTEST_GUILESS_MAIN(DialectTest)
#include "DialectTest.moc"

void DialectTest::repeatedStatementFollowsValuesSchemaAndConnection() {
    m_env->Exec(QStringLiteral("INSERT INTO Tot_Pga (ID, ALIMEN_CAT1) VALUES (1, 0), (2, 0)"));
    m_query->SQL() = QStringList{QStringLiteral("UPDATE \"Tot_Pga\" SET ALIMEN_CAT1 = :V WHERE ID = :IDD")};
    // Values are set by name, in another order than the marks have in the text, and the text
    // itself is never touched between runs.
    const auto run = [this](int id, int value) {
        m_query->ParamByName(QStringLiteral("IDD")).SetAsInteger(id);
        m_query->ParamByName(QStringLiteral("V")).SetAsInteger(value);
        return m_query->ExecSQL();
    };
    QCOMPARE(run(1, 10), 1);
    QCOMPARE(run(2, 20), 1); // the same text again, with other values
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT ALIMEN_CAT1 FROM Tot_Pga WHERE ID = 1")).toInt(), 10);
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT ALIMEN_CAT1 FROM Tot_Pga WHERE ID = 2")).toInt(), 20);

    // A change of the schema by another connection is seen by the next run.
    m_env->RefuseWrites(QStringLiteral("refuse"), QStringLiteral("Tot_Pga"), {QStringLiteral("UPDATE")},
                        QString(), QStringLiteral("dicht"));
    // The statement already ran twice, yet the refusal made since then must still stop it.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, run(1, 11));
    m_env->DropRefusal(QStringLiteral("refuse"), QStringLiteral("Tot_Pga"));

    // And a new connection after the old ones were closed.
    Session().CloseDatabases();
    // The query object is the same, but its connection is gone, so the statement has to be made
    // ready again on a new one.
    QCOMPARE(run(1, 12), 1);
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT ALIMEN_CAT1 FROM Tot_Pga WHERE ID = 1")).toInt(), 12);
}
