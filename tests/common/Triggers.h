#pragma once

#include <QString>
#include <QStringList>

// The statements that make a test database refuse or log writes behind the code's back, on SQLite and on
// PostgreSQL (where a trigger runs a function). Names given here are plain identifiers.
namespace testtriggers {

// Refuses each of the events ("INSERT", "UPDATE", "UPDATE OF column", "DELETE") on the table where the
// condition (empty: always) holds for the new row, with the message; the name lets Dropped take it away.
inline QStringList Refusal(bool onServer, const QString& name, const QString& table,
                           const QStringList& events, const QString& condition, const QString& message) {
    if (onServer) {
        return {QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$ BEGIN RAISE EXCEPTION '%2'; END $$")
                    .arg(name, message),
                QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE FUNCTION %1()")
                    .arg(name, events.join(QLatin1String(" OR ")), table,
                         condition.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(condition))};
    }
    QStringList statements;
    for (const QString& event : events) {
        statements << QStringLiteral(
                          "CREATE TRIGGER %1_%2 BEFORE %3 ON %4 %5 BEGIN SELECT RAISE(ABORT, '%6'); END")
                          .arg(name, event.section(QLatin1Char(' '), 0, 0), event, table,
                               condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + condition,
                               message);
    }
    return statements;
}

// Logs each row that an UPDATE of the table writes as a row of the new table `log` (one column, line).
inline QStringList UpdateLog(bool onServer, const QString& table, const QString& log) {
    const QString create = QStringLiteral("CREATE TABLE %1 (line INTEGER)").arg(log);
    if (onServer) {
        return {create,
                QStringLiteral("CREATE FUNCTION %1_writer() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$ BEGIN INSERT INTO %1 VALUES (1); RETURN NULL; END $$")
                    .arg(log),
                QStringLiteral(
                    "CREATE TRIGGER %1_writer AFTER UPDATE ON %2 FOR EACH ROW EXECUTE FUNCTION %1_writer()")
                    .arg(log, table)};
    }
    return {create,
            QStringLiteral("CREATE TRIGGER %1_writer AFTER UPDATE ON %2 BEGIN INSERT INTO %1 VALUES (1); END")
                .arg(log, table)};
}

// Takes away a refusal made by Refusal with the same name and table.
inline QStringList Dropped(bool onServer, const QString& name, const QString& table) {
    if (onServer) {
        return {QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table),
                QStringLiteral("DROP FUNCTION %1()").arg(name)};
    }
    QStringList statements;
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        statements << QStringLiteral("DROP TRIGGER IF EXISTS %1_%2").arg(name, QLatin1String(event));
    }
    return statements;
}

} // namespace testtriggers
