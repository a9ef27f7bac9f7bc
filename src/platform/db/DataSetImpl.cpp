#include "platform/db/DataSetImpl.h"

#include "platform/db/DataSource.h"
#include "platform/sys/Exception.h"

#include <algorithm>

namespace {

// Puts a temporary state (and a target row) in place for the length of a scope, as the calculation event
// needs; nothing is notified either way.
class TemporaryState {
public:
    // Both variables are held by reference and their old values saved before they are overwritten,
    // so the destructor restores them even when the calculation event throws.
    TemporaryState(TDataSetState& state, TDataSetState temporary, TRecord*& target, TRecord* row)
        : m_state(state), m_saved(state), m_target(target), m_savedTarget(target) {
        m_state = temporary;
        m_target = row;
    }
    ~TemporaryState() {
        m_state = m_saved;
        m_target = m_savedTarget;
    }
    TemporaryState(const TemporaryState&) = delete;
    TemporaryState& operator=(const TemporaryState&) = delete;

private:
    TDataSetState& m_state;
    TDataSetState m_saved;
    TRecord*& m_target;
    TRecord* m_savedTarget;
};

} // namespace

TDataSet::Impl::Impl(TDataSet& owner) : q(owner) {}

TDataSet::Impl::~Impl() = default;

void TDataSet::Impl::SetCursor(std::unique_ptr<DataCursor> cursor) {
    m_cursor = std::move(cursor);
}

QString TDataSet::Impl::Prefix() const {
    return q.Name().isEmpty() ? QString() : q.Name() + QLatin1String(": ");
}

void TDataSet::Impl::CheckActive() const {
    if (m_state == TDataSetState::Inactive) {
        throw EDatabaseError(Prefix() + QLatin1String("Cannot perform this operation on a closed dataset"));
    }
}

void TDataSet::Impl::CheckInactive() const {
    if (m_state != TDataSetState::Inactive) {
        throw EDatabaseError(Prefix() + QLatin1String("Cannot perform this operation on an open dataset"));
    }
}

void TDataSet::Impl::checkCanModify() const {
    // A missing cursor counts as read-only.
    if (!m_cursor || !m_cursor->CanModify()) {
        throw EDatabaseError(Prefix() + QLatin1String("Cannot modify a read-only dataset"),
                             TDbFailure::ReadOnly);
    }
}

// ---- records and fields ----

TRecord TDataSet::Impl::blankRecord() const {
    TRecord record;
    // Values is sized by the cursor's slots, which can outnumber the declared fields; without a
    // cursor the record is empty.
    record.Values.resize(m_cursor ? size_t(m_cursor->SlotCount()) : 0);
    record.Calc.resize(size_t(m_calcCount));
    return record;
}

int TDataSet::Impl::slotOf(const TField& field) const {
    // A field that was not mapped on opening gives -1, which Read answers with an invalid value
    // and Write with an exception.
    return m_slots.value(&field, -1);
}

TField* TDataSet::Impl::fieldForSlot(int slot) const {
    for (const auto& field : q.Fields()) {
        // Calculated fields are skipped because their numbers count places in Calc: number 0 there
        // and stored slot 0 are different values.
        if (!field->Calculated() && slotOf(*field) == slot) {
            return field.get();
        }
    }
    return nullptr;
}

const TRecord* TDataSet::Impl::displayRecord(int index) const {
    // While inserting, the new row takes a place of its own among the window rows without being
    // stored there. With m_insertAt at 2, index 1 is row 1, index 2 is the new row and index 3 is
    // row 2.
    if (m_state == TDataSetState::Insert) {
        if (index == m_insertAt) {
            return &m_edit;
        }
        if (index > m_insertAt) {
            --index;
        }
    } else if (m_state == TDataSetState::Edit && index == m_cur) {
        return &m_edit;
    }
    if (index < 0 || index >= int(m_rows.size())) {
        return nullptr;
    }
    return &m_rows[size_t(index)];
}

const TRecord* TDataSet::Impl::activeRecord() const {
    // The order of these tests matters: a running calculation wins over a display row, and a
    // display row wins over the state, so a calculation started while a grid paints still reads
    // its own row.
    if (m_calcTarget != nullptr) {
        return m_calcTarget;
    }
    if (m_displayIndex >= 0 && m_state != TDataSetState::Inactive) {
        return displayRecord(m_displayIndex);
    }
    switch (m_state) {
    case TDataSetState::SetKey:
        return &m_key;
    case TDataSetState::Edit:
    case TDataSetState::Insert:
        return &m_edit;
    case TDataSetState::Browse:
        // An empty window has m_cur at -1 and so yields no record.
        return m_cur >= 0 && m_cur < int(m_rows.size()) ? &m_rows[size_t(m_cur)] : nullptr;
    default:
        return nullptr;
    }
}

QVariant TDataSet::Impl::Read(const TField& field) const {
    const TRecord* record = activeRecord();
    const int slot = slotOf(field);
    // No current row or an unmapped field reads as an invalid value instead of failing.
    if (record == nullptr || slot < 0) {
        return QVariant();
    }
    const std::vector<QVariant>& values = field.Calculated() ? record->Calc : record->Values;
    return size_t(slot) < values.size() ? values[size_t(slot)] : QVariant();
}

// Picks the row that the state allows writing to, stores the value, lets OnValidate reject it, and
// then updates the calculated fields and tells the sources. A refused write leaves the old value
// in place.
void TDataSet::Impl::Write(TField& field, const QVariant& stored) {
    TRecord* target = nullptr;
    if (m_calcTarget != nullptr) {
        // The calculation event may set calculated fields only, even if the dataset is being
        // edited around it.
        if (!field.Calculated()) {
            throw EDatabaseError(Prefix() + QLatin1String("Dataset not in edit or insert mode"));
        }
        target = m_calcTarget;
    } else {
        switch (m_state) {
        case TDataSetState::SetKey:
            // A search key may hold read-only and auto-increment fields, since it is never stored;
            // only calculated fields are refused.
            if (field.Calculated()) {
                throw EDatabaseError(Prefix() + QLatin1String("Dataset not in edit or insert mode"));
            }
            target = &m_key;
            break;
        case TDataSetState::Edit:
        case TDataSetState::Insert:
            if (!field.Calculated() && (field.ReadOnly() || field.DataType() == TFieldType::AutoInc)) {
                throw EDatabaseError(Prefix() +
                                     QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()));
            }
            target = &m_edit;
            break;
        default:
            throw EDatabaseError(Prefix() + QLatin1String("Dataset not in edit or insert mode"));
        }
    }
    const int slot = slotOf(field);
    std::vector<QVariant>* values = field.Calculated() ? &target->Calc : &target->Values;
    if (slot < 0 || size_t(slot) >= values->size()) {
        throw EDatabaseError(
            Prefix() + QStringLiteral("Field '%1' is not part of the open dataset").arg(field.FieldName()));
    }
    // Kept for putting back when validation throws, because the handler must already see the new
    // value.
    const QVariant old = (*values)[size_t(slot)];
    (*values)[size_t(slot)] = stored;
    // Inside a calculation there is no validation, notification or further calculation, which also
    // keeps calculate from calling itself through this method.
    if (m_calcTarget != nullptr) {
        return;
    }
    if (field.OnValidate) {
        try {
            field.OnValidate(field); // the field already reads the new value
        } catch (...) {
            // The handler may have cancelled the edit or closed the dataset, which empties the
            // row, so the slot is checked again before the old value goes back.
            if (size_t(slot) < values->size()) {
                (*values)[size_t(slot)] = old;
            }
            throw;
        }
    }
    if (m_state == TDataSetState::SetKey) {
        // Records that this part of the key was given, whatever its value; GotoKey works out from
        // these flags how many index fields to compare.
        m_keyAssigned[size_t(slot)] = true;
        notifyRecordChanged(&field);
        return;
    }
    // Only a stored field marks the row as modified, so a calculated value alone does not cause a
    // post.
    if (!field.Calculated()) {
        m_modified = true;
    }
    if (q.AutoCalcFields()) {
        calculate(m_edit);
    }
    notifyRecordChanged(&field);
}

void TDataSet::Impl::WriteNewRecordSlot(int slot, const QVariant& stored) {
    // A declared field goes through Write and gets its validation and notification; a slot without
    // one is set directly in the new row.
    if (TField* field = fieldForSlot(slot)) {
        // The master's value goes in even where the user may not type (a read-only key field).
        const bool readOnly = field->ReadOnly();
        // The flag is lifted only for this write and restored on both ways out, so an exception
        // does not leave the field writable.
        field->SetReadOnly(false);
        try {
            Write(*field, stored);
        } catch (...) {
            field->SetReadOnly(readOnly);
            throw;
        }
        field->SetReadOnly(readOnly);
    } else if (slot >= 0 && size_t(slot) < m_edit.Values.size()) {
        m_edit.Values[size_t(slot)] = stored;
    }
}

void TDataSet::Impl::calculate(TRecord& row) {
    if (m_calcCount == 0) {
        return;
    }
    // Old results are cleared first, so a field the event does not assign reads as empty rather
    // than showing a value from an earlier calculation.
    row.Calc.assign(size_t(m_calcCount), QVariant());
    if (!q.OnCalcFields) {
        return;
    }
    // For the length of the event, field reads and writes go to this row, whichever row is
    // current.
    TemporaryState calculating(m_state, TDataSetState::CalcFields, m_calcTarget, &row);
    q.OnCalcFields(q);
}

// ---- the window ----

std::vector<TRecord> TDataSet::Impl::fetch(DataCursor::From from, const TRecord* anchor, int limit) {
    std::vector<TRecord> rows = m_cursor->Fetch(from, anchor, limit);
    for (TRecord& row : rows) {
        // Calculated values are filled in as the rows arrive, so that showing a window row later
        // needs no event.
        row.Calc.resize(size_t(m_calcCount));
        calculate(row);
    }
    return rows;
}

// Returns nothing when the row is gone or, with inRange set, no longer among the rows handed out;
// the window itself is not touched.
std::optional<TRecord> TDataSet::Impl::reRead(const TRecord& row, bool inRange) {
    std::optional<TRecord> fresh = m_cursor->ReRead(row, inRange);
    if (fresh) {
        fresh->Calc.resize(size_t(m_calcCount));
        calculate(*fresh);
    }
    return fresh;
}

// Used where the held rows are kept instead of being read again: the event may draw on data
// outside the row, so its results are renewed as a fresh read would do.
void TDataSet::Impl::recalculateWindow() {
    for (TRecord& row : m_rows) {
        calculate(row);
    }
}

bool TDataSet::Impl::windowCurrent() {
    // An invalid stamp means unknown, and unknown counts as changed, so the callers read again.
    return m_windowStamp.isValid() && m_cursor && m_cursor->StillAt(m_windowStamp);
}

void TDataSet::Impl::mergeStamp(const QVariant& stamp) {
    // One stamp can vouch for the window only if all its rows were read under it. With the window
    // at 7 and further rows read at 8, the stamp is dropped and windowCurrent answers false until
    // the window is replaced.
    if (!stamp.isValid() || stamp != m_windowStamp) {
        m_windowStamp = QVariant();
    }
}

// Leaves the state of an empty set, with both ends reached, and forgets the cached count and
// offset along with the rows.
void TDataSet::Impl::clearWindow() {
    m_windowStamp = QVariant();
    m_rows.clear();
    m_cur = -1;
    m_moreBefore = false;
    m_moreAfter = false;
    m_offset.reset();
    m_count.reset();
    m_bof = true;
    m_eof = true;
}

void TDataSet::Impl::positionFirst() {
    // The stamp is taken before the rows. A change in between then makes the stamp look outdated
    // and costs one more read; taken afterwards, it would vouch for rows that are already old.
    QVariant stamp = m_cursor->DataStamp();
    // Rows go into a local list first, so a fetch that throws leaves the old window whole.
    std::vector<TRecord> rows = fetch(DataCursor::From::Start, nullptr, WindowChunk);
    clearWindow();
    m_windowStamp = std::move(stamp);
    // A full chunk only suggests that more rows follow. If it happened to be the end, the next
    // extendAfter gets nothing and clears the flag.
    m_moreAfter = int(rows.size()) == WindowChunk;
    m_rows = std::move(rows);
    m_offset = 0;
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

void TDataSet::Impl::positionLast() {
    QVariant stamp = m_cursor->DataStamp();
    std::vector<TRecord> rows = fetch(DataCursor::From::End, nullptr, WindowChunk);
    clearWindow();
    m_windowStamp = std::move(stamp);
    m_moreBefore = int(rows.size()) == WindowChunk;
    // A short chunk is the whole set, so its first row has offset 0. Otherwise the offset stays
    // unset and RecNo asks for it when needed.
    if (!m_moreBefore) {
        m_offset = 0;
    }
    m_rows = std::move(rows);
    m_cur = int(m_rows.size()) - 1;
    m_bof = m_rows.empty();
    m_eof = true;
}

// Succeeds only if all rows fit in less than one chunk and the anchor is among them. Until then
// everything is local, so on false the caller still has its old window.
bool TDataSet::Impl::positionInWholeRange(const TRecord& anchor) {
    QVariant stamp = m_cursor->DataStamp();
    std::vector<TRecord> rows = fetch(DataCursor::From::Start, nullptr, WindowChunk);
    if (int(rows.size()) == WindowChunk) {
        return false; // more than one window's worth
    }
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const TRecord& row) { return m_cursor->SameRow(row, anchor); });
    if (found == rows.end()) {
        return false; // gone: the row after it in the order takes its place
    }
    const int index = int(found - rows.begin());
    clearWindow();
    m_windowStamp = std::move(stamp);
    m_rows = std::move(rows);
    m_offset = 0;
    m_cur = index;
    m_bof = false;
    m_eof = false;
    return true;
}

void TDataSet::Impl::positionAt(const TRecord& anchor, bool withRowsBefore) {
    // A detail's rows are few: they are read whole, as on open, and the row is found among them.
    if (withRowsBefore && m_cursor->IsDetail() && positionInWholeRange(anchor)) {
        return;
    }
    QVariant stamp = m_cursor->DataStamp();
    // The anchor itself, or the row that follows its place if it is gone, comes first in this
    // list.
    std::vector<TRecord> after = fetch(DataCursor::From::AtOrAfter, &anchor, WindowChunk);
    std::vector<TRecord> before;
    if (withRowsBefore) {
        before = fetch(DataCursor::From::Before, &anchor, WindowChunk);
    }
    clearWindow();
    m_windowStamp = std::move(stamp);
    // If the rows before were not asked for, they are assumed to exist until extendBefore finds
    // none.
    m_moreBefore = !withRowsBefore || int(before.size()) == WindowChunk;
    m_moreAfter = int(after.size()) == WindowChunk;
    if (!m_moreBefore) {
        m_offset = 0;
    }
    const int beforeCount = int(before.size());
    m_rows = std::move(before);
    m_rows.insert(m_rows.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    if (m_rows.empty()) {
        m_cur = -1;
    } else {
        // With 3 rows before, the anchor lands at index 3. If nothing is left at or after it, the
        // last of those 3 rows, index 2, becomes the current one.
        m_cur = after.empty() ? int(m_rows.size()) - 1 : beforeCount;
        m_bof = false;
        m_eof = false;
    }
}

bool TDataSet::Impl::extendAfter() {
    if (m_rows.empty() || !m_moreAfter) {
        return false;
    }
    // The added rows are read later than the rest, so the window keeps its stamp only if the
    // cursor still reports the same one.
    mergeStamp(m_cursor->DataStamp());
    std::vector<TRecord> rows = fetch(DataCursor::From::After, &m_rows.back(), WindowChunk);
    if (int(rows.size()) < WindowChunk) {
        m_moreAfter = false;
    }
    if (rows.empty()) {
        return false;
    }
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    // Keep the window bounded: drop rows far behind the current one.
    if (int(m_rows.size()) > MaxWindow) {
        // Never drops the current row or one after it: with 10 rows too many and m_cur at 4, only
        // 4 go and the window stays over its bound for now.
        const int drop = std::min(int(m_rows.size()) - MaxWindow, m_cur);
        if (drop > 0) {
            m_rows.erase(m_rows.begin(), m_rows.begin() + drop);
            // Index and offset shift with the dropped rows, so the current row and its record
            // number stay the same; m_moreBefore lets those rows be read again.
            m_cur -= drop;
            m_moreBefore = true;
            if (m_offset) {
                *m_offset += drop;
            }
        }
    }
    return true;
}

bool TDataSet::Impl::extendBefore() {
    if (m_rows.empty() || !m_moreBefore) {
        return false;
    }
    mergeStamp(m_cursor->DataStamp());
    std::vector<TRecord> rows = fetch(DataCursor::From::Before, &m_rows.front(), WindowChunk);
    const int got = int(rows.size());
    // A short chunk proves the start was reached, so the offset is exactly 0 whatever was counted
    // before.
    if (got < WindowChunk) {
        m_moreBefore = false;
        m_offset = 0;
    } else if (m_offset) {
        *m_offset = std::max(0, *m_offset - got);
    }
    if (rows.empty()) {
        return false;
    }
    m_rows.insert(m_rows.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    // The new rows push the current one down by as many places, so the index follows to stay on
    // the same row.
    m_cur += got;
    if (int(m_rows.size()) > MaxWindow) {
        // Trims from the far end, and only rows behind the current one.
        const int drop = std::min(int(m_rows.size()) - MaxWindow, int(m_rows.size()) - 1 - m_cur);
        if (drop > 0) {
            m_rows.erase(m_rows.end() - drop, m_rows.end());
            m_moreAfter = true;
        }
    }
    return true;
}

// ---- open and close ----

void TDataSet::Impl::Open() {
    if (m_state != TDataSetState::Inactive) {
        return;
    }
    if (!m_cursor) {
        throw EDatabaseError(Prefix() + QLatin1String("This dataset returns no rows to open"));
    }
    // The cursor has to be open before the fields are mapped, because it resolves their slots. The
    // state changes only after the first read, so a failure on the way leaves the dataset closed.
    m_cursor->Open();
    try {
        mapSlots();
        positionFirst();
    } catch (...) {
        m_cursor->Close();
        clearWindow();
        throw;
    }
    m_modified = false;
    m_displayIndex = -1;
    m_state = TDataSetState::Browse;
    notifyStateChange();
    notifyDataSetChanged();
    fire(q.AfterOpen);
    // An empty result has no current row, so opening it fires no scroll event.
    if (!m_rows.empty()) {
        fire(q.AfterScroll);
    }
}

void TDataSet::Impl::mapSlots() {
    m_slots.clear();
    m_calcCount = 0;
    for (const auto& field : q.Fields()) {
        // Stored fields take the cursor's slot, calculated ones are numbered from 0 in declaration
        // order. A stored field followed by two calculated ones gives the latter 0 and 1.
        m_slots.insert(field.get(), field->Calculated() ? m_calcCount++ : m_cursor->SlotOf(*field));
    }
    m_edit = TRecord();
    // Row layouts may differ after a new mapping, so the search key and its saved copy start over.
    m_key = blankRecord();
    m_keyAssigned.assign(m_key.Values.size(), false);
    m_savedKey = TRecord();
    m_savedKeyAssigned.clear();
}

void TDataSet::Impl::ReopenCursor() {
    // A pending edit is finished while the old slots still apply; the window is then emptied
    // before the cursor opens anew, since its rows follow the old layout.
    CheckBrowseMode();
    clearWindow();
    m_cursor->Open();
    mapSlots();
    positionFirst();
    notifyDataSetChanged();
    fire(q.AfterScroll);
}

// Tells no source and fires no event, which the destructor relies on. The cursor is closed last,
// when nothing here holds its rows any more.
void TDataSet::Impl::CloseSilently() {
    if (m_state == TDataSetState::Inactive) {
        return;
    }
    // An edit still pending is dropped, as closing always did.
    m_state = TDataSetState::Inactive;
    clearWindow();
    m_edit = TRecord();
    m_key = TRecord();
    m_keyAssigned.clear();
    m_modified = false;
    m_displayIndex = -1;
    if (m_cursor) {
        m_cursor->Close();
    }
}

void TDataSet::Impl::Close() {
    if (m_state == TDataSetState::Inactive) {
        return;
    }
    // Sources are told while the edited row still exists; if one of them throws, the dataset stays
    // open.
    notifyCheckBrowseMode();
    CloseSilently();
    notifyStateChange();
}

// ---- navigation ----

void TDataSet::Impl::First() {
    CheckActive();
    CheckBrowseMode();
    // Only a window that does not begin at the first row needs a new read; otherwise moving the
    // index is enough.
    if (m_moreBefore) {
        positionFirst();
    } else {
        m_cur = m_rows.empty() ? -1 : 0;
    }
    m_bof = true;
    m_eof = m_rows.empty();
    notifyDataSetChanged();
    fire(q.AfterScroll);
}

void TDataSet::Impl::Last() {
    CheckActive();
    CheckBrowseMode();
    if (m_moreAfter) {
        positionLast();
    } else {
        m_cur = int(m_rows.size()) - 1;
    }
    m_eof = true;
    m_bof = m_rows.empty();
    notifyDataSetChanged();
    fire(q.AfterScroll);
}

// Steps row by row and fetches when it meets the edge of the window. Asked for 5 with only 2 rows
// left, it moves 2, sets m_eof and reports a scroll of 2. If it cannot move at all, the end flag
// is set but nothing is notified.
void TDataSet::Impl::MoveBy(int distance) {
    CheckActive();
    CheckBrowseMode();
    if (distance == 0 || m_rows.empty()) {
        return;
    }
    int moved = 0;
    if (distance > 0) {
        if (m_eof) {
            return;
        }
        // Counts rows instead of comparing indexes, because extendAfter may drop rows at the front
        // and shift m_cur.
        while (moved < distance) {
            if (m_cur + 1 < int(m_rows.size())) {
                ++m_cur;
                ++moved;
            } else if (!extendAfter()) {
                m_eof = true;
                break;
            }
        }
        if (moved > 0) {
            m_bof = false;
        }
    } else {
        if (m_bof) {
            return;
        }
        while (moved > distance) {
            if (m_cur > 0) {
                --m_cur;
                --moved;
            } else if (!extendBefore()) {
                m_bof = true;
                break;
            }
        }
        if (moved < 0) {
            m_eof = false;
        }
    }
    if (moved != 0) {
        notifyScrolled(moved);
        fire(q.AfterScroll);
    }
}

int TDataSet::Impl::RecordCount() {
    if (m_state == TDataSetState::Inactive) {
        return 0;
    }
    // A window that holds both ends is the whole set and is counted here. Otherwise the cursor
    // counts once, and the result is kept until a post, delete or new read resets it.
    if (!m_moreBefore && !m_moreAfter) {
        return int(m_rows.size());
    }
    if (!m_count) {
        m_count = m_cursor->Count();
    }
    return *m_count;
}

int TDataSet::Impl::RecNo() {
    // While inserting into an empty set the new row still has a number, so only the other states
    // give 0.
    if (m_state == TDataSetState::Inactive || (m_rows.empty() && m_state != TDataSetState::Insert)) {
        return 0;
    }
    if (!m_offset) {
        // The offset is the number of rows before the window and is asked for once. With an offset
        // of 200 and the current row at index 4, the record number is 205.
        m_offset = m_rows.empty() ? 0 : m_cursor->CountBefore(m_rows.front());
    }
    return *m_offset + CurrentBufferIndex() + 1;
}

bool TDataSet::Impl::IsEmpty() const {
    return m_rows.empty() && m_state != TDataSetState::Insert;
}

int TDataSet::Impl::BufferedRecordCount() const {
    if (m_state == TDataSetState::Inactive) {
        return 0;
    }
    return int(m_rows.size()) + (m_state == TDataSetState::Insert ? 1 : 0);
}

int TDataSet::Impl::CurrentBufferIndex() const {
    if (m_state == TDataSetState::Inactive) {
        return -1;
    }
    // During an insert m_cur still points at the row that was current before, so the new row's own
    // place is given.
    return m_state == TDataSetState::Insert ? m_insertAt : m_cur;
}

// ---- editing ----

template <class Operation>
void TDataSet::Impl::withErrorHandler(const ErrorNotify& handler, Operation&& operation) {
    // Repeats the operation until it succeeds or an exception leaves. Without a handler the action
    // stays Fail and the caught error goes on to the caller. Retry runs the operation again from
    // its start, and exceptions other than EDatabaseError pass by the handler.
    for (;;) {
        try {
            operation();
            return;
        } catch (EDatabaseError& error) {
            TDataAction action = TDataAction::Fail;
            if (handler) {
                handler(q, error, action);
            }
            if (action == TDataAction::Fail) {
                throw;
            }
            if (action == TDataAction::Abort) {
                Abort();
            }
            // Retry: once more.
        }
    }
}

void TDataSet::Impl::Edit() {
    CheckActive();
    if (IsEditing(m_state)) {
        return;
    }
    if (m_rows.empty()) {
        StartInsert(true);
        return;
    }
    CheckBrowseMode();
    checkCanModify();
    // Edit what is stored now, so that the post compares with what the user saw. Rows that nothing
    // changed since they were read are that already.
    withErrorHandler(q.OnEditError, [this] {
        if (windowCurrent()) {
            return;
        }
        m_windowStamp = QVariant(); // the window now holds rows read at two times
        std::optional<TRecord> fresh = reRead(m_rows[size_t(m_cur)], false);
        if (!fresh) {
            throw EDatabaseError(Prefix() + QLatin1String("Record deleted by another user"),
                                 TDbFailure::DeletedByOther);
        }
        m_rows[size_t(m_cur)] = std::move(*fresh);
    });
    m_edit = m_rows[size_t(m_cur)];
    m_modified = false;
    setState(TDataSetState::Edit);
    notifyRecordChanged(nullptr);
    fire(q.AfterEdit);
}

void TDataSet::Impl::StartInsert(bool append) {
    CheckActive();
    CheckBrowseMode();
    checkCanModify();
    // Appending needs the real end of the set, so the last rows are read if the window stops short
    // of it.
    if (append && m_moreAfter) {
        positionLast();
    }
    // An insert goes before the current row; an empty window has m_cur at -1, which becomes place
    // 0. The window rows themselves stay unchanged until the post.
    m_insertAt = append ? int(m_rows.size()) : std::max(m_cur, 0);
    m_edit = blankRecord();
    m_modified = false;
    // The state must change first, since Write accepts the master values and the event's defaults
    // only while inserting.
    setState(TDataSetState::Insert);
    try {
        m_cursor->InitNewRecord(q);
        fire(q.OnNewRecord);
    } catch (...) {
        m_edit = TRecord();
        m_modified = false;
        // The event may have closed the dataset itself, and then there is no browse state to
        // return to.
        if (m_state != TDataSetState::Inactive) {
            setState(TDataSetState::Browse);
            notifyDataSetChanged();
        }
        throw;
    }
    // What the master link and the new-record event wrote does not count as a change of the user's.
    m_modified = false;
    notifyDataSetChanged();
    fire(q.AfterInsert);
    fire(q.AfterScroll);
}

void TDataSet::Impl::Post() {
    CheckActive();
    if (m_state == TDataSetState::SetKey) {
        UpdateRecord();
        endKeyEntry();
        return;
    }
    if (!IsEditing(m_state)) {
        return;
    }
    UpdateRecord();
    notifyCheckBrowseMode();
    fire(q.BeforePost);
    if (!IsEditing(m_state)) {
        return; // the event ended the edit itself
    }
    std::optional<TRecord> stored;
    // A row that leaves every stored value as it is, in a window nothing changed since it was read, is
    // what is stored already: nothing is written and nothing read again.
    const bool keptAsStored =
        m_state == TDataSetState::Edit && m_edit.Values == m_rows[size_t(m_cur)].Values && windowCurrent();
    if (!keptAsStored) {
        withErrorHandler(q.OnPostError, [this, &stored] {
            stored = m_state == TDataSetState::Insert ? m_cursor->Insert(m_edit)
                                                      : m_cursor->Update(m_rows[size_t(m_cur)], m_edit);
        });
    }
    m_edit = TRecord();
    m_modified = false;
    m_count.reset();
    m_state = TDataSetState::Browse;
    try {
        if (keptAsStored) {
            recalculateWindow();
        } else {
            positionAt(*stored); // shows what the database made of the row (its new ID, say)
        }
    } catch (...) {
        notifyStateChange();
        notifyDataSetChanged();
        throw;
    }
    notifyStateChange();
    notifyDataSetChanged();
    fire(q.AfterPost);
}

void TDataSet::Impl::Cancel() {
    if (m_state == TDataSetState::SetKey) {
        m_key = m_savedKey;
        m_keyAssigned = m_savedKeyAssigned;
        endKeyEntry();
        return;
    }
    if (!IsEditing(m_state)) {
        return;
    }
    const bool inserting = m_state == TDataSetState::Insert;
    m_edit = TRecord();
    m_modified = false;
    setState(TDataSetState::Browse);
    notifyDataSetChanged();
    if (inserting) {
        fire(q.AfterScroll);
    }
}

void TDataSet::Impl::Delete() {
    CheckActive();
    // A row not yet stored, or a key entry, is just given up; nothing is removed from the
    // database.
    if (m_state == TDataSetState::Insert || m_state == TDataSetState::SetKey) {
        Cancel();
        return;
    }
    if (m_rows.empty()) {
        throw EDatabaseError(Prefix() + QLatin1String("Cannot perform this operation on an empty dataset"));
    }
    checkCanModify();
    notifyCheckBrowseMode();
    // A copy of the stored row, not of pending edits, since the window entry is erased below while
    // the place may still have to be found again.
    const TRecord original = m_rows[size_t(m_cur)];
    withErrorHandler(q.OnDeleteError, [this, &original] { m_cursor->Remove(original); });
    m_edit = TRecord();
    m_modified = false;
    m_count.reset();
    m_state = TDataSetState::Browse;
    // The next row moves into the freed place, so m_cur usually needs no change.
    m_rows.erase(m_rows.begin() + m_cur);
    try {
        // The window ran empty though the set did not, so it is read again around the place of the
        // deleted row.
        if (m_rows.empty() && (m_moreBefore || m_moreAfter)) {
            positionAt(original);
        } else if (m_cur >= int(m_rows.size())) {
            // The deleted row was the last one held, so following rows are fetched. If there are
            // none, the new last row becomes current: of 3 rows with index 2 deleted, index 1. An
            // emptied set ends at -1.
            extendAfter();
            m_cur = std::min(m_cur, int(m_rows.size()) - 1);
        }
    } catch (...) {
        notifyStateChange();
        notifyDataSetChanged();
        throw;
    }
    // The first row counts as the beginning only if no rows lie before the window.
    m_bof = m_rows.empty() || (m_cur == 0 && !m_moreBefore);
    m_eof = m_rows.empty();
    notifyStateChange();
    notifyDataSetChanged();
    fire(q.AfterDelete);
    fire(q.AfterScroll);
}

void TDataSet::Impl::Refresh() {
    CheckActive();
    CheckBrowseMode();
    if (windowCurrent()) {
        // Read again, the rows would come back as they are; the current row stays, as it would.
        recalculateWindow();
        if (!m_rows.empty()) {
            // The end flags are cleared as positionAt does, so the outcome does not depend on
            // whether rows were read again.
            m_bof = false;
            m_eof = false;
        }
    } else if (m_rows.empty()) {
        positionFirst();
    } else {
        // Copied, because the window it comes from is replaced while the anchor is still in use.
        const TRecord anchor = m_rows[size_t(m_cur)];
        if (!m_cursor->IsDetail() || !positionInWholeRange(anchor)) {
            // The row as stored now may have a new key and so another place in the order;
            // positioning by the fresh copy follows it there.
            const std::optional<TRecord> fresh = reRead(anchor, true);
            // Where the row is gone the next one takes its place.
            positionAt(fresh ? *fresh : anchor);
        }
    }
    m_count.reset();
    notifyDataSetChanged();
}

// Makes the first row current and does nothing on a closed dataset. Unlike First it does not
// finish a pending edit, so that has to happen before the call.
void TDataSet::Impl::ReadFromStart() {
    if (m_state == TDataSetState::Inactive) {
        return;
    }
    if (!m_moreBefore && windowCurrent()) {
        // The first rows are held and are what is stored: the first of them becomes the current one.
        m_cur = m_rows.empty() ? -1 : 0;
        m_bof = true;
        m_eof = m_rows.empty();
        recalculateWindow();
    } else {
        // Either the window begins further on or its rows may have changed, so both the rows and
        // the cached count are renewed.
        positionFirst();
        m_count.reset();
    }
    notifyDataSetChanged();
    fire(q.AfterScroll);
}

void TDataSet::Impl::CheckBrowseMode() {
    CheckActive();
    // Told first, because a source may end the edit in its handler; the switch below then looks at
    // the state that results.
    notifyCheckBrowseMode();
    switch (m_state) {
    case TDataSetState::Edit:
    case TDataSetState::Insert:
        // Must come before the test of m_modified, since text still held by a control may be the
        // only change. Without it such a row would be discarded as unmodified.
        UpdateRecord();
        if (m_modified) {
            Post();
        } else {
            Cancel();
        }
        break;
    case TDataSetState::SetKey:
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::Impl::UpdateRecord() {
    if (IsEditing(m_state) || m_state == TDataSetState::SetKey) {
        notifyUpdateData();
    }
}

// ---- key search ----

void TDataSet::Impl::SetKey() {
    CheckActive();
    // Finishes an edit or an earlier key entry first, so the key saved next is a completed one.
    CheckBrowseMode();
    m_savedKey = m_key;
    m_savedKeyAssigned = m_keyAssigned;
    m_key = blankRecord();
    m_keyAssigned.assign(m_key.Values.size(), false);
    setState(TDataSetState::SetKey);
}

void TDataSet::Impl::endKeyEntry() {
    // Fields stop reading the key and show the current row again, so the sources are told that
    // everything they display has changed.
    setState(TDataSetState::Browse);
    notifyDataSetChanged();
}

bool TDataSet::Impl::GotoKey() {
    CheckActive();
    CheckBrowseMode(); // in set-key state this ends the key entry
    const std::vector<int> keySlots = m_cursor->KeySlots();
    int keyCount = 0;
    // Counts up to the last index field that was given. With index slots 4, 2 and 7 of which 4 and
    // 7 were set, the count is 3 and slot 2 takes part with its blank value.
    for (size_t i = 0; i < keySlots.size(); ++i) {
        if (size_t(keySlots[i]) < m_keyAssigned.size() && m_keyAssigned[size_t(keySlots[i])]) {
            keyCount = int(i) + 1;
        }
    }
    if (keyCount == 0) {
        return false;
    }
    QVariant stamp = m_cursor->DataStamp();
    std::optional<TRecord> found = m_cursor->FindKey(m_key, keyCount);
    // A failed search leaves window and current row as they were and fires no event.
    if (!found) {
        return false;
    }
    found->Calc.resize(size_t(m_calcCount));
    calculate(*found);
    const auto held = std::find_if(m_rows.begin(), m_rows.end(),
                                   [&](const TRecord& row) { return m_cursor->SameRow(row, *found); });
    if (held != m_rows.end()) {
        // Already in the window: only the current row moves.
        *held = std::move(*found);
        m_cur = int(held - m_rows.begin());
        // One row of the window is now newer than the others, so the stamp holds only if nothing
        // changed in between.
        mergeStamp(stamp);
    } else if (m_cursor->IsDetail()) {
        positionAt(*found); // a detail's rows stay whole
    } else {
        // In a large table only the row found is read now; its neighbours come when navigation asks.
        clearWindow();
        m_windowStamp = std::move(stamp);
        m_rows.push_back(std::move(*found));
        m_cur = 0;
        // Nothing is known about the neighbours, so both sides are taken to have rows. The first
        // move beyond the row fetches them or finds the end.
        m_moreBefore = true;
        m_moreAfter = true;
    }
    m_bof = false;
    m_eof = false;
    notifyDataSetChanged();
    fire(q.AfterScroll);
    return true;
}

// ---- notification ----

void TDataSet::Impl::AddSource(TDataSource* source) {
    // A source is listed once, so attaching it twice does not double its notifications.
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end()) {
        m_sources.push_back(source);
    }
}

void TDataSet::Impl::RemoveSource(TDataSource* source) {
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void TDataSet::Impl::DetachSources() {
    // The loop ends only when the list is empty, so SetDataSet has to take the source out through
    // RemoveSource. Starting from the back each time copes with a list that shrinks.
    while (!m_sources.empty()) {
        m_sources.back()->SetDataSet(nullptr);
    }
}

// Each notification walks a copy, since a handler may attach or detach sources; a source detached on the
// way hears no more.
void TDataSet::Impl::notifySources(const std::function<void(TDataSource&)>& notify) {
    if (m_controlsDisabled > 0) {
        return;
    }
    const std::vector<TDataSource*> sources = m_sources;
    for (TDataSource* source : sources) {
        if (std::find(m_sources.begin(), m_sources.end(), source) != m_sources.end()) {
            notify(*source);
        }
    }
}

void TDataSet::Impl::DisableControls() {
    if (m_controlsDisabled++ == 0) {
        m_stateWhenDisabled = m_state;
    }
}

void TDataSet::Impl::EnableControls() {
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0) {
        return;
    }
    if (m_state != m_stateWhenDisabled) {
        notifyStateChange();
    }
    // Opened or closed meanwhile, the dataset has told all there is.
    if (m_stateWhenDisabled != TDataSetState::Inactive && m_state != TDataSetState::Inactive) {
        notifyDataSetChanged();
    }
}

void TDataSet::Impl::setState(TDataSetState state) {
    // Setting the same state again tells nobody, so sources hear only of real changes.
    if (m_state == state) {
        return;
    }
    m_state = state;
    notifyStateChange();
}

void TDataSet::Impl::notifyStateChange() {
    notifySources([](TDataSource& source) { source.NotifyStateChange(); });
}

void TDataSet::Impl::notifyDataSetChanged() {
    notifySources([](TDataSource& source) { source.NotifyDataSetChanged(); });
}

void TDataSet::Impl::notifyScrolled(int distance) {
    notifySources([distance](TDataSource& source) { source.NotifyScrolled(distance); });
}

void TDataSet::Impl::notifyRecordChanged(TField* field) {
    notifySources([field](TDataSource& source) { source.NotifyRecordChanged(field); });
}

void TDataSet::Impl::notifyCheckBrowseMode() {
    notifySources([](TDataSource& source) { source.NotifyCheckBrowseMode(); });
}

void TDataSet::Impl::notifyUpdateData() {
    notifySources([](TDataSource& source) { source.NotifyUpdateData(); });
}

void TDataSet::Impl::fire(const Notify& event) {
    // Calling an empty std::function would throw, so an event without a handler is skipped.
    if (event) {
        event(q);
    }
}
