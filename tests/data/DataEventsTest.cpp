// The data module's components and the events that hang off its datasets, on real database files.
#include "DataModuleFixture.h"
#include "data/AliasPath.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Query.h"
#include "platform/sys/Exception.h"
#include "support/RegionalSettings.h"

#include <QSqlQuery>
#include <QtTest>

// Each test opens a module of its own on its own environment and drives the datasets directly,
// without controls. Events are observed from three sides: the calls a RecordingView collects, the
// recorded message boxes, and the rows that SQL finds afterwards. Where a view is used it is
// declared before the module, so it still exists when the module is destroyed.
class DataEventsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ApplyRegionalSettings(); }
    void init() { TotalsCurrent = true; }

    void componentsAreBoundToTheAlias();
    void newLineCarriesTheTaxpayersId();
    void generalRowFollowsTheNextTaxpayer();
    void declarantCodeIsStampedOnEveryPost();
    void stateChangesReachPanel0();
    void paymentChangesClearTotalsCurrent();
    void postErrorOfAPaymentLine();
    void postErrorOfTheGeneralRow();
    void editErrorOfTheGeneralRow();
    void shareValidation_data();
    void shareValidation();
};

void DataEventsTest::componentsAreBoundToTheAlias() {
    TestEnvironment env;
    TDataModule1 dm;
    const QList<TDataSet*> dataSets{
        dm.Tbl_Pga_Alimentatie, dm.Tbl_Pga_AlimentatieAlg, dm.Tbl_Totalen, dm.Tbl_Belastingplichtige,
        dm.Tbl_B_EindTotalen,   dm.Tbl_P_EindTotalen,      dm.Qry_Totalen};
    for (TDataSet* d : dataSets) {
        QCOMPARE(d->DatabaseName(), QStringLiteral("VAQ09"));
        QVERIFY(!d->Active());
    }
    QCOMPARE(dm.Tbl_Belastingplichtige->TableName(), QStringLiteral("Belplichtige.db"));
    QCOMPARE(dm.Tbl_B_EindTotalen->TableName(), QStringLiteral("B_Totalen.DB"));
    QCOMPARE(dm.DtSrc_Totalen->DataSet(), dm.Tbl_Totalen);
    QVERIFY(dm.Tbl_Totalen->FieldByName(QStringLiteral("CALC_TOTAAL")).Calculated());
    QCOMPARE(dm.Tbl_Pga_AlimentatieAlg->FieldByName(QStringLiteral("BET_AAN_GEBOORTEDATUM")).EditMask(),
             QStringLiteral("!90/90/0000;1;_"));

    // A server does its own locking: its alias names no folder.
    QCOMPARE(QDir(GetAliasPath(QStringLiteral("VAQ09"))).canonicalPath(),
             env.OnServer() ? QDir().canonicalPath() : QDir(env.Dir()).canonicalPath());
    QCOMPARE(GetAliasPath(QStringLiteral("ONBEKEND")), QString());
}

void DataEventsTest::newLineCarriesTheTaxpayersId() {
    TestEnvironment env;
    RecordingView view;
    TDataModule1 dm;
    dm.SetView(&view);
    OpenForTaxpayer(dm, 3);
    QVERIFY(dm.Tbl_Pga_Alimentatie->IsEmpty());

    // Opening may record calls as well; clearing them leaves those that Append causes.
    view.Calls.clear();
    dm.Tbl_Pga_Alimentatie->Append();
    QVERIFY(view.Calls.contains(QStringLiteral("column 0")));
    // The test never wrote ID: it was filled in while the line was being appended, from the
    // taxpayer the module was opened for.
    QCOMPARE(dm.Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("ID")).AsInteger(), 3);
    dm.Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("CAT")).SetAsString(QStringLiteral("2"));
    // SetText takes the text as a user types it and DisplayText formats it: 12345 becomes 12.345
    // under the regional settings applied in initTestCase.
    dm.Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("BEDRAG")).SetText(QStringLiteral("12345"));
    QCOMPARE(dm.Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("BEDRAG")).DisplayText(),
             QStringLiteral("12.345"));
    dm.Tbl_Pga_Alimentatie->Post();
    dm.Tbl_Pga_Alimentatie->FlushBuffers();

    QCOMPARE(env.ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 3 AND CAT = '2' "
                                          "AND BEDRAG = 12345"))
                 .toInt(),
             1);
}

// The general table stays open across the change of taxpayer, unlike the five closed here, so this
// checks that an open table moves to the new row and does not keep showing the old one.
void DataEventsTest::generalRowFollowsTheNextTaxpayer() {
    TestEnvironment env;
    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    const QString first = dm.Tbl_Pga_AlimentatieAlg->FieldByName(QStringLiteral("BET_AAN_NAAM")).AsString();
    // The window closes all tables but the general one; the next show links it anew.
    for (TTable* t : {dm.Tbl_Pga_Alimentatie, dm.Tbl_Totalen, dm.Tbl_B_EindTotalen, dm.Tbl_P_EindTotalen,
                      dm.Tbl_Belastingplichtige}) {
        t->Close();
    }
    OpenForTaxpayer(dm, 2);
    const QString second = dm.Tbl_Pga_AlimentatieAlg->FieldByName(QStringLiteral("BET_AAN_NAAM")).AsString();
    // Without this, an empty first name would pass the comparison below and prove nothing.
    QVERIFY(!first.isEmpty());
    QVERIFY(first != second);
    QCOMPARE(
        second,
        env.ReadValue(QStringLiteral("SELECT BET_AAN_NAAM FROM Pga_AlimentatieAlg WHERE ID = 2")).toString());
}

// Three ways to get the declarant wrong are tried: 7 written into a new line, the field cleared in
// an existing line, and 2 written into the general row. The posts must overwrite them with the
// code from CallContext, here 1.
void DataEventsTest::declarantCodeIsStampedOnEveryPost() {
    TestEnvironment env;
    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    CallContext.DeclarantCode = 1;

    dm.Tbl_Pga_Alimentatie->Append();
    dm.Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("CAT")).SetAsString(QStringLiteral("4"));
    dm.Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("AANGEVER")).SetAsString(QStringLiteral("7"));
    dm.Tbl_Pga_Alimentatie->Post();
    dm.Tbl_Pga_Alimentatie->First();
    dm.Tbl_Pga_Alimentatie->Edit();
    dm.Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("AANGEVER")).Clear();
    dm.Tbl_Pga_Alimentatie->Post();

    dm.Tbl_Pga_AlimentatieAlg->Edit();
    dm.Tbl_Pga_AlimentatieAlg->FieldByName(QStringLiteral("AANGEVER")).SetAsString(QStringLiteral("2"));
    dm.Tbl_Pga_AlimentatieAlg->Post();

    // NULL is asked for separately, because in SQL a comparison of NULL with '1' is never true and
    // a cleared code would go uncounted.
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 1 AND "
                                          "(AANGEVER IS NULL OR AANGEVER <> '1')"))
                 .toInt(),
             0);
    // Five demo lines plus the appended one; this shows that the count of 0 above is not due to
    // missing lines.
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 1")).toInt(), 6);
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT AANGEVER FROM Pga_AlimentatieAlg WHERE ID = 1")).toString(),
             QStringLiteral("1"));
}

void DataEventsTest::stateChangesReachPanel0() {
    TestEnvironment env;
    RecordingView view;
    TDataModule1 dm;
    dm.SetView(&view);
    OpenForTaxpayer(dm, 1);

    view.Calls.clear();
    dm.Tbl_Pga_Alimentatie->Edit();
    dm.Tbl_Pga_Alimentatie->Cancel();
    dm.Tbl_Pga_Alimentatie->Append();
    dm.Tbl_Pga_Alimentatie->Cancel();
    // The filter drops calls of other kinds, such as the column move on Append, and keeps the
    // state texts in order.
    QCOMPARE(view.Calls.filter(QStringLiteral("Alimentatie: ")),
             (QStringList{QStringLiteral("Alimentatie: Wijzigen"), QStringLiteral("Alimentatie: Bladeren"),
                          QStringLiteral("Alimentatie: Invoegen"), QStringLiteral("Alimentatie: Bladeren")}));

    // The totals' source reports the payments table's state, not its own.
    view.Calls.clear();
    dm.Tbl_Pga_Alimentatie->Edit();
    // Cleared again after Edit, so the one call expected next comes from closing the totals: it
    // says Wijzigen, the payments table's state, although the totals table is then closed.
    view.Calls.clear();
    dm.Tbl_Totalen->Close();
    QCOMPARE(view.Calls, QStringList{QStringLiteral("Alimentatie: Wijzigen")});
    dm.Tbl_Pga_Alimentatie->Cancel();

    view.Calls.clear();
    // Waiting for a search key is shown as Niet Actief, the same text as for a closed table; the
    // last entry comes from Close.
    dm.Tbl_Pga_AlimentatieAlg->SetKey();
    dm.Tbl_Pga_AlimentatieAlg->Cancel();
    dm.Tbl_Pga_AlimentatieAlg->Close();
    QCOMPARE(view.Calls,
             (QStringList{QStringLiteral("Aandeel: Niet Actief"), QStringLiteral("Aandeel: Bladeren"),
                          QStringLiteral("Aandeel: Niet Actief")}));
}

// The flag drops as soon as an edit or insert begins, before anything is stored, and cancelling
// does not restore it. It is set back to true before each step, so that each check sees the effect
// of its own step.
void DataEventsTest::paymentChangesClearTotalsCurrent() {
    TestEnvironment env;
    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    TTable& lines = *dm.Tbl_Pga_Alimentatie;

    TotalsCurrent = true;
    lines.Edit();
    lines.Cancel();
    QVERIFY2(!TotalsCurrent, "an edit that was cancelled still marks the totals");

    TotalsCurrent = true;
    lines.Append();
    QVERIFY(!TotalsCurrent);
    // Leaves insert mode without storing, so that Last and Delete act on an existing line.
    lines.Cancel();

    TotalsCurrent = true;
    lines.Last();
    lines.Delete();
    QVERIFY(!TotalsCurrent);

    // Other tables leave the flag alone.
    TotalsCurrent = true;
    dm.Tbl_Pga_AlimentatieAlg->Edit();
    dm.Tbl_Pga_AlimentatieAlg->Post();
    QVERIFY(TotalsCurrent);
}

void DataEventsTest::postErrorOfAPaymentLine() {
    TestEnvironment env;
    env.RefuseWrites(QStringLiteral("refuse_line"), QStringLiteral("Pga_Alimentatie"),
                     {QStringLiteral("INSERT")}, QStringLiteral("regel geweigerd"));
    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    dm.Tbl_Pga_Alimentatie->Append();
    dm.Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("CAT")).SetAsString(QStringLiteral("1"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.Tbl_Pga_Alimentatie->Post());
    QCOMPARE(dm.Tbl_Pga_Alimentatie->State(), TDataSetState::Insert);
    QCOMPARE(env.MessageBoxes().Boxes().size(), 1);
    QCOMPARE(env.MessageBoxes().Boxes().first().Kind, TMsgKind::Error);
    // The fixed text, why in the module's words and what was not saved, then the engine's text.
    const QString text = env.MessageBoxes().Boxes().first().Text;
    QVERIFY2(text.startsWith(QStringLiteral(
                 "Fout bij opslaan (Alimentatie)/Pga \nDe database meldt een fout; de regel is niet "
                 "opgeslagen.\nTbl_Pga_Alimentatie: Cannot add a row to table 'Pga_Alimentatie': ")) &&
                 text.contains(QStringLiteral("regel geweigerd")),
             qPrintable(text));
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 1")).toInt(), 5);
}

void DataEventsTest::postErrorOfTheGeneralRow() {
    TestEnvironment env;
    env.RefuseWrites(QStringLiteral("refuse_general"), QStringLiteral("Pga_AlimentatieAlg"),
                     {QStringLiteral("UPDATE")}, QStringLiteral("algemeen geweigerd"));
    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    dm.Tbl_Pga_AlimentatieAlg->Edit();
    dm.Tbl_Pga_AlimentatieAlg->FieldByName(QStringLiteral("BET_AAN_LAND")).SetAsString(QStringLiteral("BEL"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.Tbl_Pga_AlimentatieAlg->Post());
    QCOMPARE(dm.Tbl_Pga_AlimentatieAlg->State(), TDataSetState::Edit);
    QCOMPARE(env.MessageBoxes().Boxes().size(), 1);
    const RecordedBox box = env.MessageBoxes().Boxes().first();
    QCOMPARE(box.Kind, TMsgKind::Plain);
    QVERIFY2(box.Text.endsWith(QStringLiteral(" posterror")), qPrintable(box.Text));
    QVERIFY2(
        box.Text.startsWith(QStringLiteral("De database meldt een fout; de regel is niet opgeslagen.\n")),
        qPrintable(box.Text));
    QVERIFY2(box.Text.contains(QStringLiteral("algemeen geweigerd")), qPrintable(box.Text));
}

void DataEventsTest::editErrorOfTheGeneralRow() {
    TestEnvironment env;
    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    // Another user removes the row after this dataset read it.
    env.Exec(QStringLiteral("DELETE FROM Pga_AlimentatieAlg WHERE ID = 1"));
    // The loss shows at Edit and not at Post, so the dataset must look the row up again when
    // editing begins; it then stays in Browse.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.Tbl_Pga_AlimentatieAlg->Edit());
    QCOMPARE(dm.Tbl_Pga_AlimentatieAlg->State(), TDataSetState::Browse);
    QCOMPARE(
        env.MessageBoxes().Texts(),
        QStringList{QStringLiteral("edit fout\nEen andere gebruiker heeft de regel intussen verwijderd; de "
                                   "regel kan nu niet worden gewijzigd.\nTbl_Pga_AlimentatieAlg: Record "
                                   "deleted by another user")});
    QCOMPARE(env.MessageBoxes().Boxes().first().Kind, TMsgKind::Plain);
}

// An empty refusal means the value is accepted. Both bounds are included, so 0 and 100 pass; 100,4
// would round to 100 and -0,4 to 0, yet both are refused. Minus zero equals zero and passes. The
// refusal texts end in a space that is part of the comparison.
void DataEventsTest::shareValidation_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    const QString tooHigh = QStringLiteral("Percentage kan niet groter dan 100 % zijn ");
    const QString tooLow = QStringLiteral("Percentage kan niet kleiner dan 0 % zijn ");
    QTest::newRow("0") << QStringLiteral("0") << QString();
    QTest::newRow("50,5") << QStringLiteral("50,5") << QString();
    QTest::newRow("100") << QStringLiteral("100") << QString();
    QTest::newRow("100,00") << QStringLiteral("100,00") << QString();
    // The exact value counts, not the nearest whole percentage.
    QTest::newRow("100,4") << QStringLiteral("100,4") << tooHigh;
    QTest::newRow("100,5") << QStringLiteral("100,5") << tooHigh;
    QTest::newRow("100,0001") << QStringLiteral("100,0001") << tooHigh;
    QTest::newRow("150") << QStringLiteral("150") << tooHigh;
    QTest::newRow("-1") << QStringLiteral("-1") << tooLow;
    QTest::newRow("-0,4") << QStringLiteral("-0,4") << tooLow;
    QTest::newRow("-0,0001") << QStringLiteral("-0,0001") << tooLow;
    QTest::newRow("-0") << QStringLiteral("-0") << QString();
}

void DataEventsTest::shareValidation() {
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    TestEnvironment env;
    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    TField& share = dm.Tbl_Pga_AlimentatieAlg->FieldByName(QStringLiteral("AANDEELPARTNER"));
    dm.Tbl_Pga_AlimentatieAlg->Edit();
    if (refusal.isEmpty()) {
        share.SetText(typed);
        dm.Tbl_Pga_AlimentatieAlg->Post();
        // QString reads numbers with a decimal point, so 50,5 is turned into 50.5 before it is
        // compared with the stored value.
        QCOMPARE(env.ReadValue(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 1"))
                     .toDouble(),
                 QString(typed).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
        return;
    }
    try {
        share.SetText(typed);
        QFAIL("the share was accepted");
    } catch (const Exception& error) {
        // The generic kind, so the window shows it in the standard error box.
        QVERIFY(IsExactly<Exception>(error));
        QCOMPARE(error.Message(), refusal);
    }
    // The refused text did not get into the field, so the post succeeds and the share is still the
    // 25 of the demo data.
    dm.Tbl_Pga_AlimentatieAlg->Post();
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = 1"))
                 .toDouble(),
             25.0);
}

QTEST_MAIN(DataEventsTest)
#include "DataEventsTest.moc"
