#include "platform/db/DataSet.h"

#include "platform/db/DataSetImpl.h"
#include "platform/sys/Exception.h"

TDataSet::TDataSet(QObject* owner, const QString& name)
    : QObject(owner), m_impl(std::make_unique<Impl>(*this)) {
    setObjectName(name);
}

// Closes without notifying the sources and then detaches them, so that no source keeps a pointer
// to a dataset that is gone.
TDataSet::~TDataSet() {
    m_impl->CloseSilently();
    m_impl->DetachSources();
}

void TDataSet::SetDatabaseName(const QString& alias) {
    // Setting the same alias again is accepted even on an open dataset; only a real change
    // requires it to be closed.
    if (alias == m_databaseName) {
        return;
    }
    m_impl->CheckInactive();
    m_databaseName = alias;
}

TDataSetState TDataSet::State() const {
    return m_impl->State();
}

bool TDataSet::CanModify() const {
    // Without a cursor the answer is false, so callers need not check for one.
    const DataCursor* cursor = m_impl->Cursor();
    return cursor != nullptr && cursor->CanModify();
}

bool TDataSet::Active() const {
    return m_impl->Active();
}

void TDataSet::Open() {
    m_impl->Open();
}

void TDataSet::Close() {
    m_impl->Close();
}

TField& TDataSet::AddField(const QString& name, TFieldType type, int size) {
    // The field list is fixed while open, because slots and record sizes are worked out from it on
    // opening.
    m_impl->CheckInactive();
    // The lookup ignores case, so "Id" and "ID" count as duplicates.
    if (FindField(name) != nullptr) {
        throw EDatabaseError(m_impl->Prefix() + QStringLiteral("Duplicate field name '%1'").arg(name));
    }
    // Each field is allocated on its own, so the returned reference stays valid when the vector
    // grows.
    m_fields.push_back(std::make_unique<TField>(*this, name, type, size, false));
    return *m_fields.back();
}

TField& TDataSet::AddCalcField(const QString& name, TFieldType type) {
    m_impl->CheckInactive();
    if (FindField(name) != nullptr) {
        throw EDatabaseError(m_impl->Prefix() + QStringLiteral("Duplicate field name '%1'").arg(name));
    }
    // A calculated field has no declared size, and its values live in a record's Calc list instead
    // of among the stored ones.
    m_fields.push_back(std::make_unique<TField>(*this, name, type, 0, true));
    return *m_fields.back();
}

TField* TDataSet::FindField(const QString& name) const {
    for (const auto& field : m_fields) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            return field.get();
        }
    }
    return nullptr;
}

TField& TDataSet::FieldByName(const QString& name) const {
    if (TField* field = FindField(name)) {
        return *field;
    }
    throw EDatabaseError(m_impl->Prefix() + QStringLiteral("Field '%1' not found").arg(name));
}

void TDataSet::First() {
    m_impl->First();
}

void TDataSet::Last() {
    m_impl->Last();
}

void TDataSet::Next() {
    m_impl->MoveBy(1);
}

void TDataSet::Prior() {
    m_impl->MoveBy(-1);
}

void TDataSet::MoveBy(int distance) {
    m_impl->MoveBy(distance);
}

int TDataSet::RecordCount() const {
    return m_impl->RecordCount();
}

int TDataSet::RecNo() const {
    return m_impl->RecNo();
}

bool TDataSet::Bof() const {
    return m_impl->Bof();
}

bool TDataSet::Eof() const {
    return m_impl->Eof();
}

bool TDataSet::IsEmpty() const {
    return m_impl->IsEmpty();
}

int TDataSet::BufferedRecordCount() const {
    return m_impl->BufferedRecordCount();
}

int TDataSet::CurrentBufferIndex() const {
    return m_impl->CurrentBufferIndex();
}

int TDataSet::DisplayRecord() const {
    return m_impl->DisplayRecord();
}

void TDataSet::SetDisplayRecord(int index) {
    m_impl->SetDisplayRecord(index);
}

void TDataSet::Edit() {
    m_impl->Edit();
}

void TDataSet::Append() {
    // True places the new row after the last one, false before the current one.
    m_impl->StartInsert(true);
}

void TDataSet::Insert() {
    m_impl->StartInsert(false);
}

void TDataSet::Post() {
    m_impl->Post();
}

void TDataSet::Cancel() {
    m_impl->Cancel();
}

void TDataSet::Delete() {
    m_impl->Delete();
}

void TDataSet::Refresh() {
    m_impl->Refresh();
}

void TDataSet::CheckBrowseMode() {
    m_impl->CheckBrowseMode();
}

void TDataSet::DisableControls() {
    m_impl->DisableControls();
}

void TDataSet::EnableControls() {
    m_impl->EnableControls();
}

bool TDataSet::Modified() const {
    return m_impl->Modified();
}

void TDataSet::UpdateRecord() {
    m_impl->UpdateRecord();
}

void ForEachRecord(TDataSet& dataSet, const std::function<void()>& visit) {
    if (!dataSet.Active() || dataSet.IsEmpty()) {
        return;
    }
    const int current = dataSet.RecNo();
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        visit();
    }
    dataSet.First();
    dataSet.MoveBy(current - 1);
}
