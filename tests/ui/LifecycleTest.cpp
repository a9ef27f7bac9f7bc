// The window from show to close on real database files: tables opened on the call's taxpayer, commits,
// the split written at close, the host window hidden and restored.
#include "WindowFixture.h"
#include "data/CallContext.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"

#include <QSqlQuery>
#include <QtTest>

class LifecycleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetScreenSizeOverride(QSize(1024, 768)); }
    // CallContext is global and outlives the fixture, so the code is set again for every test.
    void init() {
        m_fixture = std::make_unique<WindowFixture>();
        m_host = &m_fixture->ShowHost(QRect(40, 30, 300, 200));
        CallContext.DeclarantCode = 1;
    }
    void cleanup() { m_fixture.reset(); }

    void showOpensTheTaxpayersTables();
    void closeWritesTheSplitAndRestoresTheHost_data();
    void closeWritesTheSplitAndRestoresTheHost();
    void closeBoxCommitsTheChangedLineFirst();
    void unknownTaxpayerChangesNobody();
    void tablesThatCannotOpenStillLetTheWindowClose();
    void commitOnTaxpayerWithoutRowsStoresNothing();
    void emptyNewLineIsDropped();
    void windowIsHeldAtTheHostsPosition();

private:
    TFrm_Hoofd& showFor(int id) { return m_fixture->Show(id); }
    double finalTotal(const char* table, int id) {
        return m_fixture->Env()
            .ReadValue(
                QStringLiteral("SELECT PGA_ALIMENTATIE FROM %1 WHERE ID = ?").arg(QLatin1String(table)), {id})
            .toDouble();
    }
    QStringList finalTotalsSnapshot() {
        return m_fixture->Env().RowsOfTables({QStringLiteral("B_Totalen"), QStringLiteral("P_Totalen")});
    }

    std::unique_ptr<WindowFixture> m_fixture;
    QWidget* m_host = nullptr; // owned by the fixture
};

void LifecycleTest::showOpensTheTaxpayersTables() {
    TFrm_Hoofd& w = showFor(1);
    // init() had the host on screen, so it is the showing of the window that has hidden it.
    QVERIFY(!m_host->isVisible());
    QCOMPARE(w.PageControl1->currentIndex(), 0);
    QCOMPARE(w.DBGrid_Alimentatie->DefaultRowHeight(), 20);
    // Rows stay tall enough for the scaled font.
    QTRY_VERIFY(w.DBGrid_Alimentatie->rowHeight(0) > QFontMetrics(w.DBGrid_Alimentatie->font()).height());
    QCOMPARE(DataModule1->Tbl_Pga_Alimentatie->RecordCount(), 5);
    QCOMPARE(DataModule1->Tbl_Pga_AlimentatieAlg->FieldByName(QStringLiteral("AANDEELPARTNER")).AsCurrency(),
             Currency::FromWhole(25));
    // The total is 14290,75; it is shown in whole units, rounded, with a dot for the thousands.
    QCOMPARE(DataModule1->Tbl_Totalen->FieldByName(QStringLiteral("CALC_TOTAAL")).DisplayText(),
             QStringLiteral("14.291"));
    // The grid has the focus and the payments table stands on its last line.
    QCOMPARE(w.ActiveControl(), w.DBGrid_Alimentatie);
    // Either answer counts as standing on the last of the five lines.
    QVERIFY(DataModule1->Tbl_Pga_Alimentatie->Eof() || DataModule1->Tbl_Pga_Alimentatie->RecNo() == 5);
    QVERIFY(m_fixture->Env().MessageBoxes().Boxes().isEmpty());
}

void LifecycleTest::closeWritesTheSplitAndRestoresTheHost_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("F12") << QStringLiteral("F12");
    QTest::newRow("menu item Afsluiten") << QStringLiteral("menu");
    QTest::newRow("close box") << QStringLiteral("close box");
}

void LifecycleTest::closeWritesTheSplitAndRestoresTheHost() {
    QFETCH(QString, how);
    // Sets both shares to 0 first, so the figures found at the end can only have been written by
    // the close.
    m_fixture->Env().Exec(QStringLiteral("UPDATE B_Totalen SET PGA_ALIMENTATIE = 0 WHERE ID = 1"));
    m_fixture->Env().Exec(QStringLiteral("UPDATE P_Totalen SET PGA_ALIMENTATIE = 0 WHERE ID = 1"));
    TFrm_Hoofd& w = showFor(1);
    if (how == QLatin1String("F12")) {
        QTest::keyClick(w.ActiveControl(), Qt::Key_F12);
    } else if (how == QLatin1String("menu")) {
        w.Afsluiten1->trigger();
    } else {
        w.close(); // as the window system's close box does
    }
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(m_host->isVisible());
    // 14290,75 at 25 %: 10718,06 and 3572,69, each rounded up to a whole amount.
    QCOMPARE(finalTotal("B_Totalen", 1), 10719.0);
    QCOMPARE(finalTotal("P_Totalen", 1), 3573.0);
    // The close also has to close these tables, while the general table is expected to remain
    // open.
    QVERIFY(!DataModule1->Tbl_Pga_Alimentatie->Active());
    QVERIFY(!DataModule1->Tbl_Belastingplichtige->Active());
    QVERIFY2(DataModule1->Tbl_Pga_AlimentatieAlg->Active(), "the general table stays open");
    QVERIFY(m_fixture->Env().MessageBoxes().Boxes().isEmpty());
}

void LifecycleTest::closeBoxCommitsTheChangedLineFirst() {
    TFrm_Hoofd& w = showFor(1);
    // Changes the line through the table itself, without the grid's editor, and leaves it in Edit,
    // so that posting it is up to the close.
    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
    lines.First();
    lines.Edit();
    lines.FieldByName(QStringLiteral("BEDRAG")).SetAsCurrency(Currency::FromWhole(4600)); // 1000 more
    w.DBGrid_Alimentatie->setFocus();
    w.close();
    QTRY_VERIFY(!w.isVisible());
    // Posted, totals recomputed, and only then the split: 15290,75 at 25 %.
    QCOMPARE(
        m_fixture->Env().ReadValue(QStringLiteral("SELECT ALIMEN_CAT1 FROM Tot_Pga WHERE ID = 1")).toDouble(),
        8200.0);
    // 75 % of 15290,75 is 11468,06 and 25 % is 3822,69, both rounded up. A split made before the
    // line was posted would still give 10719 and 3573.
    QCOMPARE(finalTotal("B_Totalen", 1), 11469.0);
    QCOMPARE(finalTotal("P_Totalen", 1), 3823.0);
}

void LifecycleTest::unknownTaxpayerChangesNobody() {
    const QStringList before = finalTotalsSnapshot();
    const QVariant linesBefore =
        m_fixture->Env().ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie"));
    TFrm_Hoofd& w = showFor(99);
    QCOMPARE(m_fixture->Env().MessageBoxes().Texts(), QStringList{QStringLiteral("Kan record niet vinden")});
    QCOMPARE(m_fixture->Env().MessageBoxes().Boxes().first().Kind, TMsgKind::Error);
    // No other taxpayer's rows to see or change.
    QVERIFY(!DataModule1->Tbl_Pga_Alimentatie->Active());
    QVERIFY(!DataModule1->Tbl_Pga_AlimentatieAlg->Active());
    QTest::keyClick(w.ActiveControl() ? w.ActiveControl() : static_cast<QWidget*>(&w), Qt::Key_Insert);
    QTest::keyClick(w.ActiveControl() ? w.ActiveControl() : static_cast<QWidget*>(&w), Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(m_host->isVisible());
    QCOMPARE(finalTotalsSnapshot(), before);
    QCOMPARE(m_fixture->Env().ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie")), linesBefore);
    QCOMPARE(m_fixture->Env().MessageBoxes().Boxes().size(), 1);
}

void LifecycleTest::tablesThatCannotOpenStillLetTheWindowClose() {
    m_fixture->Env().RemoveDatabase();
    TFrm_Hoofd& w = showFor(1);
    QCOMPARE(m_fixture->Env().MessageBoxes().Boxes().size(), 1);
    QVERIFY2(m_fixture->Env().MessageBoxes().Boxes().first().Text.startsWith(
                 QStringLiteral("Fout bij openen tabellen \n\r")),
             qPrintable(m_fixture->Env().MessageBoxes().Boxes().first().Text));
    w.Afsluiten1->trigger();
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(m_host->isVisible());
    QVERIFY(!m_fixture->Env().DatabaseExists());
}

void LifecycleTest::commitOnTaxpayerWithoutRowsStoresNothing() {
    TFrm_Hoofd& w = showFor(3);
    // Moves to the page of the general table, so that the close has to deal with a focused field
    // that has no stored record behind it.
    w.PageControl1->SelectPage(1);
    QTRY_COMPARE(w.ActiveControl(), static_cast<QWidget*>(w.DBEdit4));
    w.close();
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(m_fixture->Env()
                 .ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_AlimentatieAlg WHERE ID = 3"))
                 .toInt(),
             0);
    QCOMPARE(m_fixture->Env()
                 .ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 3"))
                 .toInt(),
             0);
    // The final totals are created for the taxpayer all the same.
    QCOMPARE(
        m_fixture->Env().ReadValue(QStringLiteral("SELECT COUNT(*) FROM B_Totalen WHERE ID = 3")).toInt(), 1);
}

void LifecycleTest::emptyNewLineIsDropped() {
    TFrm_Hoofd& w = showFor(2);
    // Starts a new line and types nothing. The close must drop it without a stored row, so the
    // count stays at the 2 lines that taxpayer 2 has.
    w.Nieuw1->trigger();
    QCOMPARE(DataModule1->Tbl_Pga_Alimentatie->State(), TDataSetState::Insert);
    QTest::keyClick(w.ActiveControl(), Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(m_fixture->Env()
                 .ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 2"))
                 .toInt(),
             2);
}

void LifecycleTest::windowIsHeldAtTheHostsPosition() {
    TFrm_Hoofd& w = showFor(1);
    // 40, 30 is the corner of the host's rectangle in init(). After the move the window has to
    // return there by itself, which may take a few events, hence the waiting compare.
    QTRY_COMPARE(QPoint(w.Left(), w.Top()), QPoint(40, 30));
    w.move(200, 150);
    QTRY_COMPARE(QPoint(w.Left(), w.Top()), QPoint(40, 30));
}

QTEST_MAIN(LifecycleTest)
#include "LifecycleTest.moc"
