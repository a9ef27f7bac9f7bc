#include "DbTestEnv.h"

#include "platform/db/Session.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {
int connectionCounter = 0;
}

DbTestEnv::DbTestEnv() : m_connectionName(QStringLiteral("test_plain_%1").arg(++connectionCounter)) {
    Session().CloseDatabases();
    m_oldAliases = qgetenv("VAQ_ALIASES");
    WriteAliases(QStringLiteral("[TESTDB]\nPath=\"%1\"\n").arg(m_dir.path()));
    qputenv("VAQ_ALIASES", AliasesFile().toUtf8());
}

DbTestEnv::~DbTestEnv() {
    Session().CloseDatabases();
    if (m_plain.isValid()) {
        m_plain.close();
        m_plain = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    qputenv("VAQ_ALIASES", m_oldAliases);
}

QSqlDatabase& DbTestEnv::Plain() {
    if (!m_plain.isValid()) {
        m_plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_plain.setDatabaseName(DatabaseFile());
        m_plain.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!m_plain.open()) {
            qFatal("cannot open test database: %s", qPrintable(m_plain.lastError().text()));
        }
    }
    return m_plain;
}

void DbTestEnv::Exec(const QString& sql, const QVariantList& values) {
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
}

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

void DbTestEnv::CreateStandardTables() {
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

void DbTestEnv::WriteAliases(const QString& text) {
    QFile file(AliasesFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qFatal("cannot write aliases file");
    }
    file.write(text.toUtf8());
}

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
}

void DbTestEnv::AddLine(int id, const QString& category, double amount, const QString& description) {
    Exec(
        QStringLiteral(
            "INSERT INTO Pga_Alimentatie (ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER) VALUES (?, ?, ?, ?, '1')"),
        {id, category, description.isEmpty() ? QVariant() : QVariant(description), amount});
}
