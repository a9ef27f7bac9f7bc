#include "TableCursor.h"

#include "MasterDataLink.h"
#include "platform/db/DataSetImpl.h"
#include "platform/db/DataSource.h"
#include "platform/db/DriverError.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

// Parts are trimmed and empty ones dropped, so "A;; B ;" gives "A" and "B", and a text of only
// separators gives no names at all.
QStringList splitFieldList(const QString& fields) {
    QStringList names;
    for (const QString& part : fields.split(QLatin1Char(';'))) {
        if (!part.trimmed().isEmpty()) {
            names << part.trimmed();
        }
    }
    return names;
}

// What the driver says to a statement that names the missing table or column, so that the engine's
// message carries the driver's own words too.
QString driverComplaint(QSqlDatabase& db, const QString& sql) {
    // The statement is expected to fail; only its error text is wanted. If it runs after all,
    // there is nothing to add and the engine's own message stands alone.
    QSqlQuery probe(db);
    if (probe.prepare(sql) && probe.exec()) {
        return QString();
    }
    return QLatin1String(": ") + DriverText(probe.lastError());
}

// Decides whether a name may go into a statement without quotes. "Net_2" passes, while "2Net",
// "Net amount" and an empty name do not, and for those no driver text is fetched.
bool isPlainIdentifier(const QString& name) {
    if (name.isEmpty() || !(name.at(0).isLetter() || name.at(0) == QLatin1Char('_'))) {
        return false;
    }
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); });
}

} // namespace

// The link calls back into this cursor in three cases: the master's values may have changed, it
// asks whether a field belongs to the master fields, and the master is about to leave its row.
TableCursor::TableCursor(TTable& table)
    : m_table(table),
      m_masterLink(std::make_unique<MasterDataLink>(
          [this](bool force) { masterChanged(force); },
          [this](const TField* field) { return isMasterField(field); }, [this] { masterLeaving(); })) {}

TableCursor::~TableCursor() = default;

QSqlDatabase TableCursor::database() const {
    return Session().Database(m_table.DatabaseName());
}

bool TableCursor::CanModify() const {
    try {
        return !Session().IsReadOnly(m_table.DatabaseName());
    } catch (const EDatabaseError&) {
        // A database that cannot be opened is reported by the write itself.
        return true;
    }
}

const SqlDialect& TableCursor::dialect() const {
    return Session().Dialect(m_table.DatabaseName());
}

QString TableCursor::context(const QString& what) const {
    // The table as the program names it, whatever case the catalog keeps it in.
    QString name = m_table.TableName();
    if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)) {
        name.chop(3);
    }
    return m_table.impl().Prefix() + what.arg(name);
}

// ---- layout ----

QStringList TableCursor::resolveIndex(QSqlDatabase& db, const SqlDialect& d, const QString& table) const {
    // Gives the columns of the current index in index order. An empty index name means the primary
    // key, and a table without one gives an empty list, which leaves the rows ordered by their
    // identity alone.
    const QString logical = m_table.IndexName().trimmed();
    if (logical.isEmpty()) {
        return d.PrimaryKey(db, table);
    }
    // Index names are global to a database, so each table's logical index carries the table's name.
    const std::vector<SqlDialect::IndexInfo> indexes = d.Indexes(db, table);
    // The name carrying the table's prefix is tried against all indexes before the bare one. For
    // table "Orders" and index "ByDate", "Orders__ByDate" wins even if an index called "ByDate" is
    // listed earlier.
    for (const QString& wanted : QStringList{table + QLatin1String("__") + logical, logical}) {
        for (const SqlDialect::IndexInfo& index : indexes) {
            if (index.Name.compare(wanted, Qt::CaseInsensitive) == 0) {
                return index.Fields;
            }
        }
    }
    throw EDatabaseError(m_table.impl().Prefix() +
                         QStringLiteral("Index '%1' not found for table '%2'").arg(logical, table));
}

// Sums up what the layout depends on from the dataset's side. Field addresses are part of it
// because m_fieldSlots is keyed by field pointer: a field that was destroyed and created again
// under the same name must lead to a new layout.
QString TableCursor::layoutSignature() const {
    QString signature = m_table.DatabaseName().toUpper() + QLatin1Char('|') + m_table.TableName() +
                        QLatin1Char('|') + m_table.IndexName();
    for (const auto& field : m_table.Fields()) {
        signature += QStringLiteral("|%1:%2:%3:%4")
                         .arg(quintptr(field.get()))
                         .arg(field->FieldName())
                         .arg(int(field->DataType()))
                         .arg(field->Calculated() ? 1 : 0);
    }
    return signature;
}

// What the catalog says of the table, asked once per layout.
struct TableCursor::Catalog {
    QString Physical;
    QStringList Columns;
    std::vector<SqlDialect::IdentityPart> Identity;
    QStringList IndexFields;
    QStringList NotNull;

    bool Nullable(const QString& column) const {
        return !column.isEmpty() && !NotNull.contains(column, Qt::CaseInsensitive);
    }
};

// The slots of a layout being resolved, and what each kind of slot is for.
struct TableCursor::Layout {
    std::vector<Slot> Slots;
    QHash<const TField*, int> FieldSlots;
    std::vector<int> Writable;
    std::vector<int> IdentitySlots;
    std::vector<int> IndexSlots;
    int VersionSlot = -1;

    int Find(const QString& column) const {
        for (size_t i = 0; i < Slots.size(); ++i) {
            if (!Slots[i].Column.isEmpty() && Slots[i].Column.compare(column, Qt::CaseInsensitive) == 0) {
                return int(i);
            }
        }
        return -1;
    }
    int Add(Slot slot) {
        Slots.push_back(std::move(slot));
        return int(Slots.size()) - 1;
    }
    // The slot already reading the column, else a new one.
    int FindOrAdd(Slot slot) {
        const int found = Find(slot.Column);
        return found >= 0 ? found : Add(std::move(slot));
    }
};

void TableCursor::Open() {
    Close();
    const QString logical = SqlDialect::StripTableExtension(m_table.TableName());
    if (logical.isEmpty()) {
        throw EDatabaseError(m_table.impl().Prefix() + QLatin1String("No table name given"));
    }
    QSqlDatabase db = database();
    const SqlDialect& d = dialect();
    const QString signature = layoutSignature();
    const QVariant stamp = Session().SchemaStamp(m_table.DatabaseName());
    const quint64 generation = Session().ConnectionGeneration();
    if (!m_physical.isEmpty() && signature == m_layoutSignature && stamp == m_layoutStamp &&
        generation == m_layoutGeneration) {
        m_open = true;
        takeMasterRange();
        return;
    }
    m_physical.clear();
    const Catalog catalog = readCatalog(db, d, logical);
    Layout layout;
    addFieldSlots(layout, catalog, db, d);
    addKeySlots(layout, catalog, d);
    addCheckSlots(layout, d);
    adoptLayout(std::move(layout), catalog.Physical, d);
    m_layoutSignature = signature;
    m_layoutStamp = stamp;
    m_layoutGeneration = generation;
    m_open = true;
    takeMasterRange();
}

TableCursor::Catalog TableCursor::readCatalog(QSqlDatabase& db, const SqlDialect& d,
                                              const QString& logical) const {
    const std::optional<QString> physical = d.FindTable(db, logical);
    if (!physical) {
        throw EDatabaseError(
            m_table.impl().Prefix() +
            QStringLiteral("Table '%1' does not exist in database '%2'")
                .arg(m_table.TableName(), m_table.DatabaseName()) +
            driverComplaint(db, QLatin1String("SELECT * FROM ") + d.QuoteIdentifier(logical)));
    }
    Catalog catalog;
    catalog.Physical = *physical;
    catalog.Columns = d.Columns(db, *physical);
    catalog.Identity = d.RowIdentity(db, *physical);
    catalog.IndexFields = resolveIndex(db, d, *physical);
    catalog.NotNull = d.NotNullColumns(db, *physical);
    return catalog;
}

// A slot for every stored field, shared by fields of the same column; a field the table lacks fails the
// open, with the driver's words for it.
void TableCursor::addFieldSlots(Layout& layout, const Catalog& catalog, QSqlDatabase& db,
                                const SqlDialect& d) const {
    for (const auto& field : m_table.Fields()) {
        if (field->Calculated()) {
            continue;
        }
        const auto column =
            std::find_if(catalog.Columns.begin(), catalog.Columns.end(), [&](const QString& c) {
                return c.compare(field->FieldName(), Qt::CaseInsensitive) == 0;
            });
        if (column == catalog.Columns.end()) {
            // A quoted unknown name would pass for a text in some products: ask with the bare name.
            const QString complaint =
                isPlainIdentifier(field->FieldName())
                    ? driverComplaint(db, QLatin1String("SELECT ") + field->FieldName() +
                                              QLatin1String(" FROM ") + d.QuoteIdentifier(catalog.Physical))
                    : QString();
            throw EDatabaseError(m_table.impl().Prefix() +
                                 QStringLiteral("Field '%1' not found in table '%2'")
                                     .arg(field->FieldName(), catalog.Physical) +
                                 complaint);
        }
        int slot = layout.Find(*column);
        if (slot < 0) {
            slot = layout.Add(Slot{*column, d.QuoteIdentifier(*column), catalog.Nullable(*column)});
            if (field->DataType() != TFieldType::AutoInc) {
                layout.Writable.push_back(slot);
            }
        }
        layout.FieldSlots.insert(field.get(), slot);
    }
}

// The row identity's and the index's columns, and the order they make: the index first, then what the
// identity adds to make it total.
void TableCursor::addKeySlots(Layout& layout, const Catalog& catalog, const SqlDialect& d) const {
    for (const SqlDialect::IdentityPart& part : catalog.Identity) {
        layout.IdentitySlots.push_back(
            layout.FindOrAdd(Slot{part.Column, part.Expression, catalog.Nullable(part.Column)}));
    }
    for (const QString& column : catalog.IndexFields) {
        layout.IndexSlots.push_back(
            layout.FindOrAdd(Slot{column, d.QuoteIdentifier(column), catalog.Nullable(column)}));
    }
}

// What the lost-update check compares: the stored form of columns read as text, or the row's version.
void TableCursor::addCheckSlots(Layout& layout, const SqlDialect& d) const {
    for (const auto& field : m_table.Fields()) {
        if (field->Calculated() ||
            (field->DataType() != TFieldType::String && field->DataType() != TFieldType::Date)) {
            continue;
        }
        const int slot = layout.FieldSlots.value(field.get(), -1);
        if (slot < 0 || layout.Slots[size_t(slot)].Check >= 0) {
            continue;
        }
        const QString stored = d.StoredForm(layout.Slots[size_t(slot)].Expression);
        if (!stored.isEmpty()) {
            const int check = layout.Add(Slot{QString(), stored, true});
            layout.Slots[size_t(slot)].Check = check;
        }
    }
    // Where the database versions its rows, the version alone tells whether a row changed since it was
    // read: no column needs comparing.
    if (const QString version = d.RowVersion(); !version.isEmpty()) {
        layout.VersionSlot = layout.Add(Slot{QString(), version, true});
    }
}

// Takes the resolved layout over, with the statements' parts it makes.
void TableCursor::adoptLayout(Layout layout, const QString& physical, const SqlDialect& d) {
    std::vector<int> orderSlots = layout.IndexSlots;
    for (const int slot : layout.IdentitySlots) {
        if (std::find(orderSlots.begin(), orderSlots.end(), slot) == orderSlots.end()) {
            orderSlots.push_back(slot);
        }
    }
    QStringList expressions;
    for (const Slot& slot : layout.Slots) {
        expressions << slot.Expression;
    }
    QStringList asc;
    QStringList desc;
    for (const int slot : orderSlots) {
        asc << d.OrderTerm(layout.Slots[size_t(slot)].Expression, false);
        desc << d.OrderTerm(layout.Slots[size_t(slot)].Expression, true);
    }

    m_physical = physical;
    m_slots = std::move(layout.Slots);
    m_fieldSlots = std::move(layout.FieldSlots);
    m_writable = std::move(layout.Writable);
    m_identitySlots = std::move(layout.IdentitySlots);
    m_versionSlot = layout.VersionSlot;
    m_decimalMoney = d.DecimalMoney();
    m_indexSlots = std::move(layout.IndexSlots);
    m_orderSlots = std::move(orderSlots);
    m_select = QLatin1String("SELECT ") + expressions.join(QLatin1String(", ")) + QLatin1String(" FROM ") +
               d.QuoteIdentifier(m_physical);
    m_orderAsc = QLatin1String(" ORDER BY ") + asc.join(QLatin1String(", "));
    m_orderDesc = QLatin1String(" ORDER BY ") + desc.join(QLatin1String(", "));
}

// The master's values bound the rows from the open on; reading them may fail, and the cursor is closed again.
void TableCursor::takeMasterRange() {
    try {
        m_range = masterValues();
    } catch (...) {
        Close();
        throw;
    }
}

void TableCursor::Close() {
    // The layout stays for the next open.
    m_open = false;
    m_range.reset();
}

int TableCursor::SlotOf(const TField& field) const {
    return m_fieldSlots.value(&field, -1);
}

// An open cursor answers from its layout; a closed one asks the catalog, so key fields can be
// named before the table is opened.
QStringList TableCursor::IndexFieldNames() {
    QStringList columns;
    if (m_open) {
        for (const int slot : m_indexSlots) {
            columns << m_slots[size_t(slot)].Column;
        }
    } else {
        QSqlDatabase db = database();
        const SqlDialect& d = dialect();
        const std::optional<QString> physical =
            d.FindTable(db, SqlDialect::StripTableExtension(m_table.TableName()));
        if (!physical) {
            throw EDatabaseError(m_table.impl().Prefix() +
                                 QStringLiteral("Table '%1' does not exist in database '%2'")
                                     .arg(m_table.TableName(), m_table.DatabaseName()));
        }
        columns = resolveIndex(db, d, *physical);
    }
    // Declared fields answer by their own names.
    for (QString& column : columns) {
        // The catalog may spell a column differently from the field, and callers look fields up by
        // the returned name. A column without a declared field keeps the catalog's spelling.
        if (const TField* field = m_table.FindField(column)) {
            column = field->FieldName();
        }
    }
    return columns;
}

// ---- master link ----

void TableCursor::SetMasterSource(TDataSource* source) {
    // The rows are not reread here: TTable::SetMasterSource calls LinkChanged right after this.
    m_masterLink->AttachQuietly(source);
}

bool TableCursor::isMasterField(const TField* field) const {
    for (const QString& name : splitFieldList(m_table.MasterFields())) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// No result means the table is not restricted at all. A list means it is restricted, with value i
// belonging to index field i, and a null in it means that no row qualifies.
std::optional<std::vector<QVariant>> TableCursor::masterValues() const {
    const QStringList names = splitFieldList(m_table.MasterFields());
    TDataSource* source = m_table.MasterSource();
    if (source == nullptr || names.isEmpty()) {
        return std::nullopt;
    }
    // Each master value is paired with the index slot at the same position, so this check keeps
    // the lookups in m_indexSlots within bounds.
    if (names.size() > qsizetype(m_indexSlots.size())) {
        throw EDatabaseError(
            m_table.impl().Prefix() +
            QStringLiteral("The index of table '%1' has fewer fields than the master fields '%2'")
                .arg(m_physical, m_table.MasterFields()));
    }
    std::vector<QVariant> values;
    TDataSet* master = source->DataSet();
    for (const QString& name : names) {
        // A source without a dataset, or with a closed one, yields nulls instead of no result. The
        // detail then shows no rows rather than the whole table.
        if (master == nullptr) {
            values.emplace_back();
            continue;
        }
        const TField& field = master->FieldByName(name);
        values.push_back(master->Active() ? master->impl().Read(field) : QVariant());
    }
    return values;
}

void TableCursor::masterChanged(bool force) {
    if (!m_open || !m_table.Active()) {
        return;
    }
    const std::optional<std::vector<QVariant>> values = masterValues();
    // Moving the master between rows with the same key values needs no new read. With force the
    // rows are read again even when the values are equal.
    if (!force && values == m_range) {
        return;
    }
    // The row being edited belongs to the old master row: finish it there.
    m_table.impl().CheckBrowseMode();
    // The values are fetched again rather than taken from above, in case finishing the edit
    // changed them.
    m_range = masterValues();
    m_table.impl().ReadFromStart();
}

void TableCursor::masterLeaving() {
    // The edit is finished while the master still stands on the row it belongs to; a refused post stops
    // the master there.
    if (m_open && m_table.Active()) {
        m_table.impl().CheckBrowseMode();
    }
}

// Called when the master source or the master fields were replaced. There is no comparison with
// the old range, since the link itself is different. A closed cursor has nothing to do because
// Open reads the master's values anyway.
void TableCursor::LinkChanged() {
    if (!m_open || !m_table.Active()) {
        return;
    }
    m_table.impl().CheckBrowseMode();
    m_range = masterValues();
    m_table.impl().ReadFromStart();
}

// Gives a new detail row the key of its master: with a range of one value, 7, the first index
// field starts as 7. Null master values are left out, so those fields stay as they were.
void TableCursor::InitNewRecord(TDataSet& dataSet) {
    if (!m_range) {
        return;
    }
    for (size_t i = 0; i < m_range->size(); ++i) {
        if (!(*m_range)[i].isNull()) {
            dataSet.impl().WriteNewRecordSlot(m_indexSlots[i], (*m_range)[i]);
        }
    }
}

// ---- conditions ----

TableCursor::Condition TableCursor::both(const Condition& a, const Condition& b) {
    // Constant conditions are folded away here, so the SQL text holds real comparisons only and
    // callers can recognise a condition that no row meets without asking the database.
    if (a.Is == Condition::Kind::False || b.Is == Condition::Kind::False) {
        return Condition::False();
    }
    if (a.Is == Condition::Kind::True) {
        return b;
    }
    if (b.Is == Condition::Kind::True) {
        return a;
    }
    // The brackets keep the meaning when the result is nested in an OR. The values are joined in
    // the same order as the texts because placeholders are bound by position.
    return Condition::Sql(QLatin1Char('(') + a.Text + QLatin1String(" AND ") + b.Text + QLatin1Char(')'),
                          a.Values + b.Values);
}

TableCursor::Condition TableCursor::either(const Condition& a, const Condition& b) {
    // The mirror image of both(): True decides the result, and False drops out.
    if (a.Is == Condition::Kind::True || b.Is == Condition::Kind::True) {
        return Condition::True();
    }
    if (a.Is == Condition::Kind::False) {
        return b;
    }
    if (b.Is == Condition::Kind::False) {
        return a;
    }
    return Condition::Sql(QLatin1Char('(') + a.Text + QLatin1String(" OR ") + b.Text + QLatin1Char(')'),
                          a.Values + b.Values);
}

// A comparison with "= ?" is not true for NULL in SQL, so a null value needs its own test to find
// the rows that hold NULL.
TableCursor::Condition TableCursor::keyEquals(int slot, const QVariant& value) const {
    const QString& e = m_slots[size_t(slot)].Expression;
    return value.isNull() ? Condition::Sql(e + QLatin1String(" IS NULL"))
                          : Condition::Sql(e + QLatin1String(" = ?"), {value});
}

TableCursor::Condition TableCursor::rangeCondition() const {
    if (!m_range) {
        return Condition::True();
    }
    Condition condition;
    for (size_t i = 0; i < m_range->size(); ++i) {
        // A master without a key (none open, none current, a new row) owns no detail rows.
        if ((*m_range)[i].isNull()) {
            return Condition::False();
        }
        condition = both(condition, keyEquals(m_indexSlots[i], (*m_range)[i]));
    }
    return condition;
}

// The row must still be the one that was read: same identity, every column as it was.
TableCursor::Condition TableCursor::unchangedCondition(const TRecord& original) const {
    const SqlDialect& d = dialect();
    Condition unchanged = identityCondition(original);
    // With a row version, identity and version are enough. Without one, every named column is
    // compared below.
    if (m_versionSlot >= 0) {
        return both(unchanged,
                    Condition::Sql(m_slots[size_t(m_versionSlot)].Expression + QLatin1String(" = ?"),
                                   {original.Values[size_t(m_versionSlot)]}));
    }
    // Slots without a column name are not compared for themselves. A text column is compared
    // through its stored form: with Check at 5, both the expression and the value come from slot
    // 5. The comparison is null-safe so that a column that was NULL still matches. Columns outside
    // the layout take no part.
    for (size_t slot = 0; slot < m_slots.size(); ++slot) {
        if (!m_slots[slot].Column.isEmpty()) {
            const size_t compared = m_slots[slot].Check >= 0 ? size_t(m_slots[slot].Check) : slot;
            unchanged = both(unchanged, Condition::Sql(d.NullSafeEquals(m_slots[compared].Expression),
                                                       {original.Values[compared]}));
        }
    }
    return unchanged;
}

// The row's values must be indexed by slot, but only the identity slots have to be filled; Insert
// relies on this when it reads back a new row.
TableCursor::Condition TableCursor::identityCondition(const TRecord& row) const {
    Condition condition;
    for (const int slot : m_identitySlots) {
        condition = both(condition, keyEquals(slot, row.Values[size_t(slot)]));
    }
    return condition;
}

// Rows after the anchor in the order (NULLs first), from order column `from` on.
TableCursor::Condition TableCursor::after(const TRecord& anchor, size_t from, bool inclusive) const {
    // Works through the order columns by recursion: greater in this column, or equal here and
    // after the anchor in the rest. For the order City, rowid and the anchor Oslo, 12 this gives
    // City > Oslo OR (City = Oslo AND rowid > 12). When the columns run out the row equals the
    // anchor, which counts only if inclusive.
    if (from == m_orderSlots.size()) {
        return inclusive ? Condition::True() : Condition::False();
    }
    const int slot = m_orderSlots[from];
    const QString& e = m_slots[size_t(slot)].Expression;
    const QVariant& k = anchor.Values[size_t(slot)];
    // NULLs sort first, so everything that is not NULL follows a null anchor.
    const Condition greater = k.isNull() ? Condition::Sql(e + QLatin1String(" IS NOT NULL"))
                                         : Condition::Sql(e + QLatin1String(" > ?"), {k});
    return either(greater, both(keyEquals(slot, k), after(anchor, from + 1, inclusive)));
}

// The counterpart of after(), without the anchor itself. For the anchor Oslo, 12 a row qualifies
// when its City is smaller or NULL, or when the City is equal and its row number comes earlier.
// Nothing sorts before a null anchor value, so there only the equal branch remains. The NULL test
// has to agree with the sort order, or CountBefore would miss those rows.
TableCursor::Condition TableCursor::before(const TRecord& anchor, size_t from) const {
    if (from == m_orderSlots.size()) {
        return Condition::False();
    }
    const int slot = m_orderSlots[from];
    const QString& e = m_slots[size_t(slot)].Expression;
    const QVariant& k = anchor.Values[size_t(slot)];
    const Condition less = k.isNull() ? Condition::False()
                                      : Condition::Sql(QLatin1Char('(') + e + QLatin1String(" < ? OR ") + e +
                                                           QLatin1String(" IS NULL)"),
                                                       {k});
    return either(less, both(keyEquals(slot, k), before(anchor, from + 1)));
}

// ---- reading ----

QSqlQuery& TableCursor::run(const QString& sql, const QVariantList& values, const QString& what) {
    // The session keeps the prepared statement: the same read or write is not parsed again.
    QSqlError error;
    // The returned statement belongs to the session, not to the caller. Callers here finish it
    // once they have their result, so that it does not stay active and hold its read or write
    // open.
    QSqlQuery* query = Session().TryPreparedQuery(m_table.DatabaseName(), sql, error);
    if (query == nullptr) {
        ThrowDriverError(what, error);
    }
    ExecPreparedOrThrow(*query, values, what);
    return *query;
}

// The common path for reading rows: it adds the master's range to the condition given and returns
// at most limit records with one value per slot. When no row can qualify, or none is asked for,
// the database is not touched.
std::vector<TRecord> TableCursor::select(const Condition& extra, bool descending, int limit) {
    const Condition where = both(rangeCondition(), extra);
    std::vector<TRecord> rows;
    if (where.Is == Condition::Kind::False || limit <= 0) {
        return rows;
    }
    const SqlDialect& d = dialect();
    QString sql = m_select;
    if (where.Is == Condition::Kind::Sql) {
        sql += QLatin1String(" WHERE ") + where.Text;
    }
    sql += (descending ? m_orderDesc : m_orderAsc) + d.LimitClause(limit);
    const QString what = context(QStringLiteral("Cannot read table '%1'"));
    QSqlQuery& query = run(sql, where.Values, what);
    // The guard also runs when reading a row throws, so the kept statement is released on that
    // path too.
    const auto finish = qScopeGuard([&query] { query.finish(); });
    const int n = int(m_slots.size());
    while (query.next()) {
        TRecord row;
        row.Values.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            row.Values.push_back(query.value(i));
        }
        rows.push_back(std::move(row));
    }
    // next() returns false both at the end and on an error. Without this test a read that broke
    // off would pass for a shorter table.
    if (query.lastError().isValid()) {
        ThrowDriverError(what, query.lastError());
    }
    return rows;
}

size_t TableCursor::firstFreeOrderColumn() const {
    // A detail's first index fields all equal the master's values: the order starts after them.
    return m_range ? std::min(m_range->size(), m_orderSlots.size()) : 0;
}

// Rows come back in ascending order whatever the direction asked for. The anchor is not used for
// Start and End, but the other directions read its values and need one.
std::vector<TRecord> TableCursor::Fetch(From from, const TRecord* anchor, int limit) {
    if (!m_open) {
        return {};
    }
    // The end is read backwards and then turned round: from rows 1 to 10 with a limit of 3, the
    // query gives 10, 9, 8 and the caller gets 8, 9, 10.
    if (from == From::Start || from == From::End) {
        std::vector<TRecord> rows = select(Condition::True(), from == From::End, limit);
        if (from == From::End) {
            std::reverse(rows.begin(), rows.end());
        }
        return rows;
    }
    const size_t free = firstFreeOrderColumn();
    if (free == m_orderSlots.size()) {
        // The range holds one row at most.
        return from == From::AtOrAfter ? select(Condition::True(), false, limit) : std::vector<TRecord>();
    }
    // The anchor conditions start at the first order column the master does not fix. With a range
    // on Customer and an index on Customer, Date, that is Date.
    const int first = m_orderSlots[free];
    const QString& e = m_slots[size_t(first)].Expression;
    const QVariant& k = anchor->Values[size_t(first)];
    if (from == From::After || from == From::AtOrAfter) {
        const bool inclusive = from == From::AtOrAfter;
        if (!k.isNull()) {
            // The leading bound lets the index start at the anchor.
            return select(
                both(Condition::Sql(e + QLatin1String(" >= ?"), {k}), after(*anchor, free, inclusive)), false,
                limit);
        }
        // NULLs come first: the rest of the NULLs, then every value.
        std::vector<TRecord> rows =
            select(both(Condition::Sql(e + QLatin1String(" IS NULL")), after(*anchor, free + 1, inclusive)),
                   false, limit);
        // The remaining room is filled from the rows with a value. With a limit of 5 and two NULL
        // rows left, the second query asks for 3; it needs no anchor because all those rows follow
        // the NULLs.
        if (int(rows.size()) < limit) {
            std::vector<TRecord> more =
                select(Condition::Sql(e + QLatin1String(" IS NOT NULL")), false, limit - int(rows.size()));
            rows.insert(rows.end(), std::make_move_iterator(more.begin()),
                        std::make_move_iterator(more.end()));
        }
        return rows;
    }
    std::vector<TRecord> rows;
    // Only other NULLs can come before a null anchor, so one query restricted to them is enough.
    // Reading is descending to get the rows nearest the anchor when the limit cuts the list.
    if (k.isNull()) {
        rows = select(both(Condition::Sql(e + QLatin1String(" IS NULL")), before(*anchor, free + 1)), true,
                      limit);
    } else {
        // Unlike before(), this leaves out the NULLs of the leading column. The plain upper bound
        // can then serve as the starting point in an index, and the NULLs are fetched separately
        // if there is room.
        const Condition lower =
            either(Condition::Sql(e + QLatin1String(" < ?"), {k}),
                   both(Condition::Sql(e + QLatin1String(" = ?"), {k}), before(*anchor, free + 1)));
        rows = select(both(Condition::Sql(e + QLatin1String(" <= ?"), {k}), lower), true, limit);
        // In descending order NULLs come last, so they are appended here and the reversal below
        // puts them in front. A limit of 5 with two smaller values found leaves room for 3 of
        // them. A column that cannot be NULL saves the query.
        if (int(rows.size()) < limit && m_slots[size_t(first)].Nullable) {
            std::vector<TRecord> nulls =
                select(Condition::Sql(e + QLatin1String(" IS NULL")), true, limit - int(rows.size()));
            rows.insert(rows.end(), std::make_move_iterator(nulls.begin()),
                        std::make_move_iterator(nulls.end()));
        }
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// Counts within the master's range, like select(). A condition that no row can meet gives 0
// without a query.
int TableCursor::count(const Condition& extra) {
    const Condition where = both(rangeCondition(), extra);
    if (where.Is == Condition::Kind::False) {
        return 0;
    }
    QString sql = QLatin1String("SELECT COUNT(*) FROM ") + dialect().QuoteIdentifier(m_physical);
    if (where.Is == Condition::Kind::Sql) {
        sql += QLatin1String(" WHERE ") + where.Text;
    }
    QSqlQuery& query = run(sql, where.Values, context(QStringLiteral("Cannot count the rows of table '%1'")));
    const auto finish = qScopeGuard([&query] { query.finish(); });
    return query.next() ? query.value(0).toInt() : 0;
}

int TableCursor::Count() {
    return m_open ? count(Condition::True()) : 0;
}

// The result is the anchor's position counted from zero: with four rows ahead of it in the range,
// it is 4. Columns fixed by the master are skipped, since they are equal in all rows of the range.
int TableCursor::CountBefore(const TRecord& anchor) {
    return m_open ? count(before(anchor, firstFreeOrderColumn())) : 0;
}

// Finds the row by its identity and returns its present values, or nothing if it is gone. With
// inRange false the master's range is lifted for this one read, because a row that was just
// written may carry another master's key.
std::optional<TRecord> TableCursor::ReRead(const TRecord& row, bool inRange) {
    if (!m_open) {
        return std::nullopt;
    }
    std::optional<std::vector<QVariant>> range;
    if (!inRange) {
        range.swap(m_range);
    }
    std::vector<TRecord> rows;
    try {
        rows = select(identityCondition(row), false, 1);
    } catch (...) {
        // The range goes back on failure as well. Otherwise a detail table would show the rows of
        // all masters from the next read on.
        if (!inRange) {
            m_range.swap(range);
        }
        throw;
    }
    if (!inRange) {
        m_range.swap(range);
    }
    if (rows.empty()) {
        return std::nullopt;
    }
    return std::move(rows.front());
}

// Matches the first keyCount index fields and returns the first such row in index order. One key
// value on an index on Customer, Date finds that customer's first row by date. The master's range
// still applies, so a key that belongs to another master is not found, and a null key value looks
// for NULL.
std::optional<TRecord> TableCursor::FindKey(const TRecord& key, int keyCount) {
    if (!m_open) {
        return std::nullopt;
    }
    Condition condition;
    for (int i = 0; i < keyCount && i < int(m_indexSlots.size()); ++i) {
        condition =
            both(condition, keyEquals(m_indexSlots[size_t(i)], key.Values[size_t(m_indexSlots[size_t(i)])]));
    }
    std::vector<TRecord> rows = select(condition, false, 1);
    if (rows.empty()) {
        return std::nullopt;
    }
    return std::move(rows.front());
}

// Compares identity only: two versions of one row with different contents are still the same row.
bool TableCursor::SameRow(const TRecord& a, const TRecord& b) const {
    for (const int slot : m_identitySlots) {
        if (a.Values[size_t(slot)] != b.Values[size_t(slot)]) {
            return false;
        }
    }
    return true;
}

QVariantList TableCursor::localStamp() const {
    // The rows handed out depend on the layout they were read with and on the master's values too.
    QVariantList range;
    if (m_range) {
        range.reserve(qsizetype(m_range->size()));
        for (const QVariant& value : *m_range) {
            range << value;
        }
    }
    return QVariantList{m_layoutSignature, m_range.has_value(), range};
}

// An invalid result means that no stamp is available, and StillAt answers false to it, so the
// caller cannot take its rows for current.
QVariant TableCursor::DataStamp() {
    if (!m_open) {
        return QVariant();
    }
    const QVariant database = Session().DataStamp(m_table.DatabaseName());
    if (!database.isValid()) {
        return QVariant();
    }
    return QVariantList{database, localStamp()};
}

bool TableCursor::StillAt(const QVariant& stamp) {
    if (!m_open || !stamp.isValid()) {
        return false;
    }
    const QVariantList parts = stamp.toList();
    // The local part is compared first because it needs no query. Rows read for master value 7 are
    // no longer valid for 8, even if the database has not changed.
    if (parts.size() != 2 || parts.at(1).toList() != localStamp()) {
        return false;
    }
    return Session().DataStamp(m_table.DatabaseName()) == parts.at(0);
}

// ---- writing ----

TRecord TableCursor::Insert(const TRecord& row) {
    QStringList columns;
    QVariantList values;
    // Writable columns are sent even when their value is null, so a column default does not fill
    // in for an empty declared field.
    for (const int slot : m_writable) {
        columns << m_slots[size_t(slot)].Column;
        values << row.Values[size_t(slot)];
    }
    // Index columns the dataset does not declare still get the master's values.
    for (size_t slot = 0; slot < m_slots.size(); ++slot) {
        // The row must hold a value for each slot. A null in an undeclared column is left out, so
        // the database can supply its own value, and a declared auto-increment column is kept out
        // by the test against m_fieldSlots.
        if (!m_slots[slot].Column.isEmpty() && !row.Values[slot].isNull() &&
            std::find(m_writable.begin(), m_writable.end(), int(slot)) == m_writable.end() &&
            std::find_if(m_fieldSlots.begin(), m_fieldSlots.end(), [&](int s) { return s == int(slot); }) ==
                m_fieldSlots.end()) {
            columns << m_slots[slot].Column;
            values << row.Values[slot];
        }
    }
    QStringList returning;
    // The identity is asked back from the INSERT itself, since a generated key or row number is
    // not known before.
    for (const int slot : m_identitySlots) {
        returning << m_slots[size_t(slot)].Expression;
    }
    const QString what = context(QStringLiteral("Cannot add a row to table '%1'"));
    TRecord identity;
    identity.Values.resize(m_slots.size());
    {
        QSqlQuery& query = run(dialect().InsertReturning(m_physical, columns, returning), values, what);
        const auto finish = qScopeGuard([&query] { query.finish(); }); // ends the statement and the write
        if (!query.next()) {
            ThrowDriverError(what, query.lastError());
        }
        // The returned values are in the order of m_identitySlots and are put at their slot
        // numbers, where identityCondition looks for them.
        for (size_t i = 0; i < m_identitySlots.size(); ++i) {
            identity.Values[size_t(m_identitySlots[i])] = query.value(int(i));
        }
    }
    // Reading the row back picks up what the database filled in, along with the stored forms and
    // the version that a later Update or Remove compares. The range is lifted because the new row
    // need not belong to the current master.
    std::optional<TRecord> stored = ReRead(identity, false);
    if (!stored) {
        throw EDatabaseError(what + QLatin1String(": the new row cannot be read back"));
    }
    return std::move(*stored);
}

// Called when a conditional write touched no row. Looking for the identity alone tells the two
// causes apart: a row still there was changed, a missing one was deleted. It does not return
// normally.
void TableCursor::rowConflict(const TRecord& original, const QString& what) {
    const bool exists = ReRead(original, false).has_value();
    throw EDatabaseError(what + QLatin1String(": ") +
                             (exists ? QLatin1String("Record changed by another user")
                                     : QLatin1String("Record deleted by another user")),
                         exists ? TDbFailure::ChangedByOther : TDbFailure::DeletedByOther);
}

TRecord TableCursor::Update(const TRecord& original, const TRecord& edited) {
    const SqlDialect& d = dialect();
    QStringList assignments;
    QVariantList values;
    // Only what changed is written: a column left alone keeps its stored bytes, even those that did not
    // read back as they are stored.
    for (const int slot : m_writable) {
        if (edited.Values[size_t(slot)] != original.Values[size_t(slot)]) {
            assignments << m_slots[size_t(slot)].Expression + QLatin1String(" = ?");
            values << edited.Values[size_t(slot)];
        }
    }
    const QString what = context(QStringLiteral("Cannot post to table '%1'"));
    // With nothing to assign there is no valid UPDATE statement to build, so the conflict check is
    // made by reading instead.
    if (assignments.isEmpty()) {
        return unchangedRow(original, what);
    }
    // The check is part of the UPDATE's own WHERE clause. Reading first and writing afterwards
    // would leave a gap in which another connection could change the row.
    const Condition unchanged = unchangedCondition(original);
    int changed = 0;
    {
        // The new values come before the old ones because the placeholders of SET precede those of
        // WHERE.
        QSqlQuery& query =
            run(QLatin1String("UPDATE ") + d.QuoteIdentifier(m_physical) + QLatin1String(" SET ") +
                    assignments.join(QLatin1String(", ")) + QLatin1String(" WHERE ") + unchanged.Text,
                values + unchanged.Values, what);
        // The count has to be read before finish(): a query that is no longer active reports -1,
        // and the test for 0 below would then miss a conflict.
        changed = query.numRowsAffected();
        query.finish();
    }
    if (changed == 0) {
        rowConflict(original, what);
    }
    // Where the identity is made of columns the user changed, the row is now found by the new values.
    TRecord identity = original;
    // If the user changed a key from 5 to 6, the row is read back under 6. Identity slots that are
    // not writable, such as the row number, keep their original value.
    for (const int slot : m_identitySlots) {
        if (std::find(m_writable.begin(), m_writable.end(), slot) != m_writable.end()) {
            identity.Values[size_t(slot)] = edited.Values[size_t(slot)];
        }
    }
    std::optional<TRecord> stored = ReRead(identity, false);
    if (!stored) {
        throw EDatabaseError(what + QLatin1String(": the row cannot be read back"));
    }
    return std::move(*stored);
}

// A post that changes no column writes nothing; it still fails where the row changed or went since it was
// read, as any other post does.
TRecord TableCursor::unchangedRow(const TRecord& original, const QString& what) {
    std::optional<TRecord> stored = ReRead(original, false);
    if (!stored) {
        throw EDatabaseError(what + QLatin1String(": Record deleted by another user"),
                             TDbFailure::DeletedByOther);
    }
    // As in unchangedCondition, the version settles the matter alone where there is one.
    if (m_versionSlot >= 0) {
        if (stored->Values[size_t(m_versionSlot)] != original.Values[size_t(m_versionSlot)]) {
            throw EDatabaseError(what + QLatin1String(": Record changed by another user"),
                                 TDbFailure::ChangedByOther);
        }
        return std::move(*stored);
    }
    // The same comparison as in unchangedCondition, made here on values already read. The two must
    // follow the same rule, or a post without changes would judge conflicts differently from one
    // with changes.
    for (size_t slot = 0; slot < m_slots.size(); ++slot) {
        if (m_slots[slot].Column.isEmpty()) {
            continue;
        }
        const size_t compared = m_slots[slot].Check >= 0 ? size_t(m_slots[slot].Check) : slot;
        if (stored->Values[compared] != original.Values[compared]) {
            throw EDatabaseError(what + QLatin1String(": Record changed by another user"),
                                 TDbFailure::ChangedByOther);
        }
    }
    return std::move(*stored);
}

// Deletes the row only if it is still as it was read, so a change someone else made in the
// meantime is reported and not lost with the row.
void TableCursor::Remove(const TRecord& original) {
    const SqlDialect& d = dialect();
    const Condition unchanged = unchangedCondition(original);
    const QString what = context(QStringLiteral("Cannot delete from table '%1'"));
    int changed = 0;
    {
        QSqlQuery& query = run(QLatin1String("DELETE FROM ") + d.QuoteIdentifier(m_physical) +
                                   QLatin1String(" WHERE ") + unchanged.Text,
                               unchanged.Values, what);
        // Read before finish() for the same reason as in Update.
        changed = query.numRowsAffected();
        query.finish();
    }
    if (changed == 0) {
        rowConflict(original, what);
    }
}

// The form depends on the database product and was noted when the layout was built, so it follows
// the last successful open.
QVariant TableCursor::StoredMoney(Currency value) const {
    return SqlDialect::StoredMoney(value, m_decimalMoney);
}

// What this does is up to the dialect. TTable::FlushBuffers finishes a pending edit first, because
// a row not yet posted is unknown to the database.
void TableCursor::Flush() {
    QSqlDatabase db = database();
    dialect().Flush(db);
}
