#include "hostdb/HostDatabase.h"

#include "platform/sys/Exception.h"

#include <QAtomicInt>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace hostdb {

namespace {

// The host's field types as the module declares them.
enum class ColumnKind { LongInteger, AutoIncrementKey, Alpha, Money, Date };

struct Column {
    const char* name;
    ColumnKind kind;
    int size = 0; // alpha only
};

struct TableLayout {
    const char* name;
    std::vector<Column> columns;
    const char* logicalIndex = nullptr; // nullptr: the primary key is the table's only index
    std::vector<const char*> indexFields;
};

const std::vector<TableLayout>& layouts() {
    static const std::vector<TableLayout> tables = {
        {"Pga_Alimentatie",
         {{"ID", ColumnKind::LongInteger},
          {"CAT", ColumnKind::Alpha, 1},
          {"OMSCHRIJVING", ColumnKind::Alpha, 70},
          {"BEDRAG", ColumnKind::Money},
          {"AANGEVER", ColumnKind::Alpha, 1}},
         "Index_Pga_Alimentatie",
         {"ID"}},
        {"Pga_AlimentatieAlg",
         {{"ID", ColumnKind::LongInteger},
          {"AANGEVER", ColumnKind::Alpha, 1},
          {"AANDEELPARTNER", ColumnKind::Money},
          {"BET_AAN_NAAM", ColumnKind::Alpha, 35},
          {"BET_AAN_ADRES", ColumnKind::Alpha, 35},
          {"BET_AAN_POSTCODE", ColumnKind::Alpha, 7},
          {"BET_AAN_WOONPLAATS", ColumnKind::Alpha, 24},
          {"BET_AAN_GEBOORTEDATUM", ColumnKind::Date},
          {"BET_AAN_LAND", ColumnKind::Alpha, 24}},
         "Index_Pga_AlimentatieAlg",
         {"ID"}},
        // CALC_TOTAAL is calculated by the dataset, never stored.
        {"Tot_Pga",
         {{"ID", ColumnKind::LongInteger},
          {"ALIMEN_CAT1", ColumnKind::Money},
          {"ALIMEN_CAT2", ColumnKind::Money},
          {"ALIMEN_CAT3", ColumnKind::Money},
          {"ALIMEN_CAT4", ColumnKind::Money},
          {"ALIMEN_CAT5", ColumnKind::Money},
          {"ALIMENTATIE", ColumnKind::Money}},
         "Index_Totalen",
         {"ID"}},
        {"Belplichtige",
         {{"ID", ColumnKind::AutoIncrementKey},
          {"CORRESP_NAAM", ColumnKind::Alpha, 30},
          {"P_NAAM", ColumnKind::Alpha, 30},
          {"FISCAAL_PARTNER", ColumnKind::Alpha, 1}},
         nullptr,
         {}},
        {"B_Totalen",
         {{"ID", ColumnKind::LongInteger}, {"PGA_ALIMENTATIE", ColumnKind::Money}},
         "Index_Totalen",
         {"ID"}},
        {"P_Totalen",
         {{"ID", ColumnKind::LongInteger}, {"PGA_ALIMENTATIE", ColumnKind::Money}},
         "Index_Totalen",
         {"ID"}},
    };
    return tables;
}

const TableLayout& layoutOf(const char* table) {
    for (const TableLayout& layout : layouts()) {
        if (qstrcmp(layout.name, table) == 0) {
            return layout;
        }
    }
    throw EDatabaseError(QStringLiteral("Unknown host table %1").arg(QLatin1String(table)));
}

// Everything in the host schema that differs between database products. Only SQLite is provided so far;
// a server product adds its column types, its surrogate keys for the tables without one and its own
// bulk-load settings here.
class SchemaDialect {
public:
    static SchemaDialect For(const QSqlDatabase& db) {
        if (db.driverName() == QLatin1String("QSQLITE")) {
            return SchemaDialect();
        }
        throw EDatabaseError(
            QStringLiteral("The host schema is not available for the driver %1").arg(db.driverName()));
    }

    QString ColumnType(const Column& column) const {
        switch (column.kind) {
        case ColumnKind::LongInteger:
            return QStringLiteral("INTEGER");
        case ColumnKind::AutoIncrementKey:
            // SQLite's rowid alias: assigned as the highest key plus one when a row gives none.
            return QStringLiteral("INTEGER PRIMARY KEY");
        case ColumnKind::Alpha:
            return QStringLiteral("VARCHAR(%1)").arg(column.size);
        case ColumnKind::Money:
            return QStringLiteral("REAL");
        case ColumnKind::Date:
            // ISO "YYYY-MM-DD", which sorts and compares as the date does.
            return QStringLiteral("TEXT");
        }
        return {};
    }

    // The most values one statement may bind (SQLite's default limit).
    int MaxBoundValues() const { return 32766; }

    // A null that still tells the driver its type.
    QVariant TypedNull(ColumnKind kind) const {
        switch (kind) {
        case ColumnKind::LongInteger:
        case ColumnKind::AutoIncrementKey:
            return QVariant(QMetaType::fromType<int>());
        case ColumnKind::Money:
            return QVariant(QMetaType::fromType<double>());
        case ColumnKind::Alpha:
        case ColumnKind::Date:
            return QVariant(QMetaType::fromType<QString>());
        }
        return {};
    }

    // Settings that make a bulk load fast on this connection; returns the statements that restore what
    // was in force before. The rollback journal stays on, so a program that dies during the load loses
    // only the load; without synchronous writes only a power failure could harm the file.
    QStringList BeginBulkLoad(QSqlDatabase& db) const;

    QString CreateTable(const TableLayout& layout) const {
        QStringList columns;
        for (const Column& column : layout.columns) {
            columns << QLatin1String(column.name) + QLatin1Char(' ') + ColumnType(column);
        }
        return QStringLiteral("CREATE TABLE %1 (%2)")
            .arg(QLatin1String(layout.name), columns.join(QLatin1String(", ")));
    }

    // Index names are global to a database, so the physical name carries the table's name.
    QString CreateIndex(const TableLayout& layout) const {
        QStringList fields;
        for (const char* field : layout.indexFields) {
            fields << QLatin1String(field);
        }
        return QStringLiteral("CREATE INDEX %1__%2 ON %1 (%3)")
            .arg(QLatin1String(layout.name), QLatin1String(layout.logicalIndex),
                 fields.join(QLatin1String(", ")));
    }
};

[[noreturn]] void fail(const QString& what, const QSqlError& error) {
    throw EDatabaseError(what + QLatin1String(": ") + error.text());
}

void execute(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        fail(sql, query.lastError());
    }
}

QVariant scalar(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        fail(sql, query.lastError());
    }
    return query.next() ? query.value(0) : QVariant();
}

QStringList SchemaDialect::BeginBulkLoad(QSqlDatabase& db) const {
    QStringList restore;
    for (const char* pragma : {"synchronous", "cache_size", "temp_store"}) {
        // Pragmas take no bound values; the old setting is an integer read back from the database.
        const qint64 old = scalar(db, QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma))).toLongLong();
        restore << QStringLiteral("PRAGMA %1 = %2").arg(QLatin1String(pragma)).arg(old);
    }
    execute(db, QStringLiteral("PRAGMA synchronous = OFF"));
    execute(db, QStringLiteral("PRAGMA cache_size = -262144")); // 256 MiB
    execute(db, QStringLiteral("PRAGMA temp_store = MEMORY"));
    return restore;
}

// Runs the given statements when it goes out of scope, also when a load fails.
class RestoreSettings {
public:
    RestoreSettings(QSqlDatabase& db, QStringList statements)
        : m_db(db), m_statements(std::move(statements)) {}
    RestoreSettings(const RestoreSettings&) = delete;
    RestoreSettings& operator=(const RestoreSettings&) = delete;
    ~RestoreSettings() {
        for (const QString& statement : std::as_const(m_statements)) {
            QSqlQuery(m_db).exec(statement);
        }
    }

private:
    QSqlDatabase& m_db;
    QStringList m_statements;
};

// One transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(QSqlDatabase& db) : m_db(db) {
        if (!m_db.transaction()) {
            fail(QStringLiteral("Begin transaction"), m_db.lastError());
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (!m_done) {
            m_db.rollback();
        }
    }
    void Commit() {
        if (!m_db.commit()) {
            fail(QStringLiteral("Commit"), m_db.lastError());
        }
        m_done = true;
    }

private:
    QSqlDatabase& m_db;
    bool m_done = false;
};

// Inserts rows into one host table through prepared statements, the values in the table's declared
// column order. Rows are gathered and sent many to a statement (INSERT ... VALUES (...), (...), ...), which
// saves the per-statement cost of driver and database on a bulk load.
class RowWriter {
public:
    RowWriter(QSqlDatabase& db, const char* table, int rowsPerStatement = 1)
        : m_db(db), m_layout(layoutOf(table)), m_dialect(SchemaDialect::For(db)),
          m_rowsPerStatement(
              std::max(1, std::min(rowsPerStatement, m_dialect.MaxBoundValues() / columnCount()))) {
        m_values.reserve(qsizetype(m_rowsPerStatement) * columnCount());
    }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // An invalid QVariant stands for null.
    void Add(const QVariantList& row) {
        Q_ASSERT(row.size() == columnCount());
        for (int i = 0; i < columnCount(); ++i) {
            const QVariant& value = row.at(i);
            m_values.append(value.isValid() ? value : m_dialect.TypedNull(m_layout.columns[i].kind));
        }
        if (m_values.size() == qsizetype(m_rowsPerStatement) * columnCount()) {
            if (!m_full) {
                m_full = prepare(m_rowsPerStatement);
            }
            run(m_full);
        }
    }

    // Writes the rows still gathered.
    void Flush() {
        if (m_values.isEmpty()) {
            return;
        }
        std::unique_ptr<QSqlQuery> tail = prepare(int(m_values.size() / columnCount()));
        run(tail);
    }

private:
    int columnCount() const { return int(m_layout.columns.size()); }

    std::unique_ptr<QSqlQuery> prepare(int rows) const {
        QStringList names;
        QStringList marks;
        for (const Column& column : m_layout.columns) {
            names << QLatin1String(column.name);
            marks << QStringLiteral("?");
        }
        const QString row = QLatin1Char('(') + marks.join(QLatin1String(", ")) + QLatin1Char(')');
        QStringList tuples;
        for (int i = 0; i < rows; ++i) {
            tuples << row;
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                .arg(QLatin1String(m_layout.name), names.join(QLatin1String(", ")),
                                     tuples.join(QLatin1String(", ")));
        auto query = std::make_unique<QSqlQuery>(m_db);
        if (!query->prepare(sql)) {
            fail(QStringLiteral("Prepare insert into %1").arg(QLatin1String(m_layout.name)),
                 query->lastError());
        }
        return query;
    }

    void run(const std::unique_ptr<QSqlQuery>& query) {
        for (qsizetype i = 0; i < m_values.size(); ++i) {
            query->bindValue(int(i), m_values.at(i));
        }
        if (!query->exec()) {
            fail(QStringLiteral("Insert into %1").arg(QLatin1String(m_layout.name)), query->lastError());
        }
        m_values.clear();
    }

    QSqlDatabase& m_db;
    const TableLayout& m_layout;
    SchemaDialect m_dialect;
    int m_rowsPerStatement;
    std::unique_ptr<QSqlQuery> m_full; // prepared at the first full batch
    QVariantList m_values;             // the gathered rows, row after row
};

void createTables(QSqlDatabase& db) {
    const SchemaDialect dialect = SchemaDialect::For(db);
    for (const TableLayout& layout : layouts()) {
        execute(db, dialect.CreateTable(layout));
    }
}

void createIndexes(QSqlDatabase& db) {
    const SchemaDialect dialect = SchemaDialect::For(db);
    for (const TableLayout& layout : layouts()) {
        if (layout.logicalIndex != nullptr) {
            execute(db, dialect.CreateIndex(layout));
        }
    }
}

QVariant text(const char* value) {
    return QVariant(QString::fromUtf8(value));
}

QVariant money(double value) {
    return QVariant(value);
}

QVariant isoDate(int year, int month, int day) {
    return QVariant(QDate(year, month, day).toString(Qt::ISODate));
}

const QVariant null;

// Whole number not below value / divisor, for value >= 0 and divisor > 0: the final totals are rounded
// up to whole amounts.
qint64 ceilDiv(qint64 value, qint64 divisor) {
    return (value + divisor - 1) / divisor;
}

} // namespace

void CreateSchema(QSqlDatabase& db) {
    Transaction transaction(db);
    createTables(db);
    createIndexes(db);
    transaction.Commit();
}

void SeedDemo(QSqlDatabase& db) {
    Transaction transaction(db);
    const QVariant aangever = text("1");

    RowWriter taxpayers(db, "Belplichtige");
    taxpayers.Add({1, text("H.J. van Dommelen"), text("M.A. van Dommelen-Kuipers"), text("J")});
    taxpayers.Add({2, text("P. Jansen"), null, text("N")});
    taxpayers.Add({3, text("K. Smit-Brouwer"), null, null});

    RowWriter lines(db, "Pga_Alimentatie");
    lines.Add({1, text("1"), text("Partneralimentatie januari t/m juni"), money(3600.00), aangever});
    lines.Add({1, text("1"), text("Partneralimentatie juli t/m december"), money(3600.00), aangever});
    lines.Add({1, text("2"), text("Afkoopsom alimentatie"), money(5000.00), aangever});
    lines.Add({1, text("3"), text("Verrekening pensioenrechten"), money(1250.50), aangever});
    lines.Add({1, text("5"), text("Studiekosten kind uit eerste huwelijk"), money(840.25), aangever});
    lines.Add({2, text("1"), text("Partneralimentatie"), money(4200.00), aangever});
    lines.Add({2, text("4"), text("Op mij verhaalde bijstand"), money(1875.40), aangever});

    RowWriter general(db, "Pga_AlimentatieAlg");
    general.Add({1, aangever, money(25), text("E.C. Verhoeven"), text("Lindenlaan 14"), text("3514 KD"),
                 text("Utrecht"), isoDate(1968, 4, 23), text("NLD")});
    general.Add({2, aangever, money(0), text("A.M. Hendriks"), text("Kerkstraat 3"), text("9712 BN"),
                 text("Groningen"), isoDate(1972, 11, 5), text("NLD")});

    // The category sums of the lines above; a category without lines is null, as the totals routine
    // leaves it. Every taxpayer has a row, as a host makes one for each: the third's is all null.
    RowWriter totals(db, "Tot_Pga");
    totals.Add({1, money(7200.00), money(5000.00), money(1250.50), null, money(840.25), money(14290.75)});
    totals.Add({2, money(4200.00), null, null, money(1875.40), null, money(6075.40)});
    totals.Add({3, null, null, null, null, null, null});

    // The split at window close: taxpayer 1 shares 25 % (10 718.0625 and 3 572.6875 rounded up),
    // taxpayer 2 keeps everything.
    RowWriter ownTotals(db, "B_Totalen");
    ownTotals.Add({1, money(10719)});
    ownTotals.Add({2, money(6076)});
    RowWriter partnerTotals(db, "P_Totalen");
    partnerTotals.Add({1, money(3573)});
    partnerTotals.Add({2, money(0)});

    transaction.Commit();
}

void GenerateLarge(QSqlDatabase& db, int taxpayers, int linesPerTaxpayer) {
    if (taxpayers < 0 || linesPerTaxpayer < 0) {
        throw EDatabaseError(QStringLiteral("GenerateLarge: negative count"));
    }
    const SchemaDialect dialect = SchemaDialect::For(db);
    const QStringList existing = db.tables();
    int present = 0;
    for (const TableLayout& layout : layouts()) {
        present += existing.contains(QLatin1String(layout.name), Qt::CaseInsensitive) ? 1 : 0;
    }
    if (present != 0 && present != int(layouts().size())) {
        throw EDatabaseError(
            QStringLiteral("GenerateLarge: the database holds only some of the host tables"));
    }
    const bool freshSchema = present == 0;

    const RestoreSettings restore(db, dialect.BeginBulkLoad(db));
    Transaction transaction(db);
    if (freshSchema) {
        createTables(db);
    }
    const int firstId =
        freshSchema ? 1 : scalar(db, QStringLiteral("SELECT MAX(ID) FROM Belplichtige")).toInt() + 1;

    constexpr int batch = 256; // rows per insert statement
    RowWriter taxpayerRows(db, "Belplichtige", batch);
    RowWriter lineRows(db, "Pga_Alimentatie", batch);
    RowWriter generalRows(db, "Pga_AlimentatieAlg", batch);
    RowWriter totalRows(db, "Tot_Pga", batch);
    RowWriter ownRows(db, "B_Totalen", batch);
    RowWriter partnerRows(db, "P_Totalen", batch);

    const QVariant aangever = text("1");
    const std::array<QVariant, 5> categories = {text("1"), text("2"), text("3"), text("4"), text("5")};
    const QString description = QStringLiteral("Betaling %1");

    for (int n = 0; n < taxpayers; ++n) {
        const int id = firstId + n;
        const bool hasPartner = id % 2 == 1;
        const int share = hasPartner ? (id % 4 == 1 ? 25 : 50) : 0;
        taxpayerRows.Add({id, QStringLiteral("Belastingplichtige %1").arg(id),
                          hasPartner ? QVariant(QStringLiteral("Partner %1").arg(id)) : null,
                          hasPartner ? text("J") : text("N")});

        // Amounts are whole quarters, so every sum is exact in floating point whatever the order in
        // which the database adds them.
        std::array<qint64, 5> quarters{};
        std::array<bool, 5> used{};
        for (int line = 0; line < linesPerTaxpayer; ++line) {
            const int category = (id + line) % 5;
            const qint64 amount = 400 + (qint64(id) * 31 + qint64(line) * 17) % 2000;
            quarters[category] += amount;
            used[category] = true;
            lineRows.Add(
                {id, categories[category], description.arg(line + 1), money(double(amount) / 4.0), aangever});
        }

        generalRows.Add({id, aangever, money(share), QStringLiteral("Ontvanger %1").arg(id),
                         QStringLiteral("Dorpsstraat %1").arg(id % 200 + 1), text("1234 AB"),
                         text("Amersfoort"), isoDate(1950 + id % 40, id % 12 + 1, id % 28 + 1), text("NLD")});

        qint64 total = 0;
        QVariantList totalRow{id};
        for (int category = 0; category < 5; ++category) {
            total += quarters[category];
            totalRow << (used[category] ? money(double(quarters[category]) / 4.0) : null);
        }
        totalRow << (linesPerTaxpayer > 0 ? money(double(total) / 4.0) : null);
        totalRows.Add(totalRow);

        // Parts of a total in quarters with a share in percent: (100 - share) * total / 400, rounded up.
        ownRows.Add({id, money(double(ceilDiv((100 - share) * total, 400)))});
        partnerRows.Add({id, money(double(ceilDiv(share * total, 400)))});
    }
    taxpayerRows.Flush();
    lineRows.Flush();
    generalRows.Flush();
    totalRows.Flush();
    ownRows.Flush();
    partnerRows.Flush();

    // Building each index once over the loaded rows is far cheaper than keeping it up to date row by row.
    if (freshSchema) {
        createIndexes(db);
    }
    transaction.Commit();
}

void WithDatabaseFile(const QString& filePath, const std::function<void(QSqlDatabase&)>& work) {
    static QAtomicInt serial;
    const QString connection = QStringLiteral("pga_hostdb_%1").arg(serial.fetchAndAddRelaxed(1));
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw EDatabaseError(QStringLiteral("Cannot create the folder %1").arg(folder));
    }
    try {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(filePath);
        // Another program (the module inside a host) may be writing the same file: wait for it a while.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            fail(QStringLiteral("Open %1").arg(filePath), db.lastError());
        }
        work(db);
        db.close();
    } catch (...) {
        QSqlDatabase::removeDatabase(connection);
        throw;
    }
    // Only now that no QSqlDatabase object of the connection is left.
    QSqlDatabase::removeDatabase(connection);
}

QString CreateDemoDatabaseFile(const QString& filePath) {
    if (QFileInfo::exists(filePath)) {
        return filePath;
    }
    // Build the file under a temporary name and move it into place, so a failed or interrupted start
    // never leaves a half-made database that the next start would take as finished.
    const QString partial = filePath + QLatin1String(".partial");
    QFile::remove(partial);
    try {
        WithDatabaseFile(partial, [](QSqlDatabase& db) {
            CreateSchema(db);
            SeedDemo(db);
        });
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (!QFile::rename(partial, filePath)) {
        QFile::remove(partial);
        throw EDatabaseError(QStringLiteral("Cannot create the database %1").arg(filePath));
    }
    return filePath;
}

} // namespace hostdb
