#pragma once

#include "platform/db/Field.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class EDatabaseError;
class TDataSource;

enum class TDataSetState { Inactive, Browse, Edit, Insert, SetKey, CalcFields };

// The states in which the current row is being changed: an existing one (Edit) or a new one (Insert).
inline bool IsEditing(TDataSetState state) {
    return state == TDataSetState::Edit || state == TDataSetState::Insert;
}

// What a post-, edit- or delete-error handler wants done with the failure.
enum class TDataAction { Fail, Abort, Retry };

// A navigable set of rows with one current record, a state machine and single-handler events, as the
// module's data-aware code expects. Subclasses (TTable, TQuery) supply the reading and writing.
class TDataSet : public QObject {
    Q_OBJECT

public:
    using Notify = std::function<void(TDataSet&)>;
    using ErrorNotify = std::function<void(TDataSet&, EDatabaseError&, TDataAction&)>;

    TDataSet(QObject* owner, const QString& name);
    ~TDataSet() override;

    QString Name() const { return objectName(); }
    // The alias the dataset reads through; may only change while inactive.
    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& alias);

    TDataSetState State() const;
    bool Active() const;
    void Open();
    void Close();
    bool AutoCalcFields() const { return m_autoCalcFields; }
    void SetAutoCalcFields(bool on) { m_autoCalcFields = on; }

    // Declared fields, in declaration order.
    TField& AddField(const QString& name, TFieldType type, int size = 0);
    TField& AddCalcField(const QString& name, TFieldType type);
    const std::vector<std::unique_ptr<TField>>& Fields() const { return m_fields; }
    TField* FindField(const QString& name) const;   // case-insensitive
    TField& FieldByName(const QString& name) const; // EDatabaseError when missing

    // Navigation; each first finishes the row being edited (CheckBrowseMode).
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);
    int RecordCount() const;
    int RecNo() const; // 1-based, 0 when empty
    bool Bof() const;
    bool Eof() const;
    bool IsEmpty() const;

    // For controls that show several rows at once (grids): the rows the dataset holds around the current
    // one (the new row included while inserting), the current one's place among them (0-based), and a
    // switch that makes the fields read one of those rows instead of the current record (-1 switches
    // back). Nothing moves and no event fires.
    int BufferedRecordCount() const;
    int CurrentBufferIndex() const;
    int DisplayRecord() const;
    void SetDisplayRecord(int index);

    // Editing. Edit on an empty dataset starts an insert. Append first finishes the row being edited:
    // a modified row is posted, an unmodified new row is discarded.
    void Edit();
    // Whether rows can be changed at all (false for a database that may only be read).
    bool CanModify() const;
    void Append();
    void Insert();
    void Post();
    void Cancel();
    void Delete();
    // Finishes the row being edited as Append does, re-reads, keeps the current row where it can.
    void Refresh();
    void CheckBrowseMode();
    bool Modified() const;
    // Asks the attached controls to write what they still hold into the fields.
    void UpdateRecord();
    // Holds back every notice to the attached data sources, and so to their controls and detail tables,
    // until the matching EnableControls: for a series of steps whose way nobody needs to follow. (Controls
    // do not write their pending edits meanwhile, nor do details finish theirs before a move.) The last
    // EnableControls then tells them once what changed: that the dataset opened or closed, or else that its
    // rows and current row may be others. Calls nest.
    void DisableControls();
    void EnableControls();

    Notify BeforePost;
    Notify AfterPost;
    Notify AfterInsert;
    Notify AfterEdit;
    Notify AfterDelete;
    Notify AfterOpen;
    Notify AfterScroll;
    Notify OnNewRecord;
    Notify OnCalcFields;
    ErrorNotify OnPostError;
    ErrorNotify OnEditError;
    ErrorNotify OnDeleteError;

    // Engine-side plumbing used by fields, data sources and subclasses.
    class Impl;
    Impl& impl() const { return *m_impl; }

protected:
    std::unique_ptr<Impl> m_impl;

private:
    QString m_databaseName;
    bool m_autoCalcFields = true;
    std::vector<std::unique_ptr<TField>> m_fields;
};

// Visits every row from the first to the last, then puts the dataset back on the row it stood on. A dataset
// holds only a stretch of its rows at a time, so the rows are walked rather than read from those in hand.
// Moving finishes the row being edited, as any move does. A closed or empty dataset has nothing to visit.
void ForEachRecord(TDataSet& dataSet, const std::function<void()>& visit);
