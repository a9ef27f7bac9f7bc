#pragma once

#include "platform/db/DataSource.h"

#include <functional>

// A detail table's link to its master source: it reports when the master's current row may have changed,
// with `force` when the master's rows changed as a whole, and has the detail finish its edit before the
// master leaves its row.
class MasterDataLink : public TDataLink {
public:
    using Changed = std::function<void(bool force)>;
    using IsMasterField = std::function<bool(const TField*)>;
    using Finish = std::function<void()>;

    MasterDataLink(Changed changed, IsMasterField isMasterField, Finish finish);

    // Attaches to a source without reporting it (the table re-reads once everything is set).
    void AttachQuietly(TDataSource* source);

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(TField* field) override;
    void CheckBrowseMode() override;

private:
    bool masterInKeyEntry() const;

    Changed m_changed;
    IsMasterField m_isMasterField;
    Finish m_finish;
    bool m_quiet = false;
};
