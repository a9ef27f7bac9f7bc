#pragma once

#include "platform/db/DataSet.h"

#include <QObject>
#include <functional>
#include <vector>

class TDataSource;

// A control's (or a detail table's) connection to a data source: the source calls these as its dataset
// changes. Subclasses override what they need.
class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const;  // the dataset is open
    bool Editing() const; // the dataset is in edit or insert state
    // Puts the dataset into edit state when the source allows it; returns whether it is editing.
    bool Edit();

    virtual void ActiveChanged() {}
    // The rows or the current record changed as a whole (open, refresh, post, cancel, insert, delete).
    virtual void DataSetChanged() {}
    // The current record moved to another row.
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    // One field (or, with nullptr, the record) changed its value.
    virtual void RecordChanged(TField* /*field*/) {}
    virtual void EditingChanged() {}
    // Write a pending control edit into its field (before post, before scroll).
    virtual void UpdateData() {}
    // The dataset is about to leave its row, post, delete or close: a detail finishes its own edit now,
    // so that a refused post stops the dataset before it changes anything.
    virtual void CheckBrowseMode() {}

private:
    friend class TDataSource;
    TDataSource* m_dataSource = nullptr;
};

// Connects a dataset to its controls and to its detail datasets.
class TDataSource : public QObject {
    Q_OBJECT

public:
    TDataSource(QObject* owner, const QString& name);
    ~TDataSource() override;

    QString Name() const { return objectName(); }
    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool on) { m_autoEdit = on; }
    TDataSetState State() const;

    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&, TField*)> OnDataChange;

    // Called by the dataset.
    void NotifyStateChange();
    void NotifyActiveChanged();
    void NotifyDataSetChanged();
    void NotifyScrolled(int distance);
    void NotifyRecordChanged(TField* field);
    void NotifyUpdateData();
    void NotifyCheckBrowseMode();

private:
    friend class TDataLink;
    void addLink(TDataLink* link);
    void removeLink(TDataLink* link);

    void notifyLinks(const std::function<void(TDataLink&)>& notify);
    void dataChanged(TField* field);
    bool hasLink(TDataLink* link) const;

    TDataSet* m_dataSet = nullptr;
    bool m_autoEdit = true;
    std::vector<TDataLink*> m_links;
    TDataSetState m_state = TDataSetState::Inactive; // as last reported to the links
};
