#pragma once

#include "platform/db/DataSet.h"

#include <QVariantList>

class TDataSource;

// A dataset over one table of the alias's database. With a master source it holds only the rows whose
// master fields equal the master's current values, read through its index; without one it reads rows in
// index order a window at a time and finds rows by key, so it never reads a whole table.
class TTable : public TDataSet {
    Q_OBJECT

public:
    TTable(QObject* owner, const QString& name);
    ~TTable() override;

    // The name as stored by the dataset; "Tot_Pga" and "Tot_Pga.db" name the same table.
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString& name);
    // A logical index name of the table ("Index_Totalen"); empty selects the primary index.
    QString IndexName() const { return m_indexName; }
    void SetIndexName(const QString& name);
    // The fields of the current index, in order.
    QStringList IndexFieldNames() const;

    TDataSource* MasterSource() const { return m_masterSource; }
    void SetMasterSource(TDataSource* source);
    // Semicolon-separated field names of the master matched against the first index fields.
    QString MasterFields() const { return m_masterFields; }
    void SetMasterFields(const QString& fields);

    // Key search on the current index: SetKey enters the set-key state, the key fields are then written
    // as usual, and GotoKey searches for an exactly matching row and makes it current when found.
    void SetKey();
    bool GotoKey();
    bool FindKey(const QVariantList& keyValues);

    // Save changes: what was posted is on disk when this returns.
    void FlushBuffers();

private:
    QString m_tableName;
    QString m_indexName;
    TDataSource* m_masterSource = nullptr;
    QString m_masterFields;
};
