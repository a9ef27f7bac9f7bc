#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <map>
#include <memory>
#include <optional>

class SqlDialect;

// Where an alias's database lives.
struct TAliasInfo {
    QString Name;
    QString Driver;   // Qt driver name, QSQLITE by default
    QString Path;     // the folder that holds the database
    QString Database; // for SQLite the file inside Path
    QString Host;     // server drivers only
    int Port = 0;
    QString User;
};

// Resolves aliases to connections and keeps one open connection per alias. The connections and their
// statements are closed when the application object goes, and at the latest when the session goes (the
// module is unloaded or the process ends).
//
// Aliases come from the INI file named by VAQ_ALIASES, else from Vaq/Aliases.ini in the user's config
// folder: one group per alias with Driver, Path and Database (and Host, Port, User for a server). Without
// any configuration, "VAQ09" is a SQLite database in the per-user data folder. A password is never read
// from that file.
class TSession {
public:
    static TSession& Instance();

    std::optional<TAliasInfo> FindAlias(const QString& alias) const;
    // The open connection of an alias; EDatabaseError when the alias or its database cannot be opened.
    QSqlDatabase Database(const QString& alias);
    const SqlDialect& Dialect(const QString& alias);
    // A statement prepared once on the alias's connection and kept until that connection closes, so a
    // statement run again and again is not parsed each time. EDBEngineError when it cannot be prepared.
    QSqlQuery& PreparedQuery(const QString& alias, const QString& sql);
    // The same, for a caller that reports the failure in its own words: nullptr and the driver's error
    // when the statement cannot be prepared. A statement taken from here is finished by its user after
    // each run, so that it holds no rows and no read of the database between runs.
    QSqlQuery* TryPreparedQuery(const QString& alias, const QString& sql, QSqlError& error);
    // The kept statement on the session's connection that db is; nullptr, with the error when there is
    // one, where it cannot be prepared or db is not one of the session's connections.
    QSqlQuery* KeptStatement(const QSqlDatabase& db, const QString& sql, QSqlError& error);
    // The dialect's schema stamp of the alias's database, read through a kept statement.
    QVariant SchemaStamp(const QString& alias);
    // The dialect's data stamp of the alias's database on the current connection (a new connection makes
    // a new stamp); invalid where the dialect cannot tell or the database cannot be read now.
    QVariant DataStamp(const QString& alias);
    // A transaction on the alias's connection, through kept statements. Each returns whether the database
    // did it, with the driver's error where it did not.
    bool StartTransaction(const QString& alias, QSqlError& error);
    bool Commit(const QString& alias, QSqlError& error);
    void Rollback(const QString& alias);
    // Inside a transaction a failed statement undoes only itself, on every database: where a failure
    // would spoil the whole transaction (a server), the statement runs after a savepoint that its failure
    // goes back to. A statement is run between BeginStatement and EndStatement(whether it succeeded).
    void BeginStatement(const QString& alias);
    void EndStatement(const QString& alias, bool succeeded);
    // Closes every connection and forgets it; the next use opens it anew. Datasets hold no connection
    // between operations, so open ones simply reconnect.
    void CloseDatabases();

    // How long a write waits for another connection's write lock before it fails, for connections opened
    // from now on (milliseconds; 1000 by default): long enough for another program's brief write, short
    // enough that the window does not hang.
    int BusyTimeout() const { return m_busyTimeoutMs; }
    void SetBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    // A statement has waited the whole time for a lock in vain. Until control is back in the event loop
    // (the user's action is over) statements no longer wait, so one action waits at most once.
    void BusyWaitSpent();
    // Whether the alias's database may only be read (opening it if need be).
    bool IsReadOnly(const QString& alias);

    // Changes whenever a connection is opened or closed, so that what was learnt about a database through
    // an earlier connection is not taken for this one's.
    quint64 ConnectionGeneration() const { return m_generation; }

    // The engine's network control folder; empty leaves the default in force.
    QString NetFileDir() const { return m_netFileDir; }
    void SetNetFileDir(const QString& folder) { m_netFileDir = folder; }

    ~TSession();

private:
    TSession();
    struct Connection;
    static void closeAtApplicationEnd();
    bool m_closesAtApplicationEnd = false;
    std::map<QString, std::unique_ptr<Connection>> m_connections; // keyed by upper-case alias
    QString m_netFileDir;
    void setWaiting(bool waiting);
    int m_busyTimeoutMs = 1000;
    bool m_waitSpent = false;
    std::unique_ptr<QObject> m_waitRestorer; // context of the pending restore, dropped with the session
    quint64 m_generation = 0;
    quint64 m_rollbacks = 0; // part of every data stamp
};

// The session every dataset uses.
inline TSession& Session() {
    return TSession::Instance();
}
