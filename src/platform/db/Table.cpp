#include "platform/db/Table.h"

#include "TableCursor.h"
#include "platform/db/DataSetImpl.h"
#include "platform/sys/Exception.h"

namespace {

// The static cast holds because the constructor installs a TableCursor and the destructor alone
// replaces it.
TableCursor& cursorOf(const TTable& table) {
    return static_cast<TableCursor&>(*table.impl().Cursor());
}

} // namespace

TTable::TTable(QObject* owner, const QString& name) : TDataSet(owner, name) {
    m_impl->SetCursor(std::make_unique<TableCursor>(*this));
}

TTable::~TTable() {
    // The cursor speaks for this table: it goes before the table's own members do.
    m_impl->CloseSilently();
    m_impl->SetCursor(nullptr);
}

void TTable::SetTableName(const QString& name) {
    if (name == m_tableName) {
        return;
    }
    m_impl->CheckInactive();
    m_tableName = name;
}

void TTable::SetIndexName(const QString& name) {
    if (name == m_indexName) {
        return;
    }
    if (!Active()) {
        m_indexName = name;
        return;
    }
    // A pending edit is finished under the old index, before the cursor is reopened on the new
    // one.
    CheckBrowseMode();
    const QString previous = m_indexName;
    m_indexName = name;
    try {
        m_impl->ReopenCursor();
    } catch (...) {
        // An index that cannot be used leaves the table on the one it had.
        m_indexName = previous;
        m_impl->ReopenCursor();
        throw;
    }
}

QStringList TTable::IndexFieldNames() const {
    return cursorOf(*this).IndexFieldNames();
}

void TTable::SetMasterSource(TDataSource* source) {
    if (source == m_masterSource) {
        return;
    }
    m_masterSource = source;
    cursorOf(*this).SetMasterSource(source);
    cursorOf(*this).LinkChanged();
}

void TTable::SetMasterFields(const QString& fields) {
    if (fields == m_masterFields) {
        return;
    }
    m_masterFields = fields;
    cursorOf(*this).LinkChanged();
}

void TTable::SetKey() {
    m_impl->SetKey();
}

bool TTable::GotoKey() {
    return m_impl->GotoKey();
}

bool TTable::FindKey(const QVariantList& keyValues) {
    m_impl->CheckActive();
    const QStringList names = IndexFieldNames();
    // Fewer values than index fields are allowed: two values on a three-field index fill the first
    // two. More would run past names below.
    if (keyValues.size() > names.size()) {
        throw EDatabaseError(m_impl->Prefix() + QStringLiteral("The index has %1 fields, %2 key values given")
                                                    .arg(names.size())
                                                    .arg(keyValues.size()));
    }
    SetKey();
    try {
        for (qsizetype i = 0; i < keyValues.size(); ++i) {
            FieldByName(names.at(i)).SetValue(keyValues.at(i));
        }
    } catch (...) {
        // Leaves the set-key state again when a value is refused.
        Cancel();
        throw;
    }
    return GotoKey();
}

void TTable::FlushBuffers() {
    if (!Active()) {
        return;
    }
    CheckBrowseMode();
    cursorOf(*this).Flush();
}
