#include "platform/db/Session.h"

#include "platform/db/DriverError.h"
#include "platform/db/SqlDialect.h"
#include "platform/sys/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QLatin1String defaultAlias("VAQ09");
const QLatin1String defaultDriver("QSQLITE");

QString aliasesFile() {
    const QString overridden = qEnvironmentVariable("VAQ_ALIASES");
    if (!overridden.isEmpty()) {
        return overridden;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1String("/Vaq/Aliases.ini");
}

// Keys are matched without regard to letter case, as the old engine's configuration was.
QString iniValue(const QSettings& ini, const QStringList& keys, const QString& key) {
    // The match ignores case, but the value is read under the key as the file spells it. A missing
    // key and an empty value both give an empty string.
    for (const QString& k : keys) {
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            return ini.value(k).toString().trimmed();
        }
    }
    return QString();
}

} // namespace

struct TSession::Connection {
    QString Name; // Qt connection name
    TAliasInfo Alias;
    std::unique_ptr<SqlDialect> Dialect;
    // Prepared statements by their text; they go before the connection does.
    std::map<QString, std::unique_ptr<QSqlQuery>> Statements;
    bool InTransaction = false;   // between a successful StartTransaction and its Commit or Rollback
    bool StatementMarked = false; // a savepoint is set for the statement now running
};

// What of Qt's SQL module the teardown touches (its drivers, its registry of connections, the null
// statement a query falls back to) is made before the session is complete and so destroyed after it,
// whether the module is unloaded or the process ends with the module still loaded.
TSession::TSession() {
    QSqlDatabase::drivers();
    QSqlDatabase::connectionNames();
    const QSqlQuery none;
}

// The pending restore goes first, since its callback uses this session. The post routine is
// unregistered so that an application object outliving the session cannot call back into it.
TSession::~TSession() {
    m_waitRestorer.reset();
    if (m_closesAtApplicationEnd) {
        qRemovePostRoutine(&TSession::closeAtApplicationEnd);
    }
    CloseDatabases();
}

// Qt removes its connections when the application object goes: the session's statements and connections
// go first, in order, while everything they refer to is still there.
void TSession::closeAtApplicationEnd() {
    TSession& session = Instance();
    // Cleared because Qt is running the routine now: the destructor then has nothing to
    // unregister, and a connection opened later under a new application object registers it again.
    session.m_closesAtApplicationEnd = false;
    session.CloseDatabases();
}

TSession& TSession::Instance() {
    static TSession session;
    return session;
}

// A matching group in the file wins over the built-in default, even for VAQ09; nullopt means
// neither knows the alias.
std::optional<TAliasInfo> TSession::FindAlias(const QString& alias) const {
    // Read afresh each time: the file may change while the program runs (and between test cases).
    const QString file = aliasesFile();
    if (QFileInfo::exists(file)) {
        QSettings ini(file, QSettings::IniFormat);
        for (const QString& group : ini.childGroups()) {
            if (group.compare(alias, Qt::CaseInsensitive) != 0) {
                continue;
            }
            ini.beginGroup(group);
            const QStringList keys = ini.childKeys();
            TAliasInfo info;
            info.Name = group;
            info.Driver = iniValue(ini, keys, QStringLiteral("Driver"));
            if (info.Driver.isEmpty()) {
                info.Driver = defaultDriver;
            }
            info.Path = iniValue(ini, keys, QStringLiteral("Path"));
            // A relative folder counts from the INI file's folder, not from the working directory:
            // with the file in /srv/cfg, Path=data gives /srv/cfg/data. An unset Path stays empty.
            if (!info.Path.isEmpty() && QDir::isRelativePath(info.Path)) {
                info.Path = QFileInfo(file).absoluteDir().filePath(info.Path);
            }
            if (!info.Path.isEmpty()) {
                info.Path = QDir::cleanPath(info.Path);
            }
            info.Database = iniValue(ini, keys, QStringLiteral("Database"));
            // A group Stock with neither Driver nor Database gets Stock.sqlite; for another driver
            // the name stays empty.
            if (info.Database.isEmpty() && info.Driver.compare(defaultDriver, Qt::CaseInsensitive) == 0) {
                info.Database = group + QLatin1String(".sqlite");
            }
            info.Host = iniValue(ini, keys, QStringLiteral("Host"));
            info.Port = iniValue(ini, keys, QStringLiteral("Port")).toInt();
            info.User = iniValue(ini, keys, QStringLiteral("User"));
            ini.endGroup();
            return info;
        }
    }
    if (alias.compare(defaultAlias, Qt::CaseInsensitive) == 0) {
        // The embedded default: a SQLite file in the user's own data folder.
        TAliasInfo info;
        info.Name = defaultAlias;
        info.Driver = defaultDriver;
        info.Path = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                    QLatin1String("/Vaq"));
        info.Database = defaultAlias + QLatin1String(".sqlite");
        return info;
    }
    return std::nullopt;
}

QSqlDatabase TSession::Database(const QString& alias) {
    const QString key = alias.toUpper();
    if (const auto it = m_connections.find(key); it != m_connections.end()) {
        QSqlDatabase db = QSqlDatabase::database(it->second->Name, false);
        if (db.isOpen()) {
            return db;
        }
        // removeDatabase expects no handle or query to be left on the connection, so the local
        // handle is emptied and the kept statements freed first.
        db = QSqlDatabase();
        it->second->Statements.clear();
        QSqlDatabase::removeDatabase(it->second->Name);
        m_connections.erase(it);
    }

    const std::optional<TAliasInfo> info = FindAlias(alias);
    if (!info) {
        throw EDatabaseError(QStringLiteral("Unknown database alias '%1'").arg(alias));
    }
    if (!QSqlDatabase::isDriverAvailable(info->Driver)) {
        throw EDatabaseError(
            QStringLiteral("Database driver '%1' of alias '%2' is not available").arg(info->Driver, alias));
    }
    auto connection = std::make_unique<Connection>();
    connection->Name = QLatin1String("pga_db_") + key;
    connection->Alias = *info;
    connection->Dialect = SqlDialect::ForDriver(info->Driver);

    // Carries the message out of the block below, whose end releases db; after that the connection
    // can be removed and the exception thrown.
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(info->Driver, connection->Name);
        // While waiting is suspended a new connection starts with a timeout of 0; setWaiting(true)
        // raises it later.
        connection->Dialect->Prepare(db, *info, m_waitSpent ? 0 : m_busyTimeoutMs);
        if (!db.open()) {
            failure = QStringLiteral("Cannot open database '%1' (%2): %3")
                          .arg(alias, connection->Dialect->Location(*info), DriverText(db.lastError()));
        } else {
            try {
                connection->Dialect->Configure(db);
            } catch (const EDatabaseError& error) {
                failure = QStringLiteral("Cannot open database '%1' (%2): %3")
                              .arg(alias, connection->Dialect->Location(*info), error.Message());
            }
        }
        if (!failure.isEmpty()) {
            db.close();
        }
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(connection->Name);
        throw EDBEngineError(failure);
    }
    const QString name = connection->Name;
    m_connections.emplace(key, std::move(connection));
    ++m_generation;
    if (!m_closesAtApplicationEnd && QCoreApplication::instance() != nullptr) {
        qAddPostRoutine(&TSession::closeAtApplicationEnd);
        m_closesAtApplicationEnd = true;
    }
    return QSqlDatabase::database(name, false);
}

const SqlDialect& TSession::Dialect(const QString& alias) {
    const QString key = alias.toUpper();
    auto it = m_connections.find(key);
    if (it == m_connections.end() || !QSqlDatabase::database(it->second->Name, false).isOpen()) {
        Database(alias);
        // Database() may have erased the old entry and made another, so the earlier iterator
        // cannot be used.
        it = m_connections.find(key);
    }
    return *it->second->Dialect;
}

QSqlQuery& TSession::PreparedQuery(const QString& alias, const QString& sql) {
    QSqlError error;
    QSqlQuery* statement = TryPreparedQuery(alias, sql, error);
    if (statement == nullptr) {
        ThrowDriverError(QStringLiteral("Cannot prepare the statement"), error);
    }
    return *statement;
}

QSqlQuery* TSession::TryPreparedQuery(const QString& alias, const QString& sql, QSqlError& error) {
    QSqlDatabase db = Database(alias);
    Connection& connection = *m_connections.at(alias.toUpper());
    // Keyed by the exact text, so two spellings of one statement are two entries. The reference
    // points into the map and is dead once a failed prepare erases the slot.
    std::unique_ptr<QSqlQuery>& statement = connection.Statements[sql];
    if (!statement) {
        auto query = std::make_unique<QSqlQuery>(db);
        query->setForwardOnly(true);
        if (!query->prepare(sql)) {
            error = query->lastError();
            connection.Statements.erase(sql);
            return nullptr;
        }
        statement = std::move(query);
    }
    return statement.get();
}

// A connection that is not in the map leaves error untouched; readRows relies on that to tell this
// case from a failed prepare.
QSqlQuery* TSession::KeptStatement(const QSqlDatabase& db, const QString& sql, QSqlError& error) {
    for (const auto& [key, connection] : m_connections) {
        if (connection->Name == db.connectionName()) {
            return TryPreparedQuery(key, sql, error);
        }
    }
    return nullptr;
}

QVariant TSession::SchemaStamp(const QString& alias) {
    // The dialect reads its catalog through the connection's kept statements.
    QSqlDatabase db = Database(alias);
    return Dialect(alias).SchemaStamp(db);
}

QVariant TSession::DataStamp(const QString& alias) {
    try {
        QSqlDatabase db = Database(alias);
        const QVariant stamp = Dialect(alias).DataStamp(db);
        return stamp.isValid() ? QVariant(QVariantList{m_generation, m_rollbacks, stamp}) : QVariant();
    } catch (const EDatabaseError&) {
        // The read that follows reports what is wrong.
        return QVariant();
    }
}

namespace {

// Shared by begin, commit and rollback. A dialect that cannot prepare these statements gets a
// one-off query, otherwise the statement is kept on the connection. When the result is false,
// error holds the reason.
bool runKept(TSession& session, const QString& alias, const QString& sql, QSqlError& error) {
    if (!session.Dialect(alias).PreparesTransactionControl()) {
        QSqlQuery plain(session.Database(alias));
        const bool ok = plain.exec(sql);
        if (!ok) {
            error = plain.lastError();
        }
        return ok;
    }
    QSqlQuery* statement = session.TryPreparedQuery(alias, sql, error);
    if (statement == nullptr) {
        return false;
    }
    const bool ok = statement->exec();
    if (!ok) {
        error = statement->lastError();
    }
    statement->finish();
    return ok;
}

} // namespace

bool TSession::StartTransaction(const QString& alias, QSqlError& error) {
    const bool ok = runKept(*this, alias, Dialect(alias).BeginWriting(), error);
    m_connections.at(alias.toUpper())->InTransaction = ok;
    return ok;
}

bool TSession::Commit(const QString& alias, QSqlError& error) {
    const bool ok = runKept(*this, alias, QStringLiteral("COMMIT"), error);
    m_connections.at(alias.toUpper())->InTransaction = false;
    return ok;
}

void TSession::Rollback(const QString& alias) {
    QSqlError ignored;
    runKept(*this, alias, QStringLiteral("ROLLBACK"), ignored);
    m_connections.at(alias.toUpper())->InTransaction = false;
    // Rows read inside the transaction are gone again, though the database's own counts of changes stay
    // where the undone writes left them.
    ++m_rollbacks;
}

void TSession::BeginStatement(const QString& alias) {
    Connection& connection = *m_connections.at(alias.toUpper());
    connection.StatementMarked = false;
    if (!connection.InTransaction || !connection.Dialect->FailureSpoilsTransaction()) {
        return;
    }
    QSqlError error;
    if (!runKept(*this, alias, QStringLiteral("SAVEPOINT pga_statement"), error)) {
        ThrowDriverError(QStringLiteral("Cannot start the statement"), error);
    }
    connection.StatementMarked = true;
}

void TSession::EndStatement(const QString& alias, bool succeeded) {
    Connection& connection = *m_connections.at(alias.toUpper());
    if (!connection.StatementMarked) {
        return;
    }
    connection.StatementMarked = false;
    QSqlError ignored; // a savepoint that cannot be left spoils the transaction, which its commit reports
    runKept(*this, alias,
            succeeded ? QStringLiteral("RELEASE SAVEPOINT pga_statement")
                      : QStringLiteral("ROLLBACK TO SAVEPOINT pga_statement"),
            ignored);
}

bool TSession::IsReadOnly(const QString& alias) {
    QSqlDatabase db = Database(alias);
    return m_connections.at(alias.toUpper())->Dialect->IsReadOnly(db);
}

void TSession::BusyWaitSpent() {
    // If waiting is already suspended, a restore is already queued. Without an application object
    // no event loop would run the restore and the timeout would stay at 0.
    if (m_waitSpent || QCoreApplication::instance() == nullptr) {
        return;
    }
    setWaiting(false);
    if (!m_waitRestorer) {
        m_waitRestorer = std::make_unique<QObject>();
    }
    // A zero timer fires once the event loop runs again. With the restorer as context the callback
    // is dropped if that object goes first, so it cannot reach a destroyed session.
    QTimer::singleShot(0, m_waitRestorer.get(), [this] { setWaiting(true); });
}

// Database() reads the same flag, so connections opened during the suspension follow it too.
// Closed connections are skipped and take their timeout when reopened.
void TSession::setWaiting(bool waiting) {
    m_waitSpent = !waiting;
    for (auto& [key, connection] : m_connections) {
        if (!QSqlDatabase::contains(connection->Name)) {
            continue;
        }
        QSqlDatabase db = QSqlDatabase::database(connection->Name, false);
        if (db.isOpen()) {
            connection->Dialect->SetBusyTimeout(db, waiting ? m_busyTimeoutMs : 0);
        }
    }
}

void TSession::CloseDatabases() {
    for (auto& [key, connection] : m_connections) {
        connection->Statements.clear();
        // Qt may have removed it already, with the application object.
        if (!QSqlDatabase::contains(connection->Name)) {
            continue;
        }
        {
            QSqlDatabase db = QSqlDatabase::database(connection->Name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection->Name);
    }
    m_connections.clear();
    // Counted even when nothing was open, so callers comparing generations drop what they cached.
    ++m_generation;
}
