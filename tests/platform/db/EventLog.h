#pragma once

#include "platform/db/DataSource.h"

#include <QStringList>

// Records, in order, the events of a dataset and of a data source over it, as short texts:
// "state:Edit", "AfterPost", "data", ... so that tests can compare whole sequences.
class EventLog {
public:
    EventLog(TDataSet& dataSet, TDataSource& source);

    QStringList Take();
    QStringList& Entries() { return m_entries; }

    static QString StateName(TDataSetState state);

private:
    QStringList m_entries;
};
