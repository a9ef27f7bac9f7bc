#pragma once

#include "platform/db/DataCursor.h"
#include "platform/db/SqlDialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class MasterDataLink;
class TDataSource;
class TTable;

// The rows of one table in the order of its current index (the primary key when no index is named), with
// the row identity last so that the order is total. With a master link it hands out only the rows whose
// first index fields equal the master's values. Every read is a keyed, limited SELECT on that order; every
// write is a single-row statement by identity that also requires every column to hold what was read.
class TableCursor : public DataCursor {
public:
    explicit TableCursor(TTable& table);
    ~TableCursor() override;

    void Open() override;
    void Close() override;
    bool CanModify() const override;
    bool IsDetail() const override { return m_range.has_value(); }

    int SlotCount() const override { return int(m_slots.size()); }
    int SlotOf(const TField& field) const override;
    std::vector<int> KeySlots() const override { return m_indexSlots; }

    std::vector<TRecord> Fetch(From from, const TRecord* anchor, int limit) override;
    int Count() override;
    int CountBefore(const TRecord& anchor) override;
    std::optional<TRecord> ReRead(const TRecord& row, bool inRange) override;
    std::optional<TRecord> FindKey(const TRecord& key, int keyCount) override;
    bool SameRow(const TRecord& a, const TRecord& b) const override;
    QVariant DataStamp() override;
    bool StillAt(const QVariant& stamp) override;

    void InitNewRecord(TDataSet& dataSet) override;
    TRecord Insert(const TRecord& row) override;
    TRecord Update(const TRecord& original, const TRecord& edited) override;
    void Remove(const TRecord& original) override;
    void Flush() override;
    QVariant StoredMoney(Currency value) const override;

    // The table's side.
    QStringList IndexFieldNames();
    void SetMasterSource(TDataSource* source);
    // The master source or fields changed: take the master's values and read from the start.
    void LinkChanged();

private:
    struct Slot {
        QString Column;     // physical column; empty for a pseudo-column
        QString Expression; // as it goes into SQL
        bool Nullable = true;
        int Check = -1; // the slot holding the column's stored form, where it has one
    };

    // A condition with its bound values; True and False fold away.
    struct Condition {
        enum class Kind { True, False, Sql };
        Kind Is = Kind::True;
        QString Text;
        QVariantList Values;
        static Condition True() { return {}; }
        static Condition False() { return {Kind::False, {}, {}}; }
        static Condition Sql(QString text, QVariantList values = {}) {
            return {Kind::Sql, std::move(text), std::move(values)};
        }
    };
    static Condition both(const Condition& a, const Condition& b);
    static Condition either(const Condition& a, const Condition& b);

    QSqlDatabase database() const;
    // Runs a statement with its values bound in order; the caller finishes it once it has what it needs.
    QSqlQuery& run(const QString& sql, const QVariantList& values, const QString& what);
    const SqlDialect& dialect() const;
    QString context(const QString& what) const;
    QStringList resolveIndex(QSqlDatabase& db, const SqlDialect& dialect, const QString& table) const;
    QString layoutSignature() const;

    // The steps of an open that resolves the layout anew.
    struct Catalog;
    struct Layout;
    Catalog readCatalog(QSqlDatabase& db, const SqlDialect& d, const QString& logical) const;
    void addFieldSlots(Layout& layout, const Catalog& catalog, QSqlDatabase& db, const SqlDialect& d) const;
    void addKeySlots(Layout& layout, const Catalog& catalog, const SqlDialect& d) const;
    void addCheckSlots(Layout& layout, const SqlDialect& d) const;
    void adoptLayout(Layout layout, const QString& physical, const SqlDialect& d);
    void takeMasterRange();

    void masterChanged(bool force);
    void masterLeaving();
    bool isMasterField(const TField* field) const;
    // The master's values for the first index fields; nullopt when the table is not linked.
    std::optional<std::vector<QVariant>> masterValues() const;

    size_t firstFreeOrderColumn() const;
    Condition rangeCondition() const;
    Condition identityCondition(const TRecord& row) const;
    Condition unchangedCondition(const TRecord& original) const;
    Condition keyEquals(int slot, const QVariant& value) const;
    Condition after(const TRecord& anchor, size_t from, bool inclusive) const;
    Condition before(const TRecord& anchor, size_t from) const;
    std::vector<TRecord> select(const Condition& extra, bool descending, int limit);
    int count(const Condition& extra);
    [[noreturn]] void rowConflict(const TRecord& original, const QString& what);
    TRecord unchangedRow(const TRecord& original, const QString& what);
    QVariantList localStamp() const;

    TTable& m_table;
    std::unique_ptr<MasterDataLink> m_masterLink;

    bool m_open = false;
    QString m_physical;
    std::vector<Slot> m_slots;
    QHash<const TField*, int> m_fieldSlots;
    std::vector<int> m_writable; // declared, stored, not assigned by the database
    std::vector<int> m_identitySlots;
    int m_versionSlot = -1;      // the row's version, where the database keeps one
    bool m_decimalMoney = false; // learnt at open, so that a money write asks no one
    std::vector<int> m_indexSlots;
    std::vector<int> m_orderSlots;
    QString m_select; // SELECT <slots> FROM <table>
    QString m_orderAsc;
    QString m_orderDesc;

    std::optional<std::vector<QVariant>> m_range;

    // What the layout above was resolved for; an open with the same inputs on an unchanged schema
    // reuses it instead of asking the catalog again.
    QString m_layoutSignature;
    QVariant m_layoutStamp;
    quint64 m_layoutGeneration = 0;
};
