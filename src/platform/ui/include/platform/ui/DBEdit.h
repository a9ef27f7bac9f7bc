#pragma once

#include "platform/ui/EditMask.h"
#include "platform/ui/FieldDataLink.h"

#include <QColor>
#include <QLineEdit>
#include <functional>

class TDataSource;
class TField;

// A data-aware edit field bound to one field of a data source.
// - Shows the field's display text, and its edit text while it has the focus; with an edit mask (the
//   field's EditMask) the text always stands in the mask's positions, "__-__-____" when empty.
// - The first change puts the dataset into edit state; the text is written into the field when the
//   focus leaves (and whenever the dataset asks its controls for pending input, before a post). When
//   writing fails the focus stays in the field and the error goes to the application's error handler.
// - A masked text that is partly filled in raises EDBEditError after a beep; an entirely empty one clears
//   the field.
// - Escape undoes the field's edit; text fields are limited to the field's size.
// Focus changes caused by another window taking the activation are no entry or exit.
class TDBEdit : public QLineEdit {
    Q_OBJECT

public:
    using Notify = std::function<void(TDBEdit& edit)>;
    using KeyPressHandler = std::function<void(TDBEdit& edit, QChar& key)>;
    using KeyHandler = std::function<void(TDBEdit& edit, int& key, Qt::KeyboardModifiers modifiers)>;

    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;

    TDataSource* DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString& name);
    // The bound field while its dataset is open; nullptr otherwise.
    TField* Field() const { return m_link.Field(); }

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // Select the whole text when the focus arrives by the keyboard (on by default).
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }
    QColor Color() const;
    void SetColor(const QColor& color);
    QColor FontColor() const;
    void SetFontColor(const QColor& color);

    // The text differs from the field's value.
    bool Modified() const { return m_link.Modified(); }
    const TEditMask& Mask() const { return m_mask; }
    // Undoes the edit: shows the field's value again, all selected.
    void Reset();
    // Checks the mask and writes a pending text into the field now.
    void UpdateRecord();
    // Raises EDBEditError, after a beep, when the masked text is partly filled in.
    void ValidateEdit();

    Notify OnEnter;
    Notify OnExit;
    Notify OnChange;
    // Every character typed, before the field sees it; set it to 0 to drop it. Backspace, Enter and
    // Escape arrive as characters 8, 13 and 27, Ctrl+C, Ctrl+V and Ctrl+X as 3, 22 and 24.
    KeyPressHandler OnKeyPress;
    // Every key pressed in the field, before the field handles it; set it to 0 to drop it.
    KeyHandler OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void handleKey(QKeyEvent* event);
    bool changeKey(QKeyEvent* event, int key, bool masked);
    void untypedKey(QKeyEvent* event, bool masked);
    void handleChar(QChar typed, QKeyEvent* event, bool masked);
    bool commandChar(QChar c, QKeyEvent* event, bool masked);
    void typeChange(QChar c, QChar typed, QKeyEvent* event, bool masked);
    bool typeMasked(QChar c);
    void deleteMasked(bool backwards);
    void pasteMasked();
    void changeMasked(const QString& display, int caret);
    // Pasted text is typed: refused whole when typing would refuse a character of it, cut to the room
    // left; either way with one beep.
    void pasteTyped(const QString& pasted);
    // A change of the text by a command of the context menu, made once the row is being edited.
    void changeByMenu(const std::function<void()>& change);
    void showField();
    void showText(const QString& text);
    void writeField();
    void updateReadOnly();
    void exitField();
    void textWasEdited();

    TFieldDataLink m_link;
    TEditMask m_mask;
    QString m_maskText; // the mask m_mask was made from
    bool m_readOnly = false;
    bool m_autoSelect = true;
    bool m_focused = false;
    bool m_toMenuBar = false; // the focus went to the menu bar by the keyboard
    bool m_refocusing = false;
    bool m_showing = false;
};
