#include "platform/db/DataSource.h"

#include "platform/db/DataSetImpl.h"

#include <algorithm>

// ---- TDataLink ----

TDataLink::TDataLink() = default;

// Unregistering here is what lets a link die during a broadcast: hasLink no longer finds its
// pointer in the live list, so the loop skips it.
TDataLink::~TDataLink() {
    if (m_dataSource != nullptr) {
        m_dataSource->removeLink(this);
        m_dataSource = nullptr;
    }
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == m_dataSource) {
        return;
    }
    // Both answers are read through m_dataSource, so they must be taken before the pointer
    // changes.
    const bool wasActive = Active();
    const bool wasEditing = Editing();
    if (m_dataSource != nullptr) {
        m_dataSource->removeLink(this);
    }
    m_dataSource = source;
    if (m_dataSource != nullptr) {
        m_dataSource->addLink(this);
    }
    // Moving between two open datasets also sends ActiveChanged, although Active stays true, since
    // the rows are others now.
    if (wasActive || Active()) {
        ActiveChanged();
    }
    if (wasEditing != Editing()) {
        EditingChanged();
    }
}

TDataSet* TDataLink::DataSet() const {
    return m_dataSource != nullptr ? m_dataSource->DataSet() : nullptr;
}

bool TDataLink::Active() const {
    const TDataSet* dataSet = DataSet();
    return dataSet != nullptr && dataSet->Active();
}

bool TDataLink::Editing() const {
    const TDataSet* dataSet = DataSet();
    return dataSet != nullptr && IsEditing(dataSet->State());
}

bool TDataLink::Edit() {
    TDataSet* dataSet = DataSet();
    // A dataset reached through DataSet implies a source, so m_dataSource needs no test of its
    // own.
    if (dataSet != nullptr && m_dataSource->AutoEdit() && dataSet->State() == TDataSetState::Browse) {
        dataSet->Edit();
    }
    return Editing();
}

// ---- TDataSource ----

TDataSource::TDataSource(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

TDataSource::~TDataSource() {
    if (m_dataSet != nullptr) {
        m_dataSet->impl().RemoveSource(this);
        m_dataSet = nullptr;
    }
    // The pointers are reset directly, since removeLink would erase from the list being walked.
    for (TDataLink* link : m_links) {
        link->m_dataSource = nullptr;
    }
    m_links.clear();
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == m_dataSet) {
        return;
    }
    if (m_dataSet != nullptr) {
        m_dataSet->impl().RemoveSource(this);
    }
    m_dataSet = dataSet;
    if (m_dataSet != nullptr) {
        m_dataSet->impl().AddSource(this);
    }
    // Going from Inactive to Browse, this call already sends ActiveChanged and changes m_state, so
    // the test below does not send it twice.
    const TDataSetState old = m_state;
    NotifyStateChange();
    // A different dataset in the same state is still a different set of rows.
    if (old == m_state && m_state != TDataSetState::Inactive) {
        NotifyActiveChanged();
    }
}

TDataSetState TDataSource::State() const {
    return m_dataSet != nullptr ? m_dataSet->State() : TDataSetState::Inactive;
}

// Walks a copy, since a link's handler may attach or detach links; a link detached on the way hears no more.
void TDataSource::notifyLinks(const std::function<void(TDataLink&)>& notify) {
    const std::vector<TDataLink*> links = m_links;
    for (TDataLink* link : links) {
        if (hasLink(link)) {
            notify(*link);
        }
    }
}

// The controls' change event, for an open dataset.
void TDataSource::dataChanged(TField* field) {
    if (OnDataChange && State() != TDataSetState::Inactive) {
        OnDataChange(*this, field);
    }
}

// Compares pointers only, so asking about a destroyed link does not touch its memory.
bool TDataSource::hasLink(TDataLink* link) const {
    return std::find(m_links.begin(), m_links.end(), link) != m_links.end();
}

void TDataSource::NotifyStateChange() {
    const TDataSetState state = State();
    if (state == m_state) {
        return;
    }
    const TDataSetState old = m_state;
    m_state = state;
    const bool activeChanged = (old == TDataSetState::Inactive) != (state == TDataSetState::Inactive);
    const bool editingChanged = IsEditing(old) != IsEditing(state);
    if (activeChanged) {
        NotifyActiveChanged();
    }
    if (editingChanged) {
        notifyLinks([](TDataLink& link) { link.EditingChanged(); });
    }
    if (OnStateChange) {
        OnStateChange(*this);
    }
}

void TDataSource::NotifyActiveChanged() {
    notifyLinks([](TDataLink& link) { link.ActiveChanged(); });
}

void TDataSource::NotifyDataSetChanged() {
    notifyLinks([](TDataLink& link) { link.DataSetChanged(); });
    dataChanged(nullptr);
}

void TDataSource::NotifyScrolled(int distance) {
    notifyLinks([distance](TDataLink& link) { link.DataSetScrolled(distance); });
    dataChanged(nullptr);
}

void TDataSource::NotifyRecordChanged(TField* field) {
    notifyLinks([field](TDataLink& link) { link.RecordChanged(field); });
    dataChanged(field);
}

void TDataSource::NotifyUpdateData() {
    notifyLinks([](TDataLink& link) { link.UpdateData(); });
}

void TDataSource::NotifyCheckBrowseMode() {
    notifyLinks([](TDataLink& link) { link.CheckBrowseMode(); });
}

void TDataSource::addLink(TDataLink* link) {
    // A link held twice would get each notification twice.
    if (!hasLink(link)) {
        m_links.push_back(link);
    }
}

void TDataSource::removeLink(TDataLink* link) {
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}
