#pragma once

#include "platform/db/Currency.h"

#include <QVariant>
#include <optional>
#include <vector>

class TDataSet;
class TField;

// One row as a dataset holds it: the stored values of its slots (the declared fields first, then whatever
// else the cursor needs to find the row again) and the values of the calculated fields.
struct TRecord {
    std::vector<QVariant> Values;
    std::vector<QVariant> Calc;
};

// The reading and writing side of a dataset: it knows where the rows live and in which order, and hands
// them out a window at a time; the dataset keeps the window, the current row and the state machine.
class DataCursor {
public:
    // Where a fetch starts, in the cursor's order.
    enum class From { Start, End, After, AtOrAfter, Before };

    DataCursor() = default;
    DataCursor(const DataCursor&) = delete;
    DataCursor& operator=(const DataCursor&) = delete;
    virtual ~DataCursor() = default;

    // Resolves the source and the slots of the declared fields; throws when the source cannot be read.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool CanModify() const = 0;
    // The rows are a detail's rows of one master row: few, so the dataset keeps them whole.
    virtual bool IsDetail() const = 0;

    // How a money amount is written into a slot: the nearest double by default, which is how an embedded
    // database stores money; a server with an exact numeric type takes the decimal digits instead.
    virtual QVariant StoredMoney(Currency value) const { return NearestDouble(value); }
    // The double nearest to the four-decimal amount; reading it back rounds to the same amount.
    static QVariant NearestDouble(Currency value) {
        return QVariant(double(value.Scaled()) / double(Currency::Scale));
    }

    virtual int SlotCount() const = 0;
    // The slot of a declared persistent field.
    virtual int SlotOf(const TField& field) const = 0;
    // The slots of the current index's fields, in index order (a slot may be one without a declared field).
    virtual std::vector<int> KeySlots() const = 0;

    // Up to `limit` rows in ascending order; After/AtOrAfter/Before are relative to `anchor`.
    virtual std::vector<TRecord> Fetch(From from, const TRecord* anchor, int limit) = 0;
    virtual int Count() = 0;
    virtual int CountBefore(const TRecord& anchor) = 0;
    // The row as stored now, found by its identity; with `inRange`, only while it still belongs to the rows
    // the cursor hands out.
    virtual std::optional<TRecord> ReRead(const TRecord& row, bool inRange) = 0;
    // The first row whose first `keyCount` index fields equal those of `key`.
    virtual std::optional<TRecord> FindKey(const TRecord& key, int keyCount) = 0;
    virtual bool SameRow(const TRecord& a, const TRecord& b) const = 0;
    // A value that stays the same for as long as the rows the cursor hands out stay the same: rows read
    // under one value are still the stored ones while the cursor reports that value. Invalid when the
    // cursor cannot tell.
    virtual QVariant DataStamp() = 0;
    // Whether the cursor would report `stamp` now; it asks the database only when the rest agrees.
    virtual bool StillAt(const QVariant& stamp) { return stamp.isValid() && DataStamp() == stamp; }

    // Writes what a new row takes from its surroundings (a detail's master values) into the dataset's
    // new row.
    virtual void InitNewRecord(TDataSet& dataSet) = 0;
    // Writes; each throws EDatabaseError and leaves the stored row untouched on failure. Update and
    // Remove fail when the row changed or went since `original` was read.
    virtual TRecord Insert(const TRecord& row) = 0;
    virtual TRecord Update(const TRecord& original, const TRecord& edited) = 0;
    virtual void Remove(const TRecord& original) = 0;
    virtual void Flush() = 0;
};
