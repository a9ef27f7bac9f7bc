#include "MasterDataLink.h"

MasterDataLink::MasterDataLink(Changed changed, IsMasterField isMasterField, Finish finish)
    : m_changed(std::move(changed)), m_isMasterField(std::move(isMasterField)), m_finish(std::move(finish)) {}

void MasterDataLink::AttachQuietly(TDataSource* source) {
    m_quiet = true;
    try {
        SetDataSource(source);
    } catch (...) {
        // A failed attach must lift the silence too, or later changes of the master would go
        // unreported.
        m_quiet = false;
        throw;
    }
    m_quiet = false;
}

// While the master takes a search key its fields show the key, not a row: the detail waits.
bool MasterDataLink::masterInKeyEntry() const {
    return DataSource() != nullptr && DataSource()->State() == TDataSetState::SetKey;
}

void MasterDataLink::ActiveChanged() {
    if (!m_quiet) {
        m_changed(true);
    }
}

void MasterDataLink::DataSetChanged() {
    if (!m_quiet && !masterInKeyEntry()) {
        m_changed(true);
    }
}

void MasterDataLink::DataSetScrolled(int /*distance*/) {
    if (!m_quiet && !masterInKeyEntry()) {
        m_changed(false);
    }
}

void MasterDataLink::RecordChanged(TField* field) {
    // A null field names no single column, so it is reported without asking m_isMasterField, which
    // therefore never receives null.
    if (!m_quiet && !masterInKeyEntry() && (field == nullptr || m_isMasterField(field))) {
        m_changed(false);
    }
}

void MasterDataLink::CheckBrowseMode() {
    if (!m_quiet) {
        m_finish();
    }
}
