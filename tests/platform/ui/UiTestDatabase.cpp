/*
 * Builds a throwaway SQLite file in a temporary directory and makes it reachable in two ways. The
 * engine finds it through a numbered alias in an ini file named by VAQ_ALIASES, which is how the
 * tables from Lines and Payee reach it. AddLine and Read go through a separate Qt connection, so a
 * test can compare what the engine wrote with what the file holds. The constructor changes the
 * process-wide format settings and that environment variable, and the destructor restores both.
 */
#include "UiTestDatabase.h"

#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"
#include "platform/sys/FormatSettings.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

struct UiTestDatabase::SavedSettings {
    TFormatSettings settings;
};

namespace {

// The count runs through the whole process, so the second instance gets UITEST2 and
// uitest-readback-2 and cannot meet anything kept under the first one's names.
int nextNumber() {
    static int counter = 0;
    return ++counter;
}

void exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        throw EDatabaseError(query.lastError().text());
    }
}

} // namespace

UiTestDatabase::UiTestDatabase() : m_saved(std::make_unique<SavedSettings>()) {
    // The copy has to come first, because s below refers to the live settings and overwrites them.
    m_saved->settings = FormatSettings();
    TFormatSettings& s = FormatSettings();
    s.ShortDateFormat = QStringLiteral("dd-mm-yy");
    s.LongDateFormat = QStringLiteral("dd-mm-yyyy");
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.DateSeparator = QLatin1Char('-');
    s.TimeSeparator = QLatin1Char(':');

    const int number = nextNumber();
    m_alias = QStringLiteral("UITEST%1").arg(number);
    m_readBackName = QStringLiteral("uitest-readback-%1").arg(number);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_readBackName);
        db.setDatabaseName(m_dir.filePath(QStringLiteral("ui.sqlite")));
        if (!db.open()) {
            throw EDatabaseError(db.lastError().text());
        }
        exec(db,
             QStringLiteral("CREATE TABLE Regels (ID INTEGER, CAT TEXT, OMSCHRIJVING TEXT, BEDRAG REAL)"));
        exec(db, QStringLiteral("CREATE TABLE Betaald (ID INTEGER, BET_AAN_NAAM TEXT, "
                                "BET_AAN_GEBOORTEDATUM TEXT, AANDEELPARTNER REAL)"));
        // The NULL date of birth lets the date tests start from an empty field.
        exec(db, QStringLiteral("INSERT INTO Betaald VALUES (1, 'Jansen', NULL, 25)"));
    }
    QFile ini(m_dir.filePath(QStringLiteral("Aliases.ini")));
    if (!ini.open(QIODevice::WriteOnly)) {
        throw Exception(QStringLiteral("cannot write the aliases file"));
    }
    ini.write(QStringLiteral("[%1]\nDriver=QSQLITE\nPath=\"%2\"\nDatabase=ui.sqlite\n")
                  .arg(m_alias, m_dir.path())
                  .toUtf8());
    // Closing writes the buffered text to disk before the variable points the engine at the file.
    ini.close();
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so this flag
    // decides between restoring and unsetting.
    m_hadAliases = qEnvironmentVariableIsSet("VAQ_ALIASES");
    m_previousAliases = qgetenv("VAQ_ALIASES");
    qputenv("VAQ_ALIASES", ini.fileName().toLocal8Bit());
}

UiTestDatabase::~UiTestDatabase() {
    // The engine lets go of the file first, because m_dir deletes the directory once this body has
    // run.
    Session().CloseDatabases();
    QSqlDatabase::removeDatabase(m_readBackName);
    if (m_hadAliases) {
        qputenv("VAQ_ALIASES", m_previousAliases);
    } else {
        qunsetenv("VAQ_ALIASES");
    }
    FormatSettings() = m_saved->settings;
}

QSqlDatabase UiTestDatabase::readBack() {
    return QSqlDatabase::database(m_readBackName);
}

void UiTestDatabase::AddLine(const QString& cat, const QString& description, const QVariant& amount) {
    QSqlDatabase db = readBack();
    QSqlQuery query(db);
    // Every line gets ID 1, so lines can be told apart by insertion order (rowid) but not by ID.
    query.prepare(QStringLiteral("INSERT INTO Regels (ID, CAT, OMSCHRIJVING, BEDRAG) VALUES (1, ?, ?, ?)"));
    query.addBindValue(cat);
    query.addBindValue(description);
    query.addBindValue(amount);
    if (!query.exec()) {
        throw EDatabaseError(query.lastError().text());
    }
}

std::unique_ptr<TTable> UiTestDatabase::Lines(QObject* owner) const {
    auto table = std::make_unique<TTable>(owner, QStringLiteral("Tbl_Regels"));
    table->SetDatabaseName(m_alias);
    table->SetTableName(QStringLiteral("Regels"));
    table->AddField(QStringLiteral("ID"), TFieldType::Integer);
    table->AddField(QStringLiteral("CAT"), TFieldType::String, 1);
    table->AddField(QStringLiteral("OMSCHRIJVING"), TFieldType::String, 70);
    // With the '.' separator set above, 12345 is displayed as 12.345.
    table->AddField(QStringLiteral("BEDRAG"), TFieldType::Currency).SetDisplayFormat(QStringLiteral("#,0"));
    return table;
}

std::unique_ptr<TTable> UiTestDatabase::Payee(QObject* owner) const {
    auto table = std::make_unique<TTable>(owner, QStringLiteral("Tbl_Betaald"));
    table->SetDatabaseName(m_alias);
    table->SetTableName(QStringLiteral("Betaald"));
    table->AddField(QStringLiteral("ID"), TFieldType::Integer);
    table->AddField(QStringLiteral("BET_AAN_NAAM"), TFieldType::String, 35);
    TField& date = table->AddField(QStringLiteral("BET_AAN_GEBOORTEDATUM"), TFieldType::Date);
    date.SetDisplayFormat(QStringLiteral("DD-MM-YYYY"));
    date.SetEditMask(QStringLiteral("!90/90/0000;1;_"));
    table->AddField(QStringLiteral("AANDEELPARTNER"), TFieldType::Currency);
    return table;
}

QVariant UiTestDatabase::Read(const QString& sql) {
    QSqlDatabase db = readBack();
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        throw EDatabaseError(query.lastError().text());
    }
    // A statement without a result row gives an invalid QVariant, so Read can also run a DELETE.
    return query.next() ? query.value(0) : QVariant();
}
