#include "platform/ui/FieldDataLink.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/sys/FormatSettings.h"
#include "platform/ui/MessageBox.h"

TFieldDataLink::TFieldDataLink() = default;

TFieldDataLink::~TFieldDataLink() = default;

void TFieldDataLink::SetFieldName(const QString& name) {
    if (m_fieldName != name) {
        m_fieldName = name;
        updateField();
    }
}

void TFieldDataLink::updateField() {
    TField* field = nullptr;
    if (Active() && !m_fieldName.isEmpty()) {
        field = DataSet()->FindField(m_fieldName);
    }
    if (field != m_field) {
        // The new field is stored before the handler runs, so Field() already gives it there.
        m_field = field;
        m_modified = false;
        if (OnActiveChange) {
            OnActiveChange();
        }
    }
    // Runs even when the field is the same one, since its value may differ after a refresh.
    dataChanged();
}

void TFieldDataLink::dataChanged() {
    m_modified = false;
    if (OnDataChange) {
        OnDataChange();
    }
}

bool TFieldDataLink::CanModify() const {
    return m_field != nullptr && !m_field->ReadOnly() && !m_field->Calculated() &&
           m_field->DataType() != TFieldType::AutoInc && DataSource() != nullptr &&
           (DataSource()->DataSet() == nullptr || DataSource()->DataSet()->CanModify());
}

bool TFieldDataLink::EditForChange() {
    if (!CanModify()) {
        return false;
    }
    const bool editing = Editing() || Edit();
    if (editing) {
        // Set only once the dataset is editing; a refused edit leaves nothing pending.
        m_modified = true;
    }
    return editing;
}

void TFieldDataLink::Reset() {
    dataChanged();
}

void TFieldDataLink::UpdateRecord() {
    if (m_modified && m_field != nullptr && OnUpdateData) {
        OnUpdateData();
        // Cleared after the writer returns: if it throws, the change stays pending.
        m_modified = false;
    }
}

bool TFieldDataLink::IsValidChar(const TField& field, QChar c) {
    if (c.unicode() < 32) {
        return true; // control characters are the control's business, not the field's
    }
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool sign = c == QLatin1Char('+') || c == QLatin1Char('-');
    switch (field.DataType()) {
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return digit || sign;
    case TFieldType::Currency:
        return digit || sign || c == QLatin1Char('E') || c == QLatin1Char('e') ||
               c == FormatSettings().DecimalSeparator;
    case TFieldType::String:
    case TFieldType::Date:
        return true;
    }
    return true;
}

void TFieldDataLink::ActiveChanged() {
    updateField();
}

void TFieldDataLink::DataSetChanged() {
    // The rows as a whole changed (open, refresh, post, cancel, insert, delete): the field may have gone.
    updateField();
}

void TFieldDataLink::DataSetScrolled(int /*distance*/) {
    dataChanged();
}

void TFieldDataLink::RecordChanged(TField* field) {
    if (field == nullptr || field == m_field) {
        dataChanged();
    }
}

void TFieldDataLink::EditingChanged() {
    const bool editing = Editing();
    if (editing != m_editing) {
        // Stored before the call, so a nested notification with the same state does not fire the
        // handler again.
        m_editing = editing;
        if (OnEditingChange) {
            OnEditingChange();
        }
    }
}

void TFieldDataLink::UpdateData() {
    UpdateRecord();
}

TPasteOutcome TypePasted(const QString& pasted, int room, const TField* field,
                         const std::function<void(QChar&)>& keyPress,
                         const std::function<void(QChar)>& take) {
    const int beepsBefore = BeepCount();
    TPasteOutcome outcome = TPasteOutcome::Whole;
    int taken = 0;
    for (const QChar c : pasted) {
        // Line breaks, tabs and other control characters are keys, never text of a field.
        if (!c.isPrint()) {
            // Tested before the room: with room 3, "123" and a line break is Refused, while "1234"
            // is Cut after "123".
            outcome = TPasteOutcome::Refused;
            break;
        }
        if (taken >= room) {
            outcome = TPasteOutcome::Cut;
            break;
        }
        QChar k = c;
        if (keyPress) {
            keyPress(k);
        }
        // Checks the character as the handler left it. Earlier characters have already gone to
        // `take`, so the caller must discard them on Refused.
        if (!k.isPrint() || (field != nullptr && !TFieldDataLink::IsValidChar(*field, k))) {
            outcome = TPasteOutcome::Refused;
            break;
        }
        take(k);
        ++taken;
    }
    // An unchanged count means the handler has not beeped during this paste.
    if (outcome != TPasteOutcome::Whole && BeepCount() == beepsBefore) {
        Beep();
    }
    return outcome;
}
