#include "platform/ui/Form.h"

#include "platform/sys/ApplicationBound.h"
#include "platform/ui/Application.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QTextEdit>
#include <QWhatsThis>

namespace {

// A queued focus move through the tab order.
class SelectNextEvent : public QEvent {
public:
    static QEvent::Type Kind() {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }
    explicit SelectNextEvent(bool forward) : QEvent(Kind()), m_forward(forward) {}
    bool Forward() const { return m_forward; }

private:
    bool m_forward;
};

bool isTabStop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) != 0 && w->focusProxy() == nullptr;
}

// Whether a control keeps Tab for itself instead of leaving it to the form as a dialog key.
bool takesTabItself(const QWidget* focus, const QWidget* form) {
    for (const QWidget* w = focus; w != nullptr && w != form; w = w->parentWidget()) {
        if (w->property("takesTab").toBool()) {
            return true;
        }
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) {
            return view->tabKeyNavigation();
        }
        if (const auto* text = qobject_cast<const QTextEdit*>(w)) {
            return !text->tabChangesFocus();
        }
        if (const auto* text = qobject_cast<const QPlainTextEdit*>(w)) {
            return !text->tabChangesFocus();
        }
    }
    return false;
}

// The menu bar that the last form gave back, kept for the next while the application object lives.
struct SpareMenuBar {
    SpareMenuBar() = default;
    SpareMenuBar(SpareMenuBar&& other) noexcept : bar(other.bar) { other.bar = nullptr; }
    SpareMenuBar& operator=(SpareMenuBar&&) = delete;
    ~SpareMenuBar() { delete bar.data(); }
    QPointer<QMenuBar> bar;
};

SpareMenuBar& spareMenuBar() {
    return ApplicationBound<SpareMenuBar>::Instance().Get([] { return SpareMenuBar(); });
}

// Takes a form's menu bar back to what a new one is: no menus or actions, no parent, and none of the
// style, font, colours, names or state that the form or the user gave it.
void emptyMenuBar(QMenuBar& bar) {
    // Leaving the form takes the bar's focus and keyboard mode; a menu still open is closed as the user
    // closes it, which ends the bar's selection. (Its setActiveAction(nullptr) would leave it in the mode of
    // an open menu, where the pointer passing over a title opens that menu; a menu deleted while open
    // would too.)
    bar.setParent(nullptr);
    const QList<QAction*> actions = bar.actions();
    for (QAction* action : actions) {
        QMenu* menu = action->menu<QMenu*>();
        if (menu != nullptr && menu->isVisible()) {
            menu->hide(); // as the user closes it: the bar ends its selection
        }
    }
    for (QAction* action : actions) {
        bar.removeAction(action);
        QMenu* menu = action->menu<QMenu*>();
        if (menu != nullptr && menu->parent() == &bar) {
            delete menu; // and its action with it
        } else if (action->parent() == &bar) {
            delete action;
        }
    }
    bar.setStyle(nullptr);
    bar.setFont(QFont());
    bar.setPalette(QPalette());
    bar.setObjectName(QString());
    bar.setAccessibleName(QString());
    bar.setAccessibleDescription(QString());
    bar.setEnabled(true);
}

} // namespace

// Notes whether the user's input (keys, mouse buttons, the wheel) has reached the form, its controls or
// its popups since the last Reset.
class TForm::InputWatch : public QObject {
public:
    explicit InputWatch(TForm* form) : QObject(form), m_form(form) { qApp->installEventFilter(this); }

    bool Seen() const { return m_seen; }
    void Reset() { m_seen = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            break;
        default:
            return false;
        }
        if (!m_seen && watched->isWidgetType()) {
            for (const QWidget* w = static_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget()) {
                if (w == m_form) {
                    m_seen = true;
                    break;
                }
            }
        }
        return false;
    }

private:
    TForm* m_form;
    bool m_seen = false;
};

TForm::TForm(QWidget* parent) : QDialog(parent), m_client(new QWidget(this)) {
    m_client->setObjectName(QStringLiteral("client"));
    qApp->installEventFilter(this);
    m_inputWatch = new InputWatch(this);
}

TForm::~TForm() {
    // The menu bar goes back to be used by the next form, unless another one is kept already.
    if (m_menuBar && m_menuBar->parentWidget() == this) {
        QMenuBar* bar = m_menuBar.data();
        m_menuBar = nullptr;
        emptyMenuBar(*bar);
        SpareMenuBar& spare = spareMenuBar();
        if (spare.bar) {
            delete bar;
        } else {
            spare.bar = bar;
        }
    }
}

QMenuBar* TForm::MakeMenuBar() {
    SpareMenuBar& spare = spareMenuBar();
    if (QMenuBar* bar = spare.bar.data()) {
        spare.bar = nullptr;
        return bar;
    }
    return new QMenuBar;
}

void TForm::SetMenuBar(QMenuBar* bar) {
    if (m_menuBar == bar) {
        return;
    }
    const int clientHeight = ClientHeight();
    delete m_menuBar.data();
    m_menuBar = bar;
    if (bar != nullptr) {
        bar->setParent(this);
        bar->setNativeMenuBar(false);
        bar->show();
    }
    // The client area keeps its size; the form grows or shrinks by the menu bar.
    SetClientSize(ClientWidth(), clientHeight);
}

QSize TForm::frameExtra() const {
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    return {frame.width() - inner.width(), frame.height() - inner.height()};
}

int TForm::Left() const {
    return frameGeometry().left();
}

int TForm::Top() const {
    return frameGeometry().top();
}

int TForm::Width() const {
    return width() + frameExtra().width();
}

int TForm::Height() const {
    return height() + frameExtra().height();
}

void TForm::SetLeft(int left) {
    move(left, pos().y());
}

void TForm::SetTop(int top) {
    move(pos().x(), top);
}

void TForm::SetWidth(int width) {
    m_outerWidth = width;
    applyOuterSize(width, Height());
}

void TForm::SetHeight(int height) {
    m_outerHeight = height;
    applyOuterSize(Width(), height);
}

int TForm::ClientWidth() const {
    return m_client->width();
}

int TForm::ClientHeight() const {
    return m_client->height();
}

void TForm::SetClientSize(int width, int height) {
    // The inside is what counts now, whatever frame the window system gives the form.
    m_outerWidth.reset();
    m_outerHeight.reset();
    const int bar = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    const QSize extra = frameExtra();
    applyOuterSize(width + extra.width(), height + bar + extra.height());
}

void TForm::applyOuterSize(int width, int height) {
    const QSize extra = frameExtra();
    m_appliedFrame = extra;
    const QSize inner(std::max(0, width - extra.width()), std::max(0, height - extra.height()));
    if (m_borderStyle == TFormBorderStyle::Single) {
        // The user may not resize the form, the program may.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(inner);
        setFixedSize(size());
    } else {
        resize(inner);
    }
    layoutClient();
}

void TForm::keepOuterSize() {
    if (!m_outerWidth && !m_outerHeight) {
        return;
    }
    const QSize extra = frameExtra();
    if (extra == m_appliedFrame) {
        return;
    }
    applyOuterSize(m_outerWidth.value_or(width() + extra.width()),
                   m_outerHeight.value_or(height() + extra.height()));
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    m_borderStyle = style;
    if (style == TFormBorderStyle::Single) {
        setFixedSize(size());
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TForm::layoutClient() {
    const int bar = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    if (m_menuBar) {
        m_menuBar->setGeometry(0, 0, width(), bar);
    }
    m_client->setGeometry(0, bar, width(), std::max(0, height() - bar));
}

QWidget* TForm::ActiveControl() const {
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->window() == this) {
        return focus == this ? nullptr : focus;
    }
    QWidget* last = focusWidget();
    return last == this ? nullptr : last;
}

void TForm::SelectNext(bool forward) {
    QCoreApplication::postEvent(this, new SelectNextEvent(forward));
}

void TForm::selectNextNow(bool forward) {
    QWidget* active = ActiveControl();
    // The move starts at the tab stop that owns the active control (a grid for its cell editor).
    QWidget* start = active;
    while (start != nullptr && start != this && !isTabStop(start)) {
        start = start->parentWidget();
    }
    if (start == nullptr || start == this) {
        start = active != nullptr ? active : this;
    }
    QWidget* w = start;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == nullptr || w == start) {
            return; // nothing else qualifies: the focus stays
        }
        if (w != this && isAncestorOf(w) && isTabStop(w) && w->isVisible() && w->isEnabled()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void TForm::Created() {
    Guarded(this, [this] {
        if (OnCreate) {
            OnCreate(*this);
        }
    });
}

int TForm::ShowModal() {
    setModal(true);
    return exec();
}

void TForm::Close() {
    m_closingByProgram = true;
    close();
    m_closingByProgram = false;
}

bool TForm::runSystemCommandHook(TSystemCommand command) {
    bool allow = true;
    const bool completed = Guarded(this, [&] {
        if (OnSystemCommand) {
            OnSystemCommand(*this, command, allow);
        }
    });
    return completed && allow;
}

bool TForm::SystemCommand(TSystemCommand command) {
    if (!runSystemCommandHook(command)) {
        return false;
    }
    performSystemCommand(command);
    return true;
}

void TForm::performSystemCommand(TSystemCommand command) {
    switch (command) {
    case TSystemCommand::Close:
        Close();
        break;
    case TSystemCommand::KeyMenu:
        openMenuBar();
        break;
    case TSystemCommand::ContextHelp:
        if (!QWhatsThis::inWhatsThisMode()) {
            m_enteringHelp = true;
            QWhatsThis::enterWhatsThisMode();
            m_enteringHelp = false;
        }
        break;
    case TSystemCommand::Move:
        break; // moves are carried out by the window system
    }
}

void TForm::openMenuBar() {
    if (!m_menuBar) {
        return;
    }
    if (m_menuBar->isVisible() &&
        m_menuBar->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, m_menuBar)) {
        // The bar's keyboard mode selects the first menu without dropping it open, and gives the focus back
        // to the control that had it when the user leaves it (Escape, Alt or F10 again). The bar enters it
        // on Alt pressed and released alone, which the form keeps for itself: the bar is handed those two.
        QObject* bar = m_menuBar.data();
        // (The modifiers given are those before the key; the event adds the Alt key's own.)
        QKeyEvent altPressed(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QKeyEvent altReleased(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        bar->eventFilter(this, &altPressed);
        bar->eventFilter(this, &altReleased);
        return;
    }
    for (QAction* action : m_menuBar->actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            m_menuBar->setFocus(Qt::MenuBarFocusReason);
            m_menuBar->setActiveAction(action);
            return;
        }
    }
}

bool TForm::event(QEvent* event) {
    if (event->type() == SelectNextEvent::Kind()) {
        const bool forward = static_cast<SelectNextEvent*>(event)->Forward();
        Guarded(this, [&] { selectNextNow(forward); });
        return true;
    }
    switch (event->type()) {
    case QEvent::WindowActivate:
        Guarded(this, [this] {
            if (OnActivate) {
                OnActivate(*this);
            }
        });
        break;
    case QEvent::WindowDeactivate:
        Guarded(this, [this] {
            if (OnDeactivate) {
                OnDeactivate(*this);
            }
        });
        break;
    case QEvent::EnterWhatsThisMode:
        if (!m_enteringHelp && !runSystemCommandHook(TSystemCommand::ContextHelp)) {
            QWhatsThis::leaveWhatsThisMode();
        }
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress &&
        type != QEvent::ShortcutOverride) {
        return false;
    }
    QWidget* receiver = qobject_cast<QWidget*>(watched);
    if (receiver == nullptr || receiver->window() != this) {
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // Alt alone is the form's menu access (a system command), not the menu bar's own.
        const auto* key = static_cast<QKeyEvent*>(event);
        return m_menuBar && key->key() == Qt::Key_Alt;
    }
    if (type == QEvent::MouseButtonPress) {
        m_altAlone = false;
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyRelease) {
        if (key->key() == Qt::Key_Alt && m_altAlone && !key->isAutoRepeat()) {
            m_altAlone = false;
            if (m_menuBar) {
                return !SystemCommand(TSystemCommand::KeyMenu);
            }
        }
        return false;
    }
    return previewKey(receiver, key);
}

bool TForm::previewKey(QWidget* receiver, QKeyEvent* event) {
    // A key the receiver ignored travels on to its parents: it was previewed at its first delivery.
    if (event == m_previewedEvent && m_previewedReceiver && receiver->isAncestorOf(m_previewedReceiver) &&
        event->key() == m_previewedKey && event->timestamp() == m_previewedTimestamp) {
        m_previewedReceiver = receiver;
        return false;
    }
    m_previewedEvent = event;
    m_previewedReceiver = receiver;
    m_previewedKey = event->key();
    m_previewedTimestamp = event->timestamp();

    const Qt::KeyboardModifiers modifiers = event->modifiers();
    m_altAlone = event->key() == Qt::Key_Alt && !event->isAutoRepeat();

    int key = event->key();
    const bool tabKey = (key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(modifiers & Qt::ControlModifier);
    if (m_keyPreview && OnKeyDown && !(tabKey && !takesTabItself(receiver, this))) {
        const bool completed = Guarded(this, [&] { OnKeyDown(*this, key, modifiers); });
        if (!completed || key == 0) {
            return true; // consumed, or the key's action failed: the control does not see it
        }
    }
    if (key == Qt::Key_F4 && (modifiers & Qt::AltModifier)) {
        SystemCommand(TSystemCommand::Close);
        return true;
    }
    if (key == Qt::Key_F10 && (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier && m_menuBar) {
        SystemCommand(TSystemCommand::KeyMenu);
        return true;
    }
    return false;
}

void TForm::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!m_closingByProgram && !runSystemCommandHook(TSystemCommand::Close)) {
        return;
    }
    TCloseAction action = TCloseAction::Hide;
    const bool completed = Guarded(this, [&] {
        if (OnClose) {
            OnClose(*this, action);
        }
    });
    if (!completed) {
        return; // a failing close handler cancels the close
    }
    switch (action) {
    case TCloseAction::None:
        return;
    case TCloseAction::Hide:
        event->accept();
        return;
    case TCloseAction::Free:
        event->accept();
        deleteLater();
        return;
    case TCloseAction::Minimize:
        showMinimized();
        return;
    }
}

void TForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    keepOuterSize();
    layoutClient();
    m_lastPosition = pos();
    m_inputWatch->Reset();
    if (!event->spontaneous()) {
        Guarded(this, [this] {
            if (OnShow) {
                OnShow(*this);
            }
        });
    }
}

void TForm::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // The window system tells the frame once it has placed the form, often with this move.
    keepOuterSize();
    if (!event->spontaneous()) {
        m_inputWatch->Reset(); // the program placed the form itself
    } else if (!m_restoringPosition && pos() != m_lastPosition && m_inputWatch->Seen()) {
        if (!runSystemCommandHook(TSystemCommand::Move)) {
            m_restoringPosition = true;
            move(m_lastPosition);
            m_restoringPosition = false;
            return;
        }
    }
    m_lastPosition = pos();
    Guarded(this, [this] {
        if (OnMove) {
            OnMove(*this);
        }
    });
}

void TForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    keepOuterSize();
    layoutClient();
    Guarded(this, [this] {
        if (OnResize) {
            OnResize(*this);
        }
    });
}

void TForm::keyPressEvent(QKeyEvent* event) {
    // A form is no button dialog: Escape does not reject it and Enter presses no default button.
    QWidget::keyPressEvent(event);
}
