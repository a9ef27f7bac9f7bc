// Where the form stands and how large it is, as the window system places it: which moves are the user's
// Move command, and the outer size the program set surviving the frame the window system adds.
#include "../../fixtures/WindowSystemMoves.h"
#include "fixtures/MessageBoxRecorder.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

namespace {

enum class Input { None, Key, Click, Wheel };
enum class Mover { WindowSystem, Program, ProgramThenWindowSystem };

} // namespace

Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(Mover)

class FormPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void moveIsTheUsersOnlyAfterInput_data();
    void moveIsTheUsersOnlyAfterInput();
    void refusedMoveGoesBack();
    void showingAgainForgetsEarlierInput();
    void sizeSetBeforeTheFrameIsKnown_data();
    void sizeSetBeforeTheFrameIsKnown();

private:
    void showForm();
    void give(Input input);
    // Moves the form as the window system does (a placement, or the user's drag) and waits until the
    // form has been told.
    void moveByWindowSystem(const QPoint& by);

    std::unique_ptr<InstalledMessageBoxRecorder> m_boxes;
    std::unique_ptr<TForm> m_form;
    QLineEdit* m_edit = nullptr;
    QList<TSystemCommand> m_commands;
    bool m_allow = true;
};

void FormPlacementTest::init() {
    m_boxes = std::make_unique<InstalledMessageBoxRecorder>();
    m_form = std::make_unique<TForm>();
    m_form->SetClientSize(300, 200);
    m_edit = new QLineEdit(m_form->Client());
    m_edit->setGeometry(10, 10, 150, 22);
    m_commands.clear();
    m_allow = true;
    m_form->OnSystemCommand = [this](TForm&, TSystemCommand command, bool& allow) {
        m_commands << command;
        allow = m_allow;
    };
}

void FormPlacementTest::cleanup() {
    m_form.reset();
    m_boxes.reset();
}

void FormPlacementTest::showForm() {
    m_form->move(100, 80);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void FormPlacementTest::give(Input input) {
    switch (input) {
    case Input::None:
        break;
    case Input::Key:
        QTest::keyClick(m_edit, Qt::Key_A);
        break;
    case Input::Click:
        QTest::mouseClick(m_edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        break;
    case Input::Wheel: {
        const QPointF at(5, 5);
        QWheelEvent wheel(at, m_edit->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_edit, &wheel);
        break;
    }
    }
}

void FormPlacementTest::moveByWindowSystem(const QPoint& by) {
    WindowSystemMoves moves(m_form.get());
    m_form->windowHandle()->setFramePosition(m_form->frameGeometry().topLeft() + by);
    QTRY_COMPARE(moves.Count(), 1);
}

void FormPlacementTest::moveIsTheUsersOnlyAfterInput_data() {
    QTest::addColumn<Input>("input");
    QTest::addColumn<Mover>("mover");
    QTest::addColumn<bool>("command");
    QTest::newRow("placed by the window system before any input")
        << Input::None << Mover::WindowSystem << false;
    QTest::newRow("moved after a key") << Input::Key << Mover::WindowSystem << true;
    QTest::newRow("moved after a mouse click") << Input::Click << Mover::WindowSystem << true;
    QTest::newRow("moved after a wheel turn") << Input::Wheel << Mover::WindowSystem << true;
    QTest::newRow("moved by the program after a key") << Input::Key << Mover::Program << false;
    QTest::newRow("the window system's answer to the program's move")
        << Input::Key << Mover::ProgramThenWindowSystem << false;
}

void FormPlacementTest::moveIsTheUsersOnlyAfterInput() {
    QFETCH(Input, input);
    QFETCH(Mover, mover);
    QFETCH(bool, command);
    showForm();
    give(input);
    QVERIFY(m_commands.isEmpty());
    const QPoint before = m_form->pos();
    switch (mover) {
    case Mover::WindowSystem:
        moveByWindowSystem(QPoint(50, 40));
        break;
    case Mover::Program:
        m_form->move(before + QPoint(50, 40));
        break;
    case Mover::ProgramThenWindowSystem:
        m_form->move(before + QPoint(50, 40));
        moveByWindowSystem(QPoint(3, 2));
        break;
    }
    QCOMPARE(m_commands, command ? QList<TSystemCommand>{TSystemCommand::Move} : QList<TSystemCommand>{});
    QVERIFY(m_form->pos() != before); // allowed or no command: the move stands
    QVERIFY(m_boxes->Boxes().isEmpty());
}

void FormPlacementTest::refusedMoveGoesBack() {
    showForm();
    m_allow = false;
    const QPoint before = m_form->pos();
    give(Input::Key);
    moveByWindowSystem(QPoint(50, 40));
    QCOMPARE(m_commands, QList<TSystemCommand>{TSystemCommand::Move});
    QTRY_COMPARE(m_form->pos(), before);
    // Putting it back was the program's move: the next move by the window system needs new input.
    moveByWindowSystem(QPoint(20, 10));
    QCOMPARE(m_commands.size(), 1);
}

void FormPlacementTest::showingAgainForgetsEarlierInput() {
    showForm();
    give(Input::Key);
    m_form->hide();
    showForm();
    moveByWindowSystem(QPoint(50, 40));
    QVERIFY(m_commands.isEmpty());
    give(Input::Key);
    moveByWindowSystem(QPoint(10, 10));
    QCOMPARE(m_commands, QList<TSystemCommand>{TSystemCommand::Move});
}

void FormPlacementTest::sizeSetBeforeTheFrameIsKnown_data() {
    QTest::addColumn<bool>("outer"); // SetWidth and SetHeight, else SetClientSize
    QTest::newRow("outer size: the frame comes off the inside") << true;
    QTest::newRow("client size: the frame comes on top") << false;
}

void FormPlacementTest::sizeSetBeforeTheFrameIsKnown() {
    QFETCH(bool, outer);
    // Before the form is shown the window system has not told its frame: outside and inside are one.
    if (outer) {
        m_form->SetWidth(640);
        m_form->SetHeight(480);
    } else {
        m_form->SetClientSize(640, 480);
    }
    QCOMPARE(m_form->frameGeometry().size(), m_form->size());
    showForm();
    const QSize frame = m_form->frameGeometry().size() - m_form->size();
    QVERIFY2(frame.width() > 0 && frame.height() > 0, "the window system gives the form a frame");
    if (outer) {
        QCOMPARE(QSize(m_form->Width(), m_form->Height()), QSize(640, 480));
        QCOMPARE(m_form->frameGeometry().size(), QSize(640, 480));
    } else {
        QCOMPARE(QSize(m_form->ClientWidth(), m_form->ClientHeight()), QSize(640, 480));
        QCOMPARE(QSize(m_form->Width(), m_form->Height()), QSize(640, 480) + frame);
    }
    // The client area fills the inside.
    QCOMPARE(m_form->Client()->size(), m_form->size());
    // Sizes the program sets once the frame is known are outer sizes straight away.
    m_form->SetWidth(500);
    QCOMPARE(m_form->frameGeometry().width(), 500);
}

QTEST_MAIN(FormPlacementTest)
#include "FormPlacementTest.moc"
