#include "platform/ui/DBEdit.h"

#include "DataControl.h"
#include "KeyChar.h"
#include "platform/db/Field.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <utility>

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
    m_link.OnDataChange = [this] { showField(); };
    m_link.OnActiveChange = [this] { showField(); };
    m_link.OnEditingChange = [this] { updateReadOnly(); };
    m_link.OnUpdateData = [this] { writeField(); };
    connect(this, &QLineEdit::textEdited, this, [this] { Guarded(this, [this] { textWasEdited(); }); });
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Dropped text would bypass the key-press handler and the field's check.
    setAcceptDrops(false);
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
    return RoleColor(*this, QPalette::Base);
}

void TDBEdit::SetColor(const QColor& color) {
    SetRoleColor(*this, QPalette::Base, color);
}

QColor TDBEdit::FontColor() const {
    return RoleColor(*this, QPalette::Text);
}

void TDBEdit::SetFontColor(const QColor& color) {
    SetRoleColor(*this, QPalette::Text, color);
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
        showText(text);
        if (m_focused && !m_mask.IsEmpty()) {
            setCursorPosition(0);
        }
    }
    updateReadOnly();
}

// Sets the text the field shows, which is no edit of the user's.
void TDBEdit::showText(const QString& text) {
    m_showing = true;
    setText(text);
    m_showing = false;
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
    // Whether the text stands in a mask, as the key found it.
    const bool masked = !m_mask.IsEmpty();
    if (changeKey(event, key, masked)) {
        return;
    }
    const QChar typed = TypedChar(*event);
    if (IsMenuChord(*event)) {
        event->ignore(); // the menu's key types nothing
        return;
    }
    if (typed.isNull()) {
        untypedKey(event, masked);
        return;
    }
    handleChar(typed, event, masked);
}

// Delete, Shift+Delete and Shift+Insert change the text without typing a character; false for other keys.
bool TDBEdit::changeKey(QKeyEvent* event, int key, bool masked) {
    const bool deleteKey = key == Qt::Key_Delete && !(event->modifiers() & Qt::ShiftModifier);
    const bool shiftInsert = key == Qt::Key_Insert && (event->modifiers() & Qt::ShiftModifier);
    const bool shiftDelete = key == Qt::Key_Delete && (event->modifiers() & Qt::ShiftModifier);
    if (shiftInsert && !masked) {
        pasteTyped(QApplication::clipboard()->text());
        return true;
    }
    if (!deleteKey && !shiftInsert && !shiftDelete) {
        return false;
    }
    if (isReadOnly() || !m_link.EditForChange()) {
        return true;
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
        return true;
    }
    QLineEdit::keyPressEvent(event);
    return true;
}

// A key that types no character (the caret's, the selection's): the line edit's.
void TDBEdit::untypedKey(QKeyEvent* event, bool masked) {
    if (masked && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))) {
        return; // the mask keeps its own text; there is nothing to undo to
    }
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::handleChar(QChar typed, QKeyEvent* event, bool masked) {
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
    if (commandChar(c, event, masked)) {
        return;
    }
    const bool changes = c.isPrint() || c.unicode() == ControlChar::Backspace ||
                         c.unicode() == ControlChar::Paste || c.unicode() == ControlChar::Cut;
    if (!changes) {
        return; // other control characters type nothing
    }
    if (isReadOnly() || !m_link.EditForChange()) {
        return;
    }
    typeChange(c, typed, event, masked);
}

// Escape, Enter, Ctrl+C, Ctrl+Z and (without a mask) Ctrl+V: characters that are commands; false for others.
bool TDBEdit::commandChar(QChar c, QKeyEvent* event, bool masked) {
    switch (c.unicode()) {
    case ControlChar::Escape:
        Reset();
        return true;
    case ControlChar::Enter:
        event->ignore(); // Enter is the window's
        return true;
    case ControlChar::Copy:
        copy();
        return true;
    case ControlChar::Undo:
        if (!masked && !isReadOnly()) {
            undo();
        }
        return true;
    default:
        break;
    }
    if (c.unicode() == ControlChar::Paste && !masked) {
        pasteTyped(QApplication::clipboard()->text());
        return true;
    }
    return false;
}

// A character that changes the text, c as the key-press handler left the typed one, once the row is being
// edited.
void TDBEdit::typeChange(QChar c, QChar typed, QKeyEvent* event, bool masked) {
    if (masked) {
        if (c.unicode() == ControlChar::Backspace) {
            deleteMasked(true);
        } else if (c.unicode() == ControlChar::Paste) {
            pasteMasked();
        } else if (c.unicode() == ControlChar::Cut) {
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
    } else if (c.unicode() == ControlChar::Backspace) {
        backspace(); // a handler turned the key into Backspace or Ctrl+X
    } else {
        cut();
    }
}

void TDBEdit::pasteTyped(const QString& pasted) {
    if (isReadOnly()) {
        return;
    }
    // Checked as a whole before anything changes: each character as typing would take it, at most what the
    // field has room for. The key-press handler sees the field as it is before the paste.
    const int room = maxLength() - int(text().size() - selectedText().size());
    QString typed;
    const TPasteOutcome outcome = TypePasted(
        pasted, room, Field(),
        [this](QChar& k) {
            if (OnKeyPress) {
                OnKeyPress(*this, k);
            }
        },
        [&typed](QChar k) { typed += k; });
    if (outcome != TPasteOutcome::Refused && !typed.isEmpty() && m_link.EditForChange()) {
        insert(typed);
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
    changeMasked(display, caret);
    return true;
}

// A masked text the user changed, with the caret where the change leaves it.
void TDBEdit::changeMasked(const QString& display, int caret) {
    showText(display);
    setCursorPosition(caret);
    textWasEdited();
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
    changeMasked(display, caret);
}

void TDBEdit::pasteMasked() {
    const QString pasted = QApplication::clipboard()->text();
    bool skipped = false;
    for (const QChar c : pasted) {
        if (!c.isPrint() || !typeMasked(c)) {
            skipped = true; // what the mask does not take is left out, audibly
        }
    }
    if (skipped) {
        ::Beep();
    }
}

void TDBEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (IsWindowSwitch(*event) && m_focused) {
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
        // Entered by any way but a click (Tab, a shortcut, the program moving the focus), the text is
        // selected so that typing replaces it; a click places the cursor where the user clicked.
        // Back from the menu bar, the field is as the user left it.
        const bool byClick = event->reason() == Qt::MouseFocusReason;
        const bool backFromMenuBar = std::exchange(m_toMenuBar, false);
        if (backFromMenuBar) {
            // selection and caret kept
        } else if (m_autoSelect && (!byClick || !m_mask.IsEmpty())) {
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
    m_toMenuBar = event->reason() == Qt::MenuBarFocusReason;
    LineEditFocusOut(event, [this](QFocusEvent* passed) { QLineEdit::focusOutEvent(passed); });
    if (IsWindowSwitch(*event) || m_refocusing) {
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
    event->accept();
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The commands that change the text put the row into edit state first, as a typed key does, and its
    // paste is typed, as Ctrl+V is. They are known by their text without the shortcut part, which is
    // translated as the line edit translates it.
    const auto is = [](const QAction* action, const char* text) {
        return action->text().section(QLatin1Char('\t'), 0, 0) ==
               QCoreApplication::translate("QLineEdit", text);
    };
    for (QAction* action : menu->actions()) {
        std::function<void()> command;
        if (is(action, "&Paste")) {
            command = [this] { pasteTyped(QApplication::clipboard()->text()); };
        } else if (is(action, "&Undo")) {
            command = [this] { changeByMenu([this] { undo(); }); };
        } else if (is(action, "&Redo")) {
            command = [this] { changeByMenu([this] { redo(); }); };
        } else if (is(action, "Cu&t")) {
            command = [this] { changeByMenu([this] { cut(); }); };
        } else if (is(action, "Delete")) {
            command = [this] { changeByMenu([this] { del(); }); };
        }
        if (command) {
            // Qt's own handler may sit on the line edit or on its text control: all of them go.
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this, command] { Guarded(this, command); });
        }
    }
    menu->popup(event->globalPos());
}

void TDBEdit::changeByMenu(const std::function<void()>& change) {
    if (isReadOnly() || !m_link.EditForChange()) {
        return;
    }
    change();
}

void TDBEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the selection clipboard where there is one: typed, as Ctrl+V is.
    const QClipboard* clipboard = QApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        event->accept();
        Guarded(this, [&] {
            if (m_mask.IsEmpty()) {
                pasteTyped(clipboard->text(QClipboard::Selection));
            }
        });
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TDBEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!m_mask.IsEmpty() || isReadOnly()) {
        event->accept();
        return;
    }
    Guarded(this, [&] {
        // Text an input method composed is typed; its work in progress is the field's own.
        if (IsCommittedText(*event)) {
            event->accept();
            pasteTyped(event->commitString());
            return;
        }
        if (!event->commitString().isEmpty() && !m_link.EditForChange()) {
            return;
        }
        QLineEdit::inputMethodEvent(event);
    });
}
