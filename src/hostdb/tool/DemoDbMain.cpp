// pga-demodb: finds the database of the alias "VAQ09" (a SQLite file, or a database on a PostgreSQL
// server), creates the tables with the demo data on first start, and prints its taxpayers with their totals.
// It stands in for the host program until that exists.

#include "hostdb/HostDatabase.h"
#include "platform/db/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Serves both as the row limit of the query and as the threshold for the note about taxpayers left
// out, so the two stay in step.
constexpr int shownTaxpayers = 100; // a generated database can hold far more than a screenful

// Formats a money value the Dutch way with two decimals, so 14290.75 prints as 14.290,75. A null
// gives a dash, whether the column itself holds null or the outer join found no row.
QString amount(const QVariant& value) {
    if (value.isNull()) {
        return QStringLiteral("-");
    }
    static const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    return dutch.toString(value.toDouble(), 'f', 2);
}

// Plain-text table. The header, rightAligned and each row must have the same number of cells,
// because Print indexes them all by the header's columns without checking.
struct Table {
    QStringList header;
    std::vector<bool> rightAligned;
    std::vector<QStringList> rows;

    void Print(QTextStream& out) const {
        std::vector<qsizetype> widths(header.size());
        for (qsizetype c = 0; c < header.size(); ++c) {
            // Starting from the header keeps a column wide enough for its title even when there
            // are no rows.
            widths[c] = header[c].size();
            for (const QStringList& row : rows) {
                widths[c] = std::max(widths[c], row[c].size());
            }
        }
        const auto line = [&](const QStringList& cells) {
            QStringList padded;
            for (qsizetype c = 0; c < cells.size(); ++c) {
                padded << (rightAligned[c] ? cells[c].rightJustified(widths[c])
                                           : cells[c].leftJustified(widths[c]));
            }
            QString text = padded.join(QLatin1String("  "));
            // A left-aligned last cell ends in padding, which is dropped here so that no line
            // carries trailing blanks.
            while (text.endsWith(QLatin1Char(' '))) {
                text.chop(1);
            }
            out << text << '\n';
        };
        line(header);
        QStringList rule;
        for (const qsizetype width : widths) {
            rule << QString(width, QLatin1Char('-'));
        }
        out << rule.join(QLatin1String("  ")) << '\n';
        for (const QStringList& row : rows) {
            line(row);
        }
    }
};

// The outer joins keep taxpayers without totals: demo taxpayer 3 has no row in B_Totalen or
// P_Totalen and still appears, with dashes. One line per taxpayer relies on each totals table
// holding at most one row per ID, since the indexes on ID are not unique.
void printTaxpayers(QSqlDatabase& db, QTextStream& out) {
    QSqlQuery query(db);
    const QString sql = QStringLiteral(
        "SELECT b.ID, b.CORRESP_NAAM, b.P_NAAM, b.FISCAAL_PARTNER, t.ALIMENTATIE, bt.PGA_ALIMENTATIE, "
        "pt.PGA_ALIMENTATIE FROM Belplichtige b "
        "LEFT JOIN Tot_Pga t ON t.ID = b.ID "
        "LEFT JOIN B_Totalen bt ON bt.ID = b.ID "
        "LEFT JOIN P_Totalen pt ON pt.ID = b.ID "
        "ORDER BY b.ID LIMIT ?");
    // Must be set before the query runs; the rows are read once from first to last, so the driver
    // need not keep them for going back.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        throw std::runtime_error(query.lastError().text().toStdString());
    }
    query.addBindValue(shownTaxpayers);
    if (!query.exec()) {
        throw std::runtime_error(query.lastError().text().toStdString());
    }
    // Titles and alignment flags follow the order of the selected columns, as do the value indexes
    // 0 to 6 below.
    Table table{{QStringLiteral("ID"), QStringLiteral("Belastingplichtige"), QStringLiteral("Partner"),
                 QStringLiteral("Fiscaal partner"), QStringLiteral("Alimentatie (Tot_Pga)"),
                 QStringLiteral("B_Totalen"), QStringLiteral("P_Totalen")},
                {true, false, false, false, true, true, true},
                {}};
    while (query.next()) {
        // A null name becomes an empty cell, unlike the amounts, which show a dash.
        table.rows.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                              query.value(3).toString(), amount(query.value(4)), amount(query.value(5)),
                              amount(query.value(6))});
    }
    table.Print(out);

    QSqlQuery count(db);
    // The limited query cannot tell how many rows exist, hence a separate count. With 250
    // taxpayers the note reports 150 more; if the count fails, the note is simply left out.
    if (count.exec(QStringLiteral("SELECT COUNT(*) FROM Belplichtige")) && count.next() &&
        count.value(0).toInt() > shownTaxpayers) {
        out << "... " << count.value(0).toInt() - shownTaxpayers << " more taxpayers not shown\n";
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        const std::optional<TAliasInfo> alias = TSession::Instance().FindAlias(QStringLiteral("VAQ09"));
        if (!alias) {
            err << "pga-demodb: the alias VAQ09 is not configured\n";
            return 1;
        }
        if (alias->Driver.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0) {
            // The same database name the engine uses for the alias.
            const hostdb::ServerDatabase server{
                alias->Host, alias->Port, alias->Database.isEmpty() ? alias->Name.toLower() : alias->Database,
                alias->User};
            const bool created = hostdb::CreateDemoServerDatabase(server);
            out << "Database VAQ09: PostgreSQL "
                << (server.Host.isEmpty() ? QStringLiteral("(default host)") : server.Host)
                << (server.Port > 0 ? QStringLiteral(":%1").arg(server.Port) : QString()) << '/'
                << server.Database
                << (created ? QStringLiteral(" (created with the demo data)") : QStringLiteral("")) << "\n\n";
            // Shows the heading before the database is opened again and queried.
            out.flush();
            hostdb::WithServerDatabase(server, [&](QSqlDatabase& db) { printTaxpayers(db, out); });
            return 0;
        }
        if (alias->Driver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) != 0) {
            err << "pga-demodb: the alias VAQ09 uses the driver " << alias->Driver
                << "; the demo database is made for SQLite and PostgreSQL only\n";
            return 1;
        }
        // An absolute file name in the alias is used as it stands; a relative one is resolved
        // against the alias's path.
        const QString path = QDir(alias->Path).filePath(alias->Database);
        // Has to be read before the call below, which returns the same path whether or not it made
        // the file.
        const bool existed = QFileInfo::exists(path);
        hostdb::CreateDemoDatabaseFile(path);
        out << "Database VAQ09: " << QDir::toNativeSeparators(path)
            << (existed ? QStringLiteral("") : QStringLiteral(" (created with the demo data)")) << "\n\n";
        out.flush();

        // The connection exists only while the callback runs, so everything is printed inside it.
        hostdb::WithDatabaseFile(path, [&](QSqlDatabase& db) { printTaxpayers(db, out); });
        return 0;
    } catch (const std::exception& error) {
        // Writes out buffered output first, so the error follows the text that preceded it.
        out.flush();
        err << "pga-demodb: " << error.what() << '\n';
        return 1;
    }
}
