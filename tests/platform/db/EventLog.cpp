/*
 * Hooks handlers into a dataset and a data source that append a short text per event to one shared
 * list, which a test then takes and compares. The handlers point back at the log, so it must stay
 * in place while events can fire.
 */
#include "EventLog.h"

QString EventLog::StateName(TDataSetState state) {
    switch (state) {
    case TDataSetState::Inactive:
        return QStringLiteral("Inactive");
    case TDataSetState::Browse:
        return QStringLiteral("Browse");
    case TDataSetState::Edit:
        return QStringLiteral("Edit");
    case TDataSetState::Insert:
        return QStringLiteral("Insert");
    case TDataSetState::SetKey:
        return QStringLiteral("SetKey");
    case TDataSetState::CalcFields:
        return QStringLiteral("CalcFields");
    }
    return QStringLiteral("?");
}

EventLog::EventLog(TDataSet& dataSet, TDataSource& source) {
    // Only the pointer to the name is kept, which is enough because string literals last as long
    // as the program.
    auto record = [this](const char* name) {
        return [this, name](TDataSet&) { m_entries << QLatin1String(name); };
    };
    dataSet.BeforePost = record("BeforePost");
    dataSet.AfterPost = record("AfterPost");
    dataSet.AfterInsert = record("AfterInsert");
    dataSet.AfterEdit = record("AfterEdit");
    dataSet.AfterDelete = record("AfterDelete");
    dataSet.AfterOpen = record("AfterOpen");
    dataSet.AfterScroll = record("AfterScroll");
    dataSet.OnNewRecord = [this](TDataSet& d) {
        m_entries << QStringLiteral("OnNewRecord:") + StateName(d.State());
    };
    // Attached before the state handler is set, so attaching leaves no entry.
    source.SetDataSet(&dataSet);
    source.OnStateChange = [this](TDataSource& s) {
        m_entries << QStringLiteral("state:") + StateName(s.State());
    };
}

QStringList EventLog::Take() {
    QStringList taken = m_entries;
    m_entries.clear();
    return taken;
}
