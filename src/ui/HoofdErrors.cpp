// Field highlighting and the window's error handler, which throws away a typed value that cannot be
// stored instead of showing a message.
#include "data/FailureText.h"
#include "platform/db/Field.h"
#include "platform/sys/Exception.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBox.h"
#include "support/KeyFilters.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"

#include <QLineEdit>
#include <typeinfo>

namespace {

constexpr QRgb kRed = 0xFFFF0000;

void paintBackground(QLineEdit* edit, const QColor& colour) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, colour);
    edit->setPalette(p);
}

bool isInputError(const std::exception& error) {
    return IsExactly<EDBEditError>(error) || IsExactly<EConvertError>(error);
}

} // namespace

void TFrm_Hoofd::DBEditEnter(TDBEdit& sender) {
    sender.SetColor(QColor(0x00, 0x80, 0xC0));
    sender.SetFontColor(Qt::white);
}

void TFrm_Hoofd::DBEditExit(TDBEdit& sender) {
    sender.SetColor(Qt::white);
    sender.SetFontColor(Qt::black);
}

void TFrm_Hoofd::DBEdit1Enter(TDBEdit&) {
    PageControl1->setFocus();
}

void TFrm_Hoofd::DBEdit4KeyPress(TDBEdit&, QChar& key) {
    FilterDecimalKey(key);
}

void TFrm_Hoofd::HandleWindowError(QObject*, const std::exception& error) {
    if (RecoverInputError(error)) {
        return;
    }
    // A database failure says in the module's words what happened and what was not saved, before the
    // engine's text.
    if (dynamic_cast<const EDatabaseError*>(&error) != nullptr) {
        ShowMessageBox(TMsgKind::Error, FailureText(error, TUndone::ChangeNotSaved) + QLatin1Char('\n') +
                                            StandardErrorText(error));
        return;
    }
    ShowStandardErrorBox(error);
}

bool TFrm_Hoofd::RecoverInputError(const std::exception& error) {
    QWidget* active = ActiveControl();
    bool result = false;
    if (!active) {
        return false;
    }
    if (isInputError(error)) {
        if (qstrcmp(active->metaObject()->className(), "TDBGridInplaceEdit") == 0) {
            result = RecoverCellEditor();
        }
        if (qobject_cast<TDBEdit*>(active)) {
            result = RecoverDataEdit();
        }
        // Other errors while the grid itself has the focus are reported, and the typed value is kept.
        if (typeid(*active) == typeid(TDBGrid)) {
            result = RecoverGridCell();
        }
    }
    if (IsExactly<Exception>(error)) {
        result = false;
    }
    return result;
}

bool TFrm_Hoofd::RecoverCellEditor() {
    auto* editor = static_cast<QLineEdit*>(ActiveControl());
    editor->clear();
    paintBackground(editor, QColor(kRed));
    return true;
}

bool TFrm_Hoofd::RecoverDataEdit() {
    auto* edit = static_cast<TDBEdit*>(ActiveControl());
    try {
        if (TField* field = edit->Field()) {
            field->Clear();
        }
    } catch (const std::exception&) {
        // A record that is not being edited keeps its value; the field still shows that it was refused.
    }
    edit->clear();
    edit->SetColor(QColor(kRed));
    return true;
}

bool TFrm_Hoofd::RecoverGridCell() {
    try {
        QLineEdit* editor = DBGrid_Alimentatie->InplaceEditor();
        if (!editor) {
            return false;
        }
        editor->clear();
        if (TField* field = DBGrid_Alimentatie->SelectedField()) {
            field->Clear();
        }
        paintBackground(editor, QColor(kRed));
        return true;
    } catch (const std::exception&) {
        // Not dealt with: the standard box reports the original error.
        return false;
    }
}
