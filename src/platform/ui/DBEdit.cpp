#include "DBEdit.h"

#include "platform/db/Field.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyChar.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>

namespace {

constexpr char16_t kBackspace = 8;
constexpr char16_t kEscape = 27;
constexpr char16_t kCopy = 3;
constexpr char16_t kPaste = 22;
constexpr char16_t kCut = 24;
constexpr char16_t kUndo = 26;

// Focus that leaves or arrives because another window took or gave back the activation is no exit or
// entry of the field: the field keeps the focus within its window.
bool windowSwitch(const QFocusEvent* event) {
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

} // namespace

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
    m_link.OnDataChange = [this] { showField(); };
    m_link.OnActiveChange = [this] { showField(); };
    m_link.OnEditingChange = [this] { updateReadOnly(); };
    m_link.OnUpdateData = [this] { writeField(); };
    connect(this, &QLineEdit::textEdited, this, [this] { Guarded(this, [this] { textWasEdited(); }); });
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

TDBEdit::~TDBEdit() = default;

void TDBEdit::SetDataSource(TDataSource* source) {
    m_link.SetDataSource(source);
    showField();
}

void TDBEdit::SetDataField(const QString& name) {
    m_link.SetFieldName(name);
    showField();
}

void TDBEdit::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    updateReadOnly();
}

void TDBEdit::updateReadOnly() {
    setReadOnly(m_readOnly || !m_link.CanModify());
}

QColor TDBEdit::Color() const {
    return palette().color(QPalette::Base);
}

void TDBEdit::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

QColor TDBEdit::FontColor() const {
    return palette().color(QPalette::Text);
}

void TDBEdit::SetFontColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void TDBEdit::showField() {
    const TField* field = Field();
    const QString maskText = field != nullptr ? field->EditMask() : QString();
    if (maskText != m_maskText) {
        m_maskText = maskText;
        m_mask = TEditMask(maskText);
    }
    int maxLength = 32767;
    if (!m_mask.IsEmpty()) {
        maxLength = m_mask.Length();
    } else if (field != nullptr && field->DataType() == TFieldType::String && field->Size() > 0) {
        maxLength = field->Size();
    }
    // Both re-set the text in QLineEdit, losing the caret and the selection: only on a change.
    if (maxLength != this->maxLength()) {
        setMaxLength(maxLength);
    }
    const Qt::Alignment alignment = field != nullptr
                                        ? (field->Alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter
                                        : Qt::AlignLeft | Qt::AlignVCenter;
    if (alignment != this->alignment()) {
        setAlignment(alignment);
    }

    QString text;
    if (field != nullptr) {
        text = m_focused && m_link.CanModify() ? field->EditText() : field->DisplayText();
    }
    if (!m_mask.IsEmpty() && field != nullptr) {
        text = m_mask.Format(text);
    }
    // Unchanged text keeps the caret and the selection (entering edit state re-shows the field).
    if (text != this->text()) {
        m_showing = true;
        setText(text);
        m_showing = false;
        if (m_focused && !m_mask.IsEmpty()) {
            setCursorPosition(0);
        }
    }
    updateReadOnly();
}

void TDBEdit::Reset() {
    m_link.Reset();
    selectAll();
}

void TDBEdit::ValidateEdit() {
    if (m_mask.IsEmpty() || m_mask.IsBlank(text())) {
        return;
    }
    int missing = 0;
    if (!m_mask.IsComplete(text(), &missing)) {
        setCursorPosition(missing);
        ::Beep();
        throw EDBEditError(QStringLiteral("Invalid input value: the text does not fit the mask '%1'. "
                                          "Press Escape to abandon the change")
                               .arg(m_maskText));
    }
}

void TDBEdit::writeField() {
    TField* field = Field();
    if (field == nullptr) {
        return;
    }
    ValidateEdit();
    if (m_mask.IsEmpty()) {
        field->SetText(text());
    } else {
        field->SetText(m_mask.IsBlank(text()) ? QString() : m_mask.Text(text()));
    }
}

void TDBEdit::UpdateRecord() {
    m_link.UpdateRecord();
}

void TDBEdit::textWasEdited() {
    if (m_showing) {
        return;
    }
    m_link.SetModified();
    if (OnChange) {
        OnChange(*this);
    }
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
    event->accept();
    Guarded(this, [&] { handleKey(event); });
}

void TDBEdit::handleKey(QKeyEvent* event) {
    int key = event->key();
    if (OnKeyDown) {
        OnKeyDown(*this, key, event->modifiers());
        if (key == 0) {
            return;
        }
    }
    const bool masked = !m_mask.IsEmpty();
    // Keys that change the text without typing a character.
    const bool deleteKey = key == Qt::Key_Delete && !(event->modifiers() & Qt::ShiftModifier);
    const bool shiftInsert = key == Qt::Key_Insert && (event->modifiers() & Qt::ShiftModifier);
    const bool shiftDelete = key == Qt::Key_Delete && (event->modifiers() & Qt::ShiftModifier);
    if (deleteKey || shiftInsert || shiftDelete) {
        if (isReadOnly() || !m_link.EditForChange()) {
            return;
        }
        if (masked) {
            if (shiftInsert) {
                pasteMasked();
            } else {
                if (shiftDelete) {
                    copy();
                }
                deleteMasked(false);
            }
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }

    const QChar typed = TypedChar(*event);
    if (IsMenuChord(*event)) {
        event->ignore(); // the menu's key types nothing
        return;
    }
    if (typed.isNull()) {
        if (masked && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))) {
            return; // the mask keeps its own text; there is nothing to undo to
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar c = typed;
    if (OnKeyPress) {
        OnKeyPress(*this, c);
        if (c.isNull() || c.unicode() == 0) {
            return;
        }
    }
    const TField* field = Field();
    if (c.isPrint() && field != nullptr && !TFieldDataLink::IsValidChar(*field, c)) {
        ::Beep();
        return;
    }
    switch (c.unicode()) {
    case kEscape:
        Reset();
        return;
    case 13:
        event->ignore(); // Enter is the window's
        return;
    case kCopy:
        copy();
        return;
    case kUndo:
        if (!masked && !isReadOnly()) {
            undo();
        }
        return;
    default:
        break;
    }
    const bool changes =
        c.isPrint() || c.unicode() == kBackspace || c.unicode() == kPaste || c.unicode() == kCut;
    if (!changes) {
        return; // other control characters type nothing
    }
    if (isReadOnly() || !m_link.EditForChange()) {
        return;
    }
    if (masked) {
        if (c.unicode() == kBackspace) {
            deleteMasked(true);
        } else if (c.unicode() == kPaste) {
            pasteMasked();
        } else if (c.unicode() == kCut) {
            copy();
            deleteMasked(false);
        } else {
            typeMasked(c);
        }
        return;
    }
    if (c == typed) {
        QLineEdit::keyPressEvent(event);
    } else if (c.isPrint()) {
        insert(QString(c)); // the handler replaced the character
    } else if (c.unicode() == kBackspace) {
        backspace(); // a handler turned the key into Backspace, Ctrl+V or Ctrl+X
    } else if (c.unicode() == kPaste) {
        paste();
    } else {
        cut();
    }
}

bool TDBEdit::typeMasked(QChar c) {
    QString display = text();
    int position = cursorPosition();
    if (hasSelectedText()) {
        position = selectionStart();
        m_mask.Clear(display, selectionStart(), selectionEnd());
    }
    const int caret = m_mask.Type(display, position, c);
    if (caret < 0) {
        return false;
    }
    m_showing = true;
    setText(display);
    m_showing = false;
    setCursorPosition(caret);
    textWasEdited();
    return true;
}

void TDBEdit::deleteMasked(bool backwards) {
    QString display = text();
    int caret = cursorPosition();
    if (hasSelectedText()) {
        caret = selectionStart();
        m_mask.Clear(display, selectionStart(), selectionEnd());
    } else if (backwards) {
        const int p = m_mask.PreviousInput(caret - 1);
        if (p < 0) {
            return;
        }
        m_mask.Clear(display, p, p + 1);
        caret = p;
    } else {
        const int p = m_mask.NextInput(caret);
        if (p < 0) {
            return;
        }
        m_mask.Clear(display, p, p + 1);
    }
    m_showing = true;
    setText(display);
    m_showing = false;
    setCursorPosition(caret);
    textWasEdited();
}

void TDBEdit::pasteMasked() {
    const QString pasted = QApplication::clipboard()->text();
    for (const QChar c : pasted) {
        if (!c.isPrint()) {
            continue;
        }
        typeMasked(c);
    }
}

void TDBEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (windowSwitch(event) && m_focused) {
        return;
    }
    m_focused = true;
    if (m_refocusing) {
        return; // the focus comes back after a failed exit: no new entry
    }
    Guarded(this, [&] {
        showField();
        if (!m_mask.IsEmpty()) {
            setCursorPosition(0);
        }
        const bool byKeyboard = event->reason() == Qt::TabFocusReason ||
                                event->reason() == Qt::BacktabFocusReason ||
                                event->reason() == Qt::ShortcutFocusReason;
        if (m_autoSelect && (byKeyboard || !m_mask.IsEmpty())) {
            selectAll();
        } else if (!m_autoSelect) {
            deselect();
        }
        if (OnEnter) {
            OnEnter(*this);
        }
    });
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
    if (event->reason() == Qt::MenuBarFocusReason) {
        // A visit of the keyboard to the menu bar keeps the selection, as a menu that opens does: the user
        // comes back to the field as they left it.
        QFocusEvent asMenu(event->type(), Qt::PopupFocusReason);
        QLineEdit::focusOutEvent(&asMenu);
    } else {
        QLineEdit::focusOutEvent(event);
    }
    if (windowSwitch(event) || m_refocusing) {
        return;
    }
    Guarded(this, [this] { exitField(); });
}

void TDBEdit::exitField() {
    try {
        UpdateRecord();
    } catch (...) {
        // The focus stays in the field, as if it never left; then the error is reported.
        m_refocusing = true;
        setFocus(Qt::OtherFocusReason);
        m_refocusing = false;
        selectAll();
        throw;
    }
    m_focused = false;
    showField();
    if (OnExit) {
        OnExit(*this);
    }
}

void TDBEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The menu's editing commands bypass the mask and the dataset.
    if (!m_mask.IsEmpty()) {
        event->accept();
        return;
    }
    QLineEdit::contextMenuEvent(event);
}

void TDBEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!m_mask.IsEmpty() || isReadOnly()) {
        event->accept();
        return;
    }
    Guarded(this, [&] {
        if (!event->commitString().isEmpty() && !m_link.EditForChange()) {
            return;
        }
        QLineEdit::inputMethodEvent(event);
    });
}
