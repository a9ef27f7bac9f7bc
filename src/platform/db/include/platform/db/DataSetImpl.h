#pragma once

#include "platform/db/DataCursor.h"
#include "platform/db/DataSet.h"

#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDataSource;

// The engine side of a dataset: the window of rows it holds, the current row, the edit and key buffers,
// the state machine with its events, and the notification of the data sources. The cursor supplies the
// rows and writes them.
//
// Window: the dataset holds a stretch of rows in the cursor's order and fetches more (WindowChunk at a
// time) when navigation runs past either end, dropping rows far from the current one, so a large table is
// never read whole. A detail's few rows fit in one window.
class TDataSet::Impl {
public:
    static constexpr int WindowChunk = 50;
    static constexpr int MaxWindow = 4 * WindowChunk;

    explicit Impl(TDataSet& owner);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void SetCursor(std::unique_ptr<DataCursor> cursor);
    DataCursor* Cursor() const { return m_cursor.get(); }

    TDataSetState State() const { return m_state; }
    bool Active() const { return m_state != TDataSetState::Inactive; }

    void Open();
    void Close();
    // Closes without any event or notification (the dataset is going away).
    void CloseSilently();

    void First();
    void Last();
    void MoveBy(int distance);
    int RecordCount();
    int RecNo();
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const;

    void Edit();
    void StartInsert(bool append);
    void Post();
    void Cancel();
    void Delete();
    void Refresh();
    void CheckBrowseMode();
    void DisableControls();
    void EnableControls();
    void UpdateRecord();
    bool Modified() const { return m_modified; }

    void SetKey();
    bool GotoKey();

    // Reads the window anew from the start, after the rows the cursor hands out changed (a detail's master
    // moved, the index changed).
    void ReadFromStart();
    // Sets the cursor up anew (another index) and reads from the start.
    void ReopenCursor();

    // Field access, for the current record (or the calculating row, or the display row).
    QVariant Read(const TField& field) const;
    void Write(TField& field, const QVariant& stored);
    // A money amount in the form the cursor's database stores it.
    QVariant StoredMoney(Currency value) const {
        return m_cursor ? m_cursor->StoredMoney(value) : DataCursor::NearestDouble(value);
    }
    // A value the cursor puts into a new row: through the field when one is declared for the slot.
    void WriteNewRecordSlot(int slot, const QVariant& stored);

    // Rows for controls that show several at once.
    int BufferedRecordCount() const;
    int CurrentBufferIndex() const;
    int DisplayRecord() const { return m_displayIndex; }
    void SetDisplayRecord(int index) { m_displayIndex = index; }

    void AddSource(TDataSource* source);
    void RemoveSource(TDataSource* source);
    void DetachSources();

    void CheckActive() const;
    void CheckInactive() const;
    // "<dataset name>: " in front of the engine's own messages.
    QString Prefix() const;

private:
    void mapSlots();
    TRecord blankRecord() const;
    const TRecord* activeRecord() const;
    const TRecord* displayRecord(int index) const;
    int slotOf(const TField& field) const;
    TField* fieldForSlot(int slot) const;
    void checkCanModify() const;

    std::vector<TRecord> fetch(DataCursor::From from, const TRecord* anchor, int limit);
    std::optional<TRecord> reRead(const TRecord& row, bool inRange);
    void calculate(TRecord& row);
    void recalculateWindow();
    void clearWindow();
    // Whether the rows held are still the stored ones: nothing changed them since they were read.
    bool windowCurrent();
    // After a read of some rows into the window under `stamp`: the window stays current only when that
    // is the stamp the rest of it was read under.
    void mergeStamp(const QVariant& stamp);
    void positionFirst();
    void positionLast();
    void positionAt(const TRecord& anchor, bool withRowsBefore = true);
    // Reads a detail's rows whole and makes the anchor's row current; false (nothing changed) where they
    // do not fit one window or the row is not among them.
    bool positionInWholeRange(const TRecord& anchor);
    bool extendAfter();
    bool extendBefore();
    void endKeyEntry();

    template <class Operation> void withErrorHandler(const ErrorNotify& handler, Operation&& operation);

    void setState(TDataSetState state);
    void notifyStateChange();
    void notifyDataSetChanged();
    void notifyScrolled(int distance);
    void notifyRecordChanged(TField* field);
    void notifyUpdateData();
    // Has the details finish their edits before this dataset changes its row.
    void notifyCheckBrowseMode();
    void notifySources(const std::function<void(TDataSource&)>& notify);
    void fire(const Notify& event);

    TDataSet& q;
    std::unique_ptr<DataCursor> m_cursor;
    TDataSetState m_state = TDataSetState::Inactive;

    QHash<const TField*, int> m_slots; // persistent: slot in Values; calculated: index in Calc
    int m_calcCount = 0;
    int m_controlsDisabled = 0; // DisableControls calls not yet matched
    TDataSetState m_stateWhenDisabled = TDataSetState::Inactive;

    std::vector<TRecord> m_rows;
    int m_cur = -1;
    bool m_moreBefore = false;
    bool m_moreAfter = false;
    std::optional<int> m_offset; // rows of the cursor before the window, when known
    std::optional<int> m_count;  // rows of the cursor, when counted
    QVariant m_windowStamp;      // the cursor's data stamp the window was read under; invalid when mixed
    bool m_bof = true;
    bool m_eof = true;

    TRecord m_edit;
    bool m_modified = false;
    int m_insertAt = 0;

    TRecord m_key;
    std::vector<bool> m_keyAssigned;
    TRecord m_savedKey;
    std::vector<bool> m_savedKeyAssigned;

    TRecord* m_calcTarget = nullptr;
    int m_displayIndex = -1;

    std::vector<TDataSource*> m_sources;
};
