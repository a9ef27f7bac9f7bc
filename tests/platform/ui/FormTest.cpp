#include "platform/ui/Form.h"

#include "fixtures/MessageBoxRecorder.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWhatsThis>

namespace {

// An edit field that notes the keys it handles.
class RecordingEdit : public QLineEdit {
public:
    RecordingEdit(QWidget* parent, QStringList& log) : QLineEdit(parent), m_log(log) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        m_log << QStringLiteral("%1:%2").arg(objectName()).arg(event->key());
        QLineEdit::keyPressEvent(event);
    }

private:
    QStringList& m_log;
};

} // namespace

class FormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keyPreviewComesFirst();
    void keyPreviewCanConsume();
    void propagatedKeyIsPreviewedOnce();
    void tabIsADialogKeyUnlessTheControlTakesIt();
    void failingKeyHandlerLeavesTheModalWindowWorking();
    void focusMovesAreQueuedAndWrap_data();
    void focusMovesAreQueuedAndWrap();
    void focusStaysWithTheOnlyTabStop();
    void closeHidesAndEndsTheModalLoop();
    void closeActionAndFailingHandlerKeepTheForm();
    void systemCloseRunsTheHookFirst();
    void moveHookHoldsThePosition();
    void keyboardMenuAccessIsASystemCommand();
    void contextHelpIsASystemCommand();
    void menuBarGivenBackIsAsNew();

private:
    void buildEdits();

    std::unique_ptr<TForm> m_form;
    std::unique_ptr<InstalledMessageBoxRecorder> m_boxes;
    QStringList m_log;
    QList<RecordingEdit*> m_edits;
};

void FormTest::init() {
    m_boxes = std::make_unique<InstalledMessageBoxRecorder>();
    m_form = std::make_unique<TForm>();
    m_form->SetClientSize(300, 200);
    m_log.clear();
    m_edits.clear();
}

void FormTest::cleanup() {
    m_form.reset();
    m_boxes.reset();
}

void FormTest::buildEdits() {
    // e1, e2 (disabled), e3, e4 (hidden), a label (no tab stop), e5 in the tab order e1..e5.
    for (int i = 1; i <= 5; ++i) {
        auto* edit = new RecordingEdit(m_form->Client(), m_log);
        edit->setObjectName(QStringLiteral("e%1").arg(i));
        edit->setGeometry(10, i * 30, 100, 22);
        m_edits << edit;
    }
    auto* label = new QLabel(QStringLiteral("label"), m_form->Client());
    label->setGeometry(150, 10, 100, 22);
    m_edits[1]->setEnabled(false);
    m_edits[3]->hide();
    for (int i = 0; i + 1 < m_edits.size(); ++i) {
        QWidget::setTabOrder(m_edits[i], m_edits[i + 1]);
    }
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_edits[0]->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_edits[0]);
}

void FormTest::keyPreviewComesFirst() {
    buildEdits();
    m_form->SetKeyPreview(true);
    m_form->OnKeyDown = [this](TForm&, int& key, Qt::KeyboardModifiers modifiers) {
        m_log << QStringLiteral("form:%1:%2").arg(key).arg(int(modifiers));
    };
    QTest::keyClick(m_edits[0], Qt::Key_A, Qt::ShiftModifier);
    // QTest presses Shift itself first; what matters is the order for each key.
    m_log.removeIf([](const QString& entry) { return entry.contains(QString::number(Qt::Key_Shift)); });
    QCOMPARE(m_log, QStringList({QStringLiteral("form:%1:%2").arg(Qt::Key_A).arg(int(Qt::ShiftModifier)),
                                 QStringLiteral("e1:%1").arg(Qt::Key_A)}));
    QCOMPARE(m_edits[0]->text().size(), 1);

    m_log.clear();
    m_form->SetKeyPreview(false);
    QTest::keyClick(m_edits[0], Qt::Key_B);
    QCOMPARE(m_log, QStringList({QStringLiteral("e1:%1").arg(Qt::Key_B)}));
}

void FormTest::keyPreviewCanConsume() {
    buildEdits();
    m_form->SetKeyPreview(true);
    m_form->OnKeyDown = [](TForm&, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_X) {
            key = 0;
        }
    };
    QTest::keyClicks(m_edits[0], QStringLiteral("axb"));
    QCOMPARE(m_edits[0]->text(), QStringLiteral("ab"));
}

void FormTest::propagatedKeyIsPreviewedOnce() {
    buildEdits();
    m_form->SetKeyPreview(true);
    int previews = 0;
    m_form->OnKeyDown = [&](TForm&, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F5) {
            ++previews;
        }
    };
    // An edit field ignores F5, which then travels to the client area and the form.
    QTest::keyClick(m_edits[0], Qt::Key_F5);
    QTest::keyClick(m_edits[0], Qt::Key_F5);
    QCOMPARE(previews, 2);
}

void FormTest::tabIsADialogKeyUnlessTheControlTakesIt() {
    buildEdits();
    auto* model = new QStandardItemModel(2, 2, m_form.get());
    auto* view = new QTableView(m_form->Client());
    view->setModel(model);
    view->setTabKeyNavigation(true);
    view->setGeometry(150, 40, 140, 100);
    view->show();
    m_form->SetKeyPreview(true);
    QStringList previewed;
    m_form->OnKeyDown = [&](TForm&, int& key, Qt::KeyboardModifiers) {
        previewed << QApplication::focusWidget()->metaObject()->className();
        Q_UNUSED(key);
    };
    QTest::keyClick(m_edits[0], Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), m_edits[2]); // Tab still moves the focus
    view->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QTest::keyClick(view, Qt::Key_Tab);
    QCOMPARE(previewed, QStringList({QStringLiteral("QTableView")}));
}

void FormTest::failingKeyHandlerLeavesTheModalWindowWorking() {
    auto* edit = new QLineEdit(m_form->Client());
    edit->setGeometry(10, 10, 100, 22);
    m_form->SetKeyPreview(true);
    QStringList handled;
    QList<QObject*> errorSenders;
    const TErrorHandlerToken token = InstallErrorHandler([&](QObject* sender, const std::exception& e) {
        handled << ErrorMessage(e);
        errorSenders << sender;
    });
    int keys = 0;
    m_form->OnKeyDown = [&](TForm&, int& key, Qt::KeyboardModifiers) {
        if (++keys == 1) {
            throw EConvertError(QStringLiteral("first key fails"));
        }
        Q_UNUSED(key);
    };
    QString textAfterKeys;
    QTimer::singleShot(0, m_form.get(), [&] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A); // fails in the handler: the edit never sees it
        QTest::keyClick(edit, Qt::Key_B);
        QTest::keyClick(edit, Qt::Key_C);
        textAfterKeys = edit->text();
        m_form->Close();
    });
    m_form->ShowModal();
    RemoveErrorHandler(token);
    QCOMPARE(keys, 3);
    QCOMPARE(handled, QStringList({QStringLiteral("first key fails")}));
    QCOMPARE(errorSenders, QList<QObject*>({m_form.get()}));
    QCOMPARE(textAfterKeys, QStringLiteral("bc"));
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_boxes->Boxes().isEmpty());
}

void FormTest::focusMovesAreQueuedAndWrap_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("expected");
    // e2 is disabled and e4 hidden: neither qualifies.
    QTest::newRow("forward skips the disabled") << 0 << true << 2;
    QTest::newRow("forward skips the hidden") << 2 << true << 4;
    QTest::newRow("forward wraps") << 4 << true << 0;
    QTest::newRow("backward wraps") << 0 << false << 4;
    QTest::newRow("backward skips") << 4 << false << 2;
}

void FormTest::focusMovesAreQueuedAndWrap() {
    QFETCH(int, start);
    QFETCH(bool, forward);
    QFETCH(int, expected);
    buildEdits();
    m_edits[start]->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_edits[start]);
    m_form->SelectNext(forward);
    QCOMPARE(QApplication::focusWidget(), m_edits[start]); // not yet: it is queued
    QTRY_COMPARE(QApplication::focusWidget(), m_edits[expected]);
    QCOMPARE(m_form->ActiveControl(), m_edits[expected]);
}

void FormTest::focusStaysWithTheOnlyTabStop() {
    buildEdits();
    for (int i = 1; i < m_edits.size(); ++i) {
        m_edits[i]->setFocusPolicy(Qt::ClickFocus);
    }
    m_form->SelectNext(true);
    m_form->SelectNext(false);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), m_edits[0]);
}

void FormTest::closeHidesAndEndsTheModalLoop() {
    QStringList log;
    m_form->OnClose = [&](TForm& form, TCloseAction& action) {
        log << QStringLiteral("close:%1").arg(int(action));
        QVERIFY(form.isVisible());
    };
    QTimer::singleShot(0, m_form.get(), [this] { m_form->Close(); });
    m_form->ShowModal();
    QCOMPARE(log, QStringList({QStringLiteral("close:%1").arg(int(TCloseAction::Hide))}));
    QVERIFY(!m_form->isVisible());
    // Escape is no way out of a form.
    QTimer::singleShot(0, m_form.get(), [this, &log] {
        QTest::keyClick(m_form.get(), Qt::Key_Escape);
        log << (m_form->isVisible() ? "visible after Escape" : "hidden after Escape");
        m_form->Close();
    });
    m_form->ShowModal();
    QCOMPARE(log.last(), QStringLiteral("close:%1").arg(int(TCloseAction::Hide)));
    QVERIFY(log.contains("visible after Escape"));
}

void FormTest::closeActionAndFailingHandlerKeepTheForm() {
    QStringList errors;
    const TErrorHandlerToken token =
        InstallErrorHandler([&](QObject*, const std::exception& e) { errors << ErrorMessage(e); });
    int attempts = 0;
    m_form->OnClose = [&](TForm&, TCloseAction& action) {
        ++attempts;
        if (attempts == 1) {
            action = TCloseAction::None;
        } else if (attempts == 2) {
            throw EDatabaseError(QStringLiteral("post refused"));
        }
    };
    QStringList visibility;
    QTimer::singleShot(0, m_form.get(), [&] {
        m_form->Close();
        visibility << (m_form->isVisible() ? "open" : "closed");
        m_form->Close();
        visibility << (m_form->isVisible() ? "open" : "closed");
        m_form->Close();
    });
    m_form->ShowModal();
    RemoveErrorHandler(token);
    QCOMPARE(visibility, QStringList({"open", "open"}));
    QCOMPARE(errors, QStringList({"post refused"}));
    QCOMPARE(attempts, 3);
    QVERIFY(!m_form->isVisible());
}

void FormTest::systemCloseRunsTheHookFirst() {
    QStringList log;
    bool allow = false;
    m_form->OnSystemCommand = [&](TForm&, TSystemCommand command, bool& allowed) {
        log << QStringLiteral("command:%1").arg(int(command));
        allowed = allow;
    };
    m_form->OnClose = [&](TForm&, TCloseAction&) { log << "close"; };
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    const QString closeCommand = QStringLiteral("command:%1").arg(int(TSystemCommand::Close));

    // The close box arrives as a close that the form's code did not start.
    m_form->close();
    QCOMPARE(log, QStringList({closeCommand}));
    QVERIFY(m_form->isVisible());

    log.clear();
    QTest::keyClick(m_form.get(), Qt::Key_F4, Qt::AltModifier);
    QCOMPARE(log, QStringList({closeCommand}));
    QVERIFY(m_form->isVisible());

    log.clear();
    allow = true;
    QTest::keyClick(m_form.get(), Qt::Key_F4, Qt::AltModifier);
    QCOMPARE(log, QStringList({closeCommand, "close"}));
    QVERIFY(!m_form->isVisible());

    // The form's own Close() is no system command.
    log.clear();
    m_form->show();
    m_form->Close();
    QCOMPARE(log, QStringList({"close"}));
}

void FormTest::moveHookHoldsThePosition() {
    const QPoint held(40, 30);
    int moves = 0;
    m_form->OnMove = [&](TForm& form) {
        ++moves;
        if (form.pos() != held) {
            form.SetLeft(held.x());
            form.SetTop(held.y());
        }
    };
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->move(300, 200);
    QTRY_COMPARE(m_form->pos(), held);
    QVERIFY(moves >= 1);
    QCOMPARE(m_form->Left(), held.x());
    QCOMPARE(m_form->Top(), held.y());
}

void FormTest::keyboardMenuAccessIsASystemCommand() {
    auto* bar = new QMenuBar;
    QMenu* menu = bar->addMenu(QStringLiteral("Aangifte"));
    menu->addAction(QStringLiteral("Nieuw"));
    m_form->SetMenuBar(bar);
    QCOMPARE(m_form->ClientHeight(), 200); // the menu bar comes on top of the client area
    QVERIFY(m_form->Client()->y() >= bar->height());
    auto* edit = new QLineEdit(m_form->Client());
    QList<TSystemCommand> commands;
    bool allow = false;
    m_form->OnSystemCommand = [&](TForm&, TSystemCommand command, bool& allowed) {
        commands << command;
        allowed = allow;
    };
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);

    QTest::keyClick(edit, Qt::Key_F10);
    QTest::keyPress(edit, Qt::Key_Alt);
    QTest::keyRelease(edit, Qt::Key_Alt);
    QCOMPARE(commands, QList<TSystemCommand>({TSystemCommand::KeyMenu, TSystemCommand::KeyMenu}));
    QCOMPARE(bar->activeAction(), nullptr);

    // Alt as part of a combination is no menu access.
    QTest::keyPress(edit, Qt::Key_Alt);
    QTest::keyClick(edit, Qt::Key_X, Qt::AltModifier);
    QTest::keyRelease(edit, Qt::Key_Alt);
    QCOMPARE(commands.size(), 2);

    allow = true;
    QTest::keyClick(edit, Qt::Key_F10);
    QCOMPARE(commands.size(), 3);
    QCOMPARE(bar->activeAction(), menu->menuAction());
    menu->close();
}

void FormTest::contextHelpIsASystemCommand() {
    QList<TSystemCommand> commands;
    bool allow = false;
    m_form->OnSystemCommand = [&](TForm&, TSystemCommand command, bool& allowed) {
        commands << command;
        allowed = allow;
    };
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QWhatsThis::enterWhatsThisMode();
    QVERIFY(!QWhatsThis::inWhatsThisMode());
    allow = true;
    QVERIFY(m_form->SystemCommand(TSystemCommand::ContextHelp));
    QVERIFY(QWhatsThis::inWhatsThisMode());
    QWhatsThis::leaveWhatsThisMode();
    QCOMPARE(commands, QList<TSystemCommand>({TSystemCommand::ContextHelp, TSystemCommand::ContextHelp}));
}

// A form that goes gives its menu bar back for the next form's MakeMenuBar, emptied and with none of what
// the form or the user gave it: the next bar is told from a new one by nothing but being the same object.
void FormTest::menuBarGivenBackIsAsNew() {
    const QMenuBar fresh;
    QProxyStyle style;
    QMenuBar* bar = TForm::MakeMenuBar();
    const QPointer<QMenuBar> first(bar);
    QCOMPARE(bar->actions().size(), 0);
    QMenu* menu = bar->addMenu(QStringLiteral("Menu"));
    menu->addAction(QStringLiteral("Item"));
    QPointer<QAction> help(bar->addAction(QStringLiteral("Help")));
    bar->setObjectName(QStringLiteral("bar"));
    bar->setAccessibleName(QStringLiteral("the bar"));
    bar->setAccessibleDescription(QStringLiteral("menus"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(31);
    bar->setFont(font);
    QPalette palette;
    palette.setColor(QPalette::Button, Qt::red);
    bar->setPalette(palette);
    bar->setStyle(&style);
    bar->setEnabled(false);
    m_form->SetMenuBar(bar);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    bar->setEnabled(true);
    bar->setActiveAction(menu->menuAction());
    const QPointer<QMenu> menuGone(menu);

    m_form.reset();

    QVERIFY(first);
    QVERIFY(!menuGone);
    QVERIFY(!help);
    QMenuBar* next = TForm::MakeMenuBar();
    QCOMPARE(next, first.data());
    QCOMPARE(next->parent(), nullptr);
    QVERIFY(next->isHidden());
    QCOMPARE(next->actions().size(), 0);
    QCOMPARE(next->activeAction(), nullptr);
    QCOMPARE(next->style(), fresh.style());
    QVERIFY(!next->testAttribute(Qt::WA_SetStyle));
    QCOMPARE(next->font(), fresh.font());
    QVERIFY(!next->testAttribute(Qt::WA_SetFont));
    QCOMPARE(next->palette(), fresh.palette());
    QVERIFY(!next->testAttribute(Qt::WA_SetPalette));
    QCOMPARE(next->objectName(), QString());
    QCOMPARE(next->accessibleName(), QString());
    QCOMPARE(next->accessibleDescription(), QString());
    QVERIFY(next->isEnabled());
    // It opens its menus when clicked, not when the pointer passes over them.
    {
        TForm form;
        form.SetClientSize(300, 200);
        QMenu* again = next->addMenu(QStringLiteral("Menu"));
        again->addAction(QStringLiteral("Item"));
        form.SetMenuBar(next);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QPoint onMenu = next->actionGeometry(again->menuAction()).center();
        // As the pointer device moves it (the offscreen platform's own moves count as Qt's synthesis, which
        // the bar leaves alone).
        QMouseEvent move(QEvent::MouseMove, QPointF(onMenu), QPointF(next->mapToGlobal(onMenu)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(next, &move);
        QCOMPARE(next->activeAction(), again->menuAction());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QTest::mouseClick(next, Qt::LeftButton, {}, onMenu);
        QTRY_VERIFY(again->isVisible());
        again->hide();
        form.SetMenuBar(nullptr);
    }
    next = TForm::MakeMenuBar();
    // While a bar is out, the next form gets a new one.
    QMenuBar* another = TForm::MakeMenuBar();
    QVERIFY(another != next);
    delete another;
    delete next;
}

QTEST_MAIN(FormTest)
#include "FormTest.moc"
