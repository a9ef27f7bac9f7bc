// The second and third pages: field highlighting, the share's keys, and typed values the window throws away
// instead of reporting.
#include "WindowFixture.h"
#include "data/CallContext.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBEdit.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"

#include <QApplication>
#include <QTabBar>
#include <QtTest>

class InputRecoveryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixed once for all tests, so the layout does not depend on the screen of the machine.
    void initTestCase() { SetScreenSizeOverride(QSize(1024, 768)); }
    void init();
    void cleanup();

    void focusedFieldIsHighlighted();
    void shareTakesOnlyDecimalCharacters();
    void refusedDateIsThrownAway_data();
    void refusedDateIsThrownAway();
    void shareThatIsNoNumberIsReported();
    void totalsNeverKeepTheFocus();

private:
    // Looked up anew at each call, because init() builds a new fixture for every test.
    TTable& general() { return *DataModule1->Tbl_Pga_AlimentatieAlg; }
    void leave(QWidget* field);

    std::unique_ptr<WindowFixture> m_fixture;
};

// Each test starts on the second page (index 1) with the share field DBEdit4 focused. Focus and
// key tests need an active window, hence the check; the focus itself may arrive through the event
// loop, so it is waited for.
void InputRecoveryTest::init() {
    m_fixture = std::make_unique<WindowFixture>();
    TFrm_Hoofd& w = m_fixture->Show(1);
    QVERIFY(QApplication::activeWindow() == &w);
    w.PageControl1->SelectPage(1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit4));
}

void InputRecoveryTest::cleanup() {
    m_fixture.reset();
}

// Presses Tab and lets queued events run, so that reactions to leaving the field are done before
// the checks. The focus need not move: a refused date keeps it in the field.
void InputRecoveryTest::leave(QWidget* field) {
    QTest::keyClick(field, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

// The highlight follows the focus: blue with white text while a field has it, white with black
// text afterwards. Tab leads from DBEdit4 to DBEditBET_AAN_NAAM.
void InputRecoveryTest::focusedFieldIsHighlighted() {
    TFrm_Hoofd& w = m_fixture->Window();
    QCOMPARE(w.DBEdit4->Color(), QColor(0x00, 0x80, 0xC0));
    QCOMPARE(w.DBEdit4->FontColor(), QColor(Qt::white));
    leave(w.DBEdit4);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEditBET_AAN_NAAM));
    QCOMPARE(w.DBEdit4->Color(), QColor(Qt::white));
    QCOMPARE(w.DBEdit4->FontColor(), QColor(Qt::black));
    QCOMPARE(w.DBEditBET_AAN_NAAM->Color(), QColor(0x00, 0x80, 0xC0));
}

void InputRecoveryTest::shareTakesOnlyDecimalCharacters() {
    TFrm_Hoofd& w = m_fixture->Window();
    // With everything selected, the first accepted key replaces the stored share instead of adding
    // to it.
    w.DBEdit4->selectAll();
    // Letters and "+" stop at the key filter, "." and "%" at the field's own check.
    QTest::keyClicks(w.DBEdit4, QStringLiteral("3a+2.%,5"));
    QCOMPARE(w.DBEdit4->text(), QStringLiteral("32,5"));
    leave(w.DBEdit4);
    // Leaving the field has put the value into the record. The comma is the decimal sign and
    // Currency counts in ten-thousandths, so 32,5 becomes 325000.
    QCOMPARE(general().FieldByName(QStringLiteral("AANDEELPARTNER")).AsCurrency(),
             Currency::FromScaled(325000));
    QVERIFY(m_fixture->Env().MessageBoxes().Boxes().isEmpty());
}

void InputRecoveryTest::refusedDateIsThrownAway_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("beeps");
    // Eight digits fill the mask as 31-02-2009, which is complete but no real date, and no beep
    // follows. "15" leaves positions open, and that does beep.
    QTest::newRow("no such day") << QStringLiteral("31022009") << 0;
    QTest::newRow("only the day") << QStringLiteral("15") << 1;
}

void InputRecoveryTest::refusedDateIsThrownAway() {
    QFETCH(QString, typed);
    QFETCH(int, beeps);
    TFrm_Hoofd& w = m_fixture->Window();
    TDBEdit* birth = w.DBEditBET_AAN_GEBDATUM;
    birth->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(birth));
    // Erase the stored date position by position, then type from the start.
    QTest::keyClick(birth, Qt::Key_End);
    // The mask has ten positions: eight digits and two separators.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(birth, Qt::Key_Backspace);
    }
    QCOMPARE(birth->text(), QStringLiteral("__-__-____"));
    // The cursor has to return to the first position, or the digits would not fill the mask from
    // the day onwards.
    QTest::keyClick(birth, Qt::Key_Home);
    QTest::keyClicks(birth, typed);
    leave(birth);
    QTRY_VERIFY(birth->Color() == QColor(0xFF, 0x00, 0x00));
    // No message: the field is empty and red, the focus stays and the row is still being edited.
    QVERIFY2(m_fixture->Env().MessageBoxes().Boxes().isEmpty(),
             qPrintable(m_fixture->Env().MessageBoxes().Texts().join('|')));
    QCOMPARE(m_fixture->Env().MessageBoxes().BeepCount(), beeps);
    // The field is null, so the refused text has not brought back the date that was stored before.
    QVERIFY(general().FieldByName(QStringLiteral("BET_AAN_GEBOORTEDATUM")).IsNull());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(birth));
    QCOMPARE(general().State(), TDataSetState::Edit);
    // Looks for digits only, so the empty mask with its separators is accepted.
    QVERIFY(!birth->text().contains(QRegularExpression(QStringLiteral("[0-9]"))));
}

// A lone comma passes the key filter but is no number. Unlike a refused date, it is reported in an
// error box.
void InputRecoveryTest::shareThatIsNoNumberIsReported() {
    TFrm_Hoofd& w = m_fixture->Window();
    w.DBEdit4->selectAll();
    QTest::keyClick(w.DBEdit4, Qt::Key_Comma);
    leave(w.DBEdit4);
    QTRY_COMPARE(m_fixture->Env().MessageBoxes().Boxes().size(), 1);
    QCOMPARE(m_fixture->Env().MessageBoxes().Boxes().first().Kind, TMsgKind::Error);
    // The stored share is untouched.
    QCOMPARE(m_fixture->Env()
                 .ReadValue(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 1"))
                 .toDouble(),
             25.0);
}

void InputRecoveryTest::totalsNeverKeepTheFocus() {
    TFrm_Hoofd& w = m_fixture->Window();
    w.PageControl1->SelectPage(2);
    // The page control takes the focus through its tab bar.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.PageControl1->tabBar()));
    QCOMPARE(w.windowTitle(), QStringLiteral("Overzicht Alimentatie"));
    QCOMPARE(w.DBEdit_Cat4->text(), QStringLiteral("0")); // a null total shows 0
    QCOMPARE(w.DBEdit5->text(), QStringLiteral("14.291"));
    // A click would normally give an edit field the focus; here it has to end up on the tab bar
    // again.
    QTest::mouseClick(w.DBEdit2, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.PageControl1->tabBar()));
}

QTEST_MAIN(InputRecoveryTest)
#include "InputRecoveryTest.moc"
