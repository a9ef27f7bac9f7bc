#pragma once

#include "platform/db/DataSource.h"

#include <QChar>
#include <QString>
#include <functional>

class TField;

// The link of a control bound to one field of a data source's dataset. It finds the field by name when the
// dataset opens, tells the control when the field's value or the editing state changes, and asks the
// control for its pending text when the dataset wants it (before a post or a scroll).
class TFieldDataLink : public TDataLink {
public:
    TFieldDataLink();
    ~TFieldDataLink() override;

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // The bound field while the dataset is open and has it; nullptr otherwise.
    TField* Field() const { return m_field; }
    // The control's text differs from the field's value.
    bool Modified() const { return m_modified; }
    // Marks the control's text as changed; puts the dataset into edit state first when it is not editing.
    // Returns whether the dataset is editing afterwards.
    bool EditForChange();
    void SetModified() { m_modified = true; }
    // Drops the control's pending change: the control shows the field's value again.
    void Reset();
    // Writes a pending change through OnUpdateData (the control's writer).
    void UpdateRecord();
    bool CanModify() const;

    // Whether a typed character can be part of the field's text (the field's own character check).
    static bool IsValidChar(const TField& field, QChar c);

    // The field's value (or the field itself) changed, or the bound field changed: show it.
    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnActiveChange;
    // Write the control's text into the field now.
    std::function<void()> OnUpdateData;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void updateField();
    void dataChanged();

    QString m_fieldName;
    TField* m_field = nullptr;
    bool m_modified = false;
    bool m_editing = false;
};

// How pasted text fared under the typing rules.
enum class TPasteOutcome {
    Whole,   // every character taken
    Cut,     // taken up to the room there was
    Refused, // a control character, or one the key-press handler or the field refused: nothing is kept
};

// Types pasted text as the keyboard would, one character at a time: a control character refuses the
// paste, `room` characters fit, each goes through `keyPress` (which may replace it or drop it by making it
// unprintable) and the field's own check, and `take` receives what passes. One beep when the paste is cut
// or refused, unless the key-press handler already gave it.
TPasteOutcome TypePasted(const QString& pasted, int room, const TField* field,
                         const std::function<void(QChar&)>& keyPress, const std::function<void(QChar)>& take);
