#include "ParadoxFile.h"
#include "hostdb/HostDatabase.h"
#include "hostdb/Transaction.h"
#include "paradox/HostTables.h"
#include "paradox/ParadoxTool.h"
#include "paradox/Refusal.h"
#include "platform/db/Session.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace paradox {

namespace {

// Where the alias's database lives, as the engine resolves the alias.
struct Target {
    QString Alias;
    bool OnServer = false;
    QString FilePath;              // SQLite
    hostdb::ServerDatabase Server; // PostgreSQL
};

Target resolve(const QString& alias) {
    const std::optional<TAliasInfo> info = TSession::Instance().FindAlias(alias);
    if (!info) {
        throw ERefusal(QStringLiteral("de alias %1 is niet ingesteld").arg(alias));
    }
    Target target;
    target.Alias = info->Name;
    if (info->Driver.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0) {
        target.OnServer = true;
        // The database name the engine takes for the alias.
        target.Server = {info->Host, info->Port,
                         info->Database.isEmpty() ? info->Name.toLower() : info->Database, info->User};
        return target;
    }
    if (info->Driver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) != 0) {
        throw ERefusal(
            QStringLiteral("de alias %1 gebruikt het stuurprogramma %2; alleen SQLite en PostgreSQL "
                           "worden ondersteund")
                .arg(alias, info->Driver));
    }
    target.FilePath = QDir(info->Path).filePath(info->Database);
    return target;
}

void withDatabase(const Target& target, const std::function<void(QSqlDatabase&)>& work) {
    if (target.OnServer) {
        hostdb::WithServerDatabase(target.Server, work);
    } else {
        hostdb::WithDatabaseFile(target.FilePath, work);
    }
}

[[noreturn]] void fail(const QString& what, const QSqlError& error) {
    throw EDatabaseError(what + QLatin1String(": ") + error.text());
}

QSqlQuery run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        fail(sql, query.lastError());
    }
    return query;
}

QString columnList(const TableLayout& layout) {
    QStringList names;
    for (const FieldLayout& field : layout.Fields) {
        names << QLatin1String(field.Name);
    }
    return names.join(QLatin1String(", "));
}

// Which of the host tables the database has.
std::vector<bool> tablesPresent(const QSqlDatabase& db) {
    const QStringList existing = db.tables();
    std::vector<bool> present;
    for (const TableLayout& layout : HostTables()) {
        present.push_back(existing.contains(QLatin1String(layout.Name), Qt::CaseInsensitive));
    }
    return present;
}

// The one file of that name in the folder, whatever the case of its letters (the old host wrote
// "B_Totalen.DB" as well as "Tot_Pga.db"); empty when there is none.
QString findFile(const QString& folder, const QString& fileName) {
    const QDir dir(folder);
    QStringList matches;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0) {
            matches << entry;
        }
    }
    if (matches.size() > 1) {
        matches.sort();
        throw ERefusal(QStringLiteral("%1: %2 bestanden van die naam in %3 (%4)")
                           .arg(fileName)
                           .arg(matches.size())
                           .arg(QDir::toNativeSeparators(folder), matches.join(QLatin1String(", "))));
    }
    return matches.isEmpty() ? QString() : dir.filePath(matches.first());
}

QVariant toDatabase(const FieldLayout& field, const QVariant& value) {
    if (!value.isValid()) {
        return hostdb::TypedNull(field.Kind);
    }
    if (field.Kind == FieldKind::Date) {
        // The host keeps dates as ISO text on SQLite; the server reads the same text as a date.
        return value.toDate().toString(Qt::ISODate);
    }
    return value;
}

void insertRows(QSqlDatabase& db, const TableLayout& layout, const std::vector<Row>& rows) {
    QStringList marks;
    for (size_t i = 0; i < layout.Fields.size(); ++i) {
        marks << QStringLiteral("?");
    }
    QSqlQuery insert(db);
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(QLatin1String(layout.Name), columnList(layout), marks.join(QLatin1String(", ")));
    if (!insert.prepare(sql)) {
        fail(sql, insert.lastError());
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t i = 0; i < layout.Fields.size(); ++i) {
            insert.bindValue(int(i), toDatabase(layout.Fields[i], rows[r][i]));
        }
        if (!insert.exec()) {
            fail(QStringLiteral("%1, rij %2 kan niet opgeslagen worden").arg(FileName(layout)).arg(r + 1),
                 insert.lastError());
        }
    }
}

// The database's value as the file holds it; refuses one the file cannot hold.
QVariant fromDatabase(const TableLayout& layout, const FieldLayout& field, const QVariant& value,
                      size_t row) {
    if (value.isNull()) {
        return {};
    }
    const auto refuse = [&](const QString& why) {
        return ERefusal(QStringLiteral("%1: veld %2 in rij %3 (\"%4\") %5")
                            .arg(QLatin1String(layout.Name), QLatin1String(field.Name))
                            .arg(row + 1)
                            .arg(value.toString(), why));
    };
    bool ok = false;
    switch (field.Kind) {
    case FieldKind::LongInteger:
    case FieldKind::AutoIncrement: {
        const qlonglong number = value.toLongLong(&ok);
        if (!ok || number < std::numeric_limits<qint32>::min() ||
            number > std::numeric_limits<qint32>::max()) {
            throw refuse(QStringLiteral("is geen 32-bits geheel getal"));
        }
        return int(number);
    }
    case FieldKind::Money: {
        const double amount = value.toDouble(&ok);
        if (!ok) {
            throw refuse(QStringLiteral("is geen bedrag"));
        }
        return amount;
    }
    case FieldKind::Date: {
        const QDate date = value.metaType() == QMetaType::fromType<QDate>()
                               ? value.toDate()
                               : QDate::fromString(value.toString(), Qt::ISODate);
        if (!date.isValid()) {
            throw refuse(QStringLiteral("is geen datum"));
        }
        return date;
    }
    case FieldKind::Alpha: {
        const QString text = value.toString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    }
    return {};
}

std::vector<Row> readTable(QSqlDatabase& db, const TableLayout& layout, bool onServer) {
    // In the order the rows were added: a server table has its key or the surrogate RIJNR for that,
    // SQLite its rowid.
    const QString order = onServer
                              ? (HasAutoIncrement(layout) ? QStringLiteral("ID") : QStringLiteral("RIJNR"))
                              : QStringLiteral("rowid");
    QSqlQuery query = run(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                  .arg(columnList(layout), QLatin1String(layout.Name), order));
    std::vector<Row> rows;
    while (query.next()) {
        Row row(layout.Fields.size());
        for (size_t i = 0; i < layout.Fields.size(); ++i) {
            row[i] = fromDatabase(layout, layout.Fields[i], query.value(int(i)), rows.size());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void dropTables(QSqlDatabase& db) {
    for (const TableLayout& layout : HostTables()) {
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(layout.Name)));
    }
}

} // namespace

void ImportTables(const QString& alias, const QString& folder, bool replace, QTextStream& out) {
    const Target target = resolve(alias);
    if (!QFileInfo(folder).isDir()) {
        throw ERefusal(QStringLiteral("de map %1 bestaat niet").arg(QDir::toNativeSeparators(folder)));
    }

    // Every file is read and checked before the database is touched.
    std::vector<std::vector<Row>> tables;
    for (const TableLayout& layout : HostTables()) {
        QString path = findFile(folder, FileName(layout));
        if (path.isEmpty()) {
            path = QDir(folder).filePath(FileName(layout));
        }
        tables.push_back(ReadTableFile(path, layout));
        out << QFileInfo(path).fileName() << ": " << tables.back().size() << " rijen gelezen\n";
    }
    out.flush();

    const bool fileWasThere = target.OnServer || QFileInfo::exists(target.FilePath);
    try {
        withDatabase(target, [&](QSqlDatabase& db) {
            const std::vector<bool> present = tablesPresent(db);
            const bool none = std::none_of(present.begin(), present.end(), [](bool p) { return p; });
            QStringList missing;
            for (size_t t = 0; t < present.size(); ++t) {
                if (!present[t]) {
                    missing << QLatin1String(HostTables()[t].Name);
                }
            }
            if (!none && !missing.isEmpty()) {
                throw ERefusal(QStringLiteral("de database van %1 heeft maar een deel van de tabellen; %2 "
                                              "ontbreekt")
                                   .arg(target.Alias, missing.join(QLatin1String(", "))));
            }
            if (!none && !replace) {
                QStringList filled;
                for (const TableLayout& layout : HostTables()) {
                    if (run(db, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(layout.Name)))
                            .next()) {
                        filled << QLatin1String(layout.Name);
                    }
                }
                if (!filled.isEmpty()) {
                    throw ERefusal(
                        (filled.size() == 1
                             ? QStringLiteral("de tabel %1 bevat al rijen (--replace vervangt ze)")
                             : QStringLiteral("de tabellen %1 bevatten al rijen (--replace vervangt ze)"))
                            .arg(filled.join(QLatin1String(", "))));
                }
            }
            if (none) {
                hostdb::CreateSchema(db);
            }
            try {
                hostdb::Transaction transaction(db);
                if (replace) {
                    for (const TableLayout& layout : HostTables()) {
                        run(db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(layout.Name)));
                    }
                }
                for (size_t t = 0; t < tables.size(); ++t) {
                    insertRows(db, HostTables()[t], tables[t]);
                }
                if (db.driverName() == QLatin1String("QPSQL")) {
                    // Keys came with the rows: the server's next one follows the highest, as SQLite's does.
                    run(db, QStringLiteral("SELECT setval(pg_get_serial_sequence('belplichtige', 'id'), "
                                           "(SELECT max(ID) FROM Belplichtige))"));
                }
                transaction.Commit();
            } catch (...) {
                if (none) {
                    dropTables(db); // the tables made for this import go with it
                }
                throw;
            }
        });
    } catch (...) {
        if (!fileWasThere) {
            QFile::remove(target.FilePath);
        }
        throw;
    }
}

void ExportTables(const QString& alias, const QString& folder, bool replace, QTextStream& out) {
    const Target target = resolve(alias);
    if (!target.OnServer && !QFileInfo::exists(target.FilePath)) {
        throw ERefusal(QStringLiteral("de database %1 van %2 bestaat niet")
                           .arg(QDir::toNativeSeparators(target.FilePath), target.Alias));
    }

    std::vector<std::vector<Row>> tables;
    withDatabase(target, [&](QSqlDatabase& db) {
        const std::vector<bool> present = tablesPresent(db);
        for (size_t t = 0; t < present.size(); ++t) {
            if (!present[t]) {
                throw ERefusal(QStringLiteral("de database van %1 heeft geen tabel %2")
                                   .arg(target.Alias, QLatin1String(HostTables()[t].Name)));
            }
        }
        // One read transaction, so the six tables are of one moment.
        hostdb::Transaction transaction(db);
        for (const TableLayout& layout : HostTables()) {
            tables.push_back(readTable(db, layout, target.OnServer));
        }
        transaction.Commit();
    });

    QStringList existing;
    std::vector<QString> oldFiles;
    if (QFileInfo::exists(folder)) {
        for (const TableLayout& layout : HostTables()) {
            const QString path = findFile(folder, FileName(layout));
            oldFiles.push_back(path);
            if (!path.isEmpty()) {
                existing << QFileInfo(path).fileName();
            }
        }
    }
    if (!existing.isEmpty() && !replace) {
        throw ERefusal((existing.size() == 1 ? QStringLiteral("%1 bestaat al in %2 (--replace overschrijft)")
                                             : QStringLiteral("%1 bestaan al in %2 (--replace overschrijft)"))
                           .arg(existing.join(QLatin1String(", ")), QDir::toNativeSeparators(folder)));
    }
    if (!QDir().mkpath(folder)) {
        throw Exception(
            QStringLiteral("de map %1 kan niet gemaakt worden").arg(QDir::toNativeSeparators(folder)));
    }

    // Into files of their own first, so that a failure leaves the folder as it was.
    const QDir dir(folder);
    std::vector<QString> partial;
    const auto removePartial = [&partial] {
        for (const QString& path : partial) {
            QFile::remove(path);
        }
    };
    try {
        for (size_t t = 0; t < tables.size(); ++t) {
            const TableLayout& layout = HostTables()[t];
            partial.push_back(dir.filePath(QStringLiteral(".%1.partial").arg(FileName(layout))));
            QFile::remove(partial.back());
            WriteTableFile(partial.back(), layout, tables[t]);
        }
    } catch (...) {
        removePartial();
        throw;
    }
    for (size_t t = 0; t < tables.size(); ++t) {
        const TableLayout& layout = HostTables()[t];
        const QString path = dir.filePath(FileName(layout));
        if (t < oldFiles.size() && !oldFiles[t].isEmpty() && !QFile::remove(oldFiles[t])) {
            removePartial();
            throw Exception(
                QStringLiteral("%1 kan niet vervangen worden").arg(QDir::toNativeSeparators(oldFiles[t])));
        }
        if (!QFile::rename(partial[t], path)) {
            removePartial();
            throw Exception(
                QStringLiteral("%1 kan niet geschreven worden").arg(QDir::toNativeSeparators(path)));
        }
        out << FileName(layout) << ": " << tables[t].size() << " rijen geschreven\n";
    }
    out.flush();
}

} // namespace paradox
