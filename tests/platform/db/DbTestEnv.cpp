#include "DbTestEnv.h"

#include "common/Triggers.h"
#include "platform/db/Session.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {
// Shared by the names of plain connections, maintenance connections and server databases, so no
// number is used twice in a process. The first environment on a server takes 1 for itself, and
// creating its database takes 2.
int connectionCounter = 0;

// A variable that is set but empty counts as missing. qFatal ends the program, so callers always
// get a usable text.
QString serverSetting(const char* name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        qFatal("%s is not set: the PostgreSQL tests need the server that scripts/test starts", name);
    }
    return value;
}

void openServerConnection(QSqlDatabase& db, const QString& database) {
    db.setHostName(serverSetting("PGA_PG_HOST"));
    db.setPort(serverSetting("PGA_PG_PORT").toInt());
    db.setUserName(serverSetting("PGA_PG_USER"));
    db.setDatabaseName(database);
    if (!db.open()) {
        qFatal("cannot open server database %s: %s", qPrintable(database), qPrintable(db.lastError().text()));
    }
}

// Runs one statement on the server's maintenance database, where databases are made and dropped.
void onMaintenanceDatabase(const QString& sql) {
    const QString name = QStringLiteral("test_maintenance_%1").arg(++connectionCounter);
    {
        // The inner block destroys the query and the handle before removeDatabase runs; Qt warns
        // that the connection is still in use if either of them is alive by then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // A database cannot be dropped over a connection to itself, so these statements go through
        // another one.
        openServerConnection(db, QStringLiteral("postgres"));
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

// SQLite is the default. The value is put in upper case, so "qpsql" selects the server as well.
QString DbTestEnv::Driver() {
    const QString driver = qEnvironmentVariable("PGA_TEST_DRIVER");
    return driver.isEmpty() ? QStringLiteral("QSQLITE") : driver.toUpper();
}

bool DbTestEnv::OnPostgres() {
    return Driver() == QLatin1String("QPSQL");
}

// Holds the connection settings only; the caller adds the section header before them and the
// Database line after them.
QString DbTestEnv::ServerAliasLines() {
    return QStringLiteral("Driver=QPSQL\nHost=%1\nPort=%2\nUser=%3\n")
        .arg(serverSetting("PGA_PG_HOST"), serverSetting("PGA_PG_PORT"), serverSetting("PGA_PG_USER"));
}

// Databases that the session still has open are closed first, so that none of them stays tied to
// the previous alias file. The environment variable counts for the whole process, which is why
// only one environment should be in use at a time.
DbTestEnv::DbTestEnv() : m_connectionName(QStringLiteral("test_plain_%1").arg(++connectionCounter)) {
    Session().CloseDatabases();
    m_oldAliases = qgetenv("VAQ_ALIASES");
    if (OnPostgres()) {
        m_serverDatabase =
            QStringLiteral("pga_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(connectionCounter);
        onMaintenanceDatabase(QStringLiteral("CREATE DATABASE %1").arg(m_serverDatabase));
        WriteAliases(QStringLiteral("[TESTDB]\n") + ServerAliasLines() +
                     QStringLiteral("Database=%1\n").arg(m_serverDatabase));
    } else {
        WriteAliases(QStringLiteral("[TESTDB]\nPath=\"%1\"\n").arg(m_dir.path()));
    }
    qputenv("VAQ_ALIASES", AliasesFile().toUtf8());
}

// The order matters: the session and the plain connection let go of the database before it is
// dropped, and the old alias setting comes back last.
DbTestEnv::~DbTestEnv() {
    Session().CloseDatabases();
    if (m_plain.isValid()) {
        m_plain.close();
        // Assigning an empty handle releases the member's hold on the connection, which
        // removeDatabase needs.
        m_plain = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    if (!m_serverDatabase.isEmpty()) {
        // FORCE ends connections that are still open to the database; without it a single one left
        // behind would make the drop fail.
        onMaintenanceDatabase(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_serverDatabase));
    }
    qputenv("VAQ_ALIASES", m_oldAliases);
}

// Opens the connection on the first call and returns the same one afterwards. A test that never
// calls Exec or Scalar does not open it.
QSqlDatabase& DbTestEnv::Plain() {
    if (!m_plain.isValid()) {
        if (OnPostgres()) {
            m_plain = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
            openServerConnection(m_plain, m_serverDatabase);
            return m_plain;
        }
        m_plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_plain.setDatabaseName(DatabaseFile());
        // The tables under test have their own connection to the same file. With this option a
        // statement waits up to five seconds for a lock instead of failing at once; it has to be
        // set before the open.
        m_plain.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!m_plain.open()) {
            qFatal("cannot open test database: %s", qPrintable(m_plain.lastError().text()));
        }
    }
    return m_plain;
}

// Values are bound in order to the question marks in the statement.
void DbTestEnv::Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery query(Plain());
    if (values.isEmpty() && OnPostgres()) {
        // The server prepares only reads and row writes; a table's definition goes as it stands.
        if (!query.exec(sql)) {
            qFatal("exec failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        }
        return;
    }
    if (!query.prepare(sql)) {
        qFatal("prepare failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        qFatal("exec failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }
}

// Returns the first column of the first row, or an invalid QVariant if there is no row, which
// reads as 0 or as an empty text. The statement is prepared even without values, so this is for
// reads, not for table definitions.
QVariant DbTestEnv::Scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery query(Plain());
    if (!query.prepare(sql)) {
        qFatal("prepare failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        qFatal("exec failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }
    return query.next() ? query.value(0) : QVariant();
}

// Both branches must give the same tables and columns to the field lists of Taxpayers,
// PaymentLines and Totals. The server's extra RIJNR column is left out of those lists.
void DbTestEnv::CreateStandardTables() {
    if (OnPostgres()) {
        // As a host makes them on a server: unquoted names, a surrogate key where the layout has none,
        // exact money (with the engine's four decimals, so that every amount the tests use survives).
        Exec(QStringLiteral(
            "CREATE TABLE Belplichtige (ID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
            "CORRESP_NAAM varchar(30), P_NAAM varchar(30), FISCAAL_PARTNER varchar(1))"));
        // GENERATED ALWAYS makes the server refuse an ordinary insert that names RIJNR. The
        // taxpayers' ID is BY DEFAULT instead, because AddTaxpayer supplies its own keys.
        Exec(QStringLiteral(
            "CREATE TABLE Pga_Alimentatie (RIJNR integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
            "ID integer, CAT varchar(1), OMSCHRIJVING varchar(70), BEDRAG numeric(15,4), "
            "AANGEVER varchar(1))"));
        // The index name is the table name, two underscores and the name that PaymentLines passes
        // to SetIndexName; the index on Tot_Pga follows the same pattern.
        Exec(QStringLiteral(
            "CREATE INDEX Pga_Alimentatie__Index_Pga_Alimentatie ON Pga_Alimentatie (ID, CAT)"));
        Exec(QStringLiteral(
            "CREATE TABLE Tot_Pga (RIJNR integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY, ID integer, "
            "ALIMEN_CAT1 numeric(15,4), ALIMEN_CAT2 numeric(15,4), ALIMEN_CAT3 numeric(15,4), "
            "ALIMEN_CAT4 numeric(15,4), ALIMEN_CAT5 numeric(15,4), ALIMENTATIE numeric(15,4))"));
        Exec(QStringLiteral("CREATE INDEX Tot_Pga__Index_Totalen ON Tot_Pga (ID)"));
        return;
    }
    // In SQLite an INTEGER PRIMARY KEY is the row number itself, so a row inserted without an ID
    // gets one from the database.
    Exec(QStringLiteral("CREATE TABLE Belplichtige (ID INTEGER PRIMARY KEY, CORRESP_NAAM VARCHAR(30), "
                        "P_NAAM VARCHAR(30), FISCAAL_PARTNER VARCHAR(1))"));
    Exec(QStringLiteral("CREATE TABLE Pga_Alimentatie (ID INTEGER, CAT VARCHAR(1), OMSCHRIJVING VARCHAR(70), "
                        "BEDRAG REAL, AANGEVER VARCHAR(1))"));
    Exec(QStringLiteral("CREATE INDEX Pga_Alimentatie__Index_Pga_Alimentatie ON Pga_Alimentatie (ID, CAT)"));
    Exec(QStringLiteral(
        "CREATE TABLE Tot_Pga (ID INTEGER, ALIMEN_CAT1 REAL, ALIMEN_CAT2 REAL, ALIMEN_CAT3 REAL, "
        "ALIMEN_CAT4 REAL, ALIMEN_CAT5 REAL, ALIMENTATIE REAL)"));
    Exec(QStringLiteral("CREATE INDEX Tot_Pga__Index_Totalen ON Tot_Pga (ID)"));
}

// Replaces the whole file. The text is on disk when the function returns, because the QFile closes
// as it goes out of scope.
void DbTestEnv::WriteAliases(const QString& text) {
    QFile file(AliasesFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qFatal("cannot write aliases file");
    }
    file.write(text.toUtf8());
}

// The table comes back closed and belongs to the caller. ID is read-only, so a test that adds a
// row through the table leaves the number to the database. The name is given with ".db", while the
// table is created without it.
std::unique_ptr<TTable> DbTestEnv::Taxpayers() {
    auto table = std::make_unique<TTable>(nullptr, QStringLiteral("Tbl_Belastingplichtige"));
    table->SetDatabaseName(QLatin1String(Alias));
    table->SetTableName(QStringLiteral("Belplichtige.db"));
    table->AddField(QStringLiteral("ID"), TFieldType::AutoInc).SetReadOnly(true);
    table->AddField(QStringLiteral("CORRESP_NAAM"), TFieldType::String, 30);
    table->AddField(QStringLiteral("P_NAAM"), TFieldType::String, 30);
    table->AddField(QStringLiteral("FISCAAL_PARTNER"), TFieldType::String, 1);
    return table;
}

// The index puts the lines in order of ID and then CAT.
std::unique_ptr<TTable> DbTestEnv::PaymentLines() {
    auto table = std::make_unique<TTable>(nullptr, QStringLiteral("Tbl_Pga_Alimentatie"));
    table->SetDatabaseName(QLatin1String(Alias));
    table->SetTableName(QStringLiteral("Pga_Alimentatie"));
    table->SetIndexName(QStringLiteral("Index_Pga_Alimentatie"));
    table->AddField(QStringLiteral("ID"), TFieldType::Integer);
    table->AddField(QStringLiteral("CAT"), TFieldType::String, 1);
    table->AddField(QStringLiteral("OMSCHRIJVING"), TFieldType::String, 70);
    table->AddField(QStringLiteral("BEDRAG"), TFieldType::Currency).SetDisplayFormat(QStringLiteral("#,0"));
    table->AddField(QStringLiteral("AANGEVER"), TFieldType::String, 1);
    return table;
}

std::unique_ptr<TTable> DbTestEnv::Totals() {
    auto table = std::make_unique<TTable>(nullptr, QStringLiteral("Tbl_Totalen"));
    table->SetDatabaseName(QLatin1String(Alias));
    table->SetTableName(QStringLiteral("Tot_Pga"));
    table->SetIndexName(QStringLiteral("Index_Totalen"));
    table->AddField(QStringLiteral("ID"), TFieldType::Integer);
    for (const char* name :
         {"ALIMEN_CAT1", "ALIMEN_CAT2", "ALIMEN_CAT3", "ALIMEN_CAT4", "ALIMEN_CAT5", "ALIMENTATIE"}) {
        table->AddField(QLatin1String(name), TFieldType::Currency).SetDisplayFormat(QStringLiteral("#,0"));
    }
    return table;
}

void DbTestEnv::AddTaxpayer(int id, const QString& name) {
    Exec(QStringLiteral("INSERT INTO Belplichtige (ID, CORRESP_NAAM) VALUES (?, ?)"), {id, name});
    TaxpayerKeysGiven();
}

// Sets the server's counter to the highest key present: with keys 1 to 3 the next row gets 4. On
// an empty table max gives null and setval changes nothing. The names are in lower case because
// the server stores unquoted names that way.
void DbTestEnv::TaxpayerKeysGiven() {
    if (OnPostgres()) {
        // A key given by hand does not move the identity on, as SQLite's next row number does.
        Exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('belplichtige', 'id'), (SELECT max(ID) "
                            "FROM Belplichtige))"));
    }
}

QString DbTestEnv::MoneyType() {
    return OnPostgres() ? QStringLiteral("numeric(15,4)") : QStringLiteral("REAL");
}

// string_agg takes text, hence the cast; its comma matches the default separator of group_concat.
// Neither form fixes the order of the values.
QString DbTestEnv::JoinedText(const QString& expression) {
    return OnPostgres() ? QStringLiteral("string_agg(CAST(%1 AS text), ',')").arg(expression)
                        : QStringLiteral("group_concat(%1)").arg(expression);
}

// An empty description is stored as null, not as an empty text.
void DbTestEnv::AddLine(int id, const QString& category, double amount, const QString& description) {
    Exec(
        QStringLiteral(
            "INSERT INTO Pga_Alimentatie (ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER) VALUES (?, ?, ?, ?, '1')"),
        {id, category, description.isEmpty() ? QVariant() : QVariant(description), amount});
}

// The server's money columns return four decimals, so "23.5" becomes "23.5000" there; on SQLite
// the text stays as it is.
QString DbTestEnv::MoneyText(const QString& sqliteText) {
    return OnPostgres() ? QString::number(sqliteText.toDouble(), 'f', 4) : sqliteText;
}

// Only a part of the engine's message, so compare with contains and not for equality.
QString DbTestEnv::NotNullRefusal() {
    return OnPostgres() ? QStringLiteral("violates not-null constraint")
                        : QStringLiteral("NOT NULL constraint failed");
}

void DbTestEnv::RefuseWrites(const QString& name, const QString& table, const QStringList& events,
                             const QString& condition, const QString& message) {
    for (const QString& statement :
         testtriggers::Refusal(OnPostgres(), name, table, events, condition, message)) {
        Exec(statement);
    }
}

void DbTestEnv::DropRefusal(const QString& name, const QString& table) {
    for (const QString& statement : testtriggers::Dropped(OnPostgres(), name, table)) {
        Exec(statement);
    }
}

// The server folds unquoted names to lower case, while SQLite keeps them as written.
QString DbTestEnv::StoredName(const QString& name) {
    return OnPostgres() ? name.toLower() : name;
}

QString DbTestEnv::NoSuchColumn() {
    return OnPostgres() ? QStringLiteral("does not exist") : QStringLiteral("no such column");
}
