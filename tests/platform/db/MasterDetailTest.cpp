// Master links through named indexes and the set-key search.
#include "fixtures/DbTestEnv.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"

#include <QTest>

namespace {

// The (ID, CAT, BEDRAG) of every row the detail holds, in its order.
QStringList rowsOf(TDataSet& detail) {
    // Reading the rows moves the cursor: the detail is left past its last row. A check on one
    // particular current row therefore has to come before this call.
    QStringList rows;
    detail.First();
    while (!detail.Eof()) {
        // A null CAT gives an empty middle part, as in "3//40". The amount is read as an integer,
        // so the text is the same for every database.
        rows << QStringLiteral("%1/%2/%3")
                    .arg(detail.FieldByName(QStringLiteral("ID")).AsInteger())
                    .arg(detail.FieldByName(QStringLiteral("CAT")).AsString())
                    .arg(detail.FieldByName(QStringLiteral("BEDRAG")).AsInteger());
        detail.Next();
    }
    return rows;
}

// A link that notes what its source tells it.
class RecordingLink : public TDataLink {
public:
    QStringList Heard;
    void ActiveChanged() override {
        Heard << (Active() ? QStringLiteral("active") : QStringLiteral("inactive"));
    }
    void DataSetChanged() override { Heard << QStringLiteral("changed"); }
    void DataSetScrolled(int) override { Heard << QStringLiteral("scrolled"); }
    void RecordChanged(TField*) override { Heard << QStringLiteral("record"); }
    void EditingChanged() override { Heard << QStringLiteral("editing"); }
    void CheckBrowseMode() override { Heard << QStringLiteral("finish"); }
};

enum class HeldStep { Open, Next, FindTwo, Close };

} // namespace

Q_DECLARE_METATYPE(HeldStep)

class MasterDetailTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void detailHoldsOnlyTheMastersRows();
    void newRowCarriesMasterIdBeforeNewRecordEvent();
    void detailFollowsTheMaster();
    void pendingDetailRowIsPostedWhenMasterMoves();
    void detailRefreshKeepsItsRowOrTakesTheNext_data();
    void detailRefreshKeepsItsRowOrTakesTheNext();
    void refusedDetailPostStopsTheMaster_data();
    void refusedDetailPostStopsTheMaster();
    void setKeySearch_data();
    void setKeySearch();
    void findKeyInDetail();
    void namesOfTablesAndIndexes_data();
    void namesOfTablesAndIndexes();
    void missingIndexRaises();
    void noticesHeldBackUntilEnabled_data();
    void noticesHeldBackUntilEnabled();

private:
    // The field name refers to the master; the detail side is the leading field of its index, here
    // ID of (ID, CAT). Both calls may come before or after the detail is opened.
    void link(TTable& detail) {
        detail.SetMasterSource(m_masterSource.get());
        detail.SetMasterFields(QStringLiteral("ID"));
    }

    // Declared first so that it is destroyed last, after the source and the table that work on it.
    std::unique_ptr<DbTestEnv> m_env;
    std::unique_ptr<TTable> m_master;
    std::unique_ptr<TDataSource> m_masterSource;
};

void MasterDetailTest::init() {
    m_env = std::make_unique<DbTestEnv>();
    m_env->CreateStandardTables();
    m_env->AddTaxpayer(1, QStringLiteral("Een"));
    m_env->AddTaxpayer(2, QStringLiteral("Twee"));
    // Has no lines, which gives the tests an empty detail to work with.
    m_env->AddTaxpayer(3, QStringLiteral("Drie zonder regels"));
    // The lines go in out of order on purpose: a result sorted by ID and CAT can then only come
    // from the index, not from the order of insertion.
    m_env->AddLine(2, QStringLiteral("3"), 30);
    m_env->AddLine(1, QStringLiteral("2"), 20);
    m_env->AddLine(2, QStringLiteral("1"), 10);
    m_env->AddLine(1, QStringLiteral("1"), 11);
    m_env->AddLine(4, QStringLiteral("1"), 99); // a line of nobody in the master
    m_master = DbTestEnv::Taxpayers();
    m_masterSource = std::make_unique<TDataSource>(nullptr, QStringLiteral("DtSrc_Belastingplichtige"));
    m_masterSource->SetDataSet(m_master.get());
    m_master->Open();
}

void MasterDetailTest::cleanup() {
    // The source refers to the master and the master to the database, so they are taken down in
    // the reverse order of init().
    m_masterSource.reset();
    m_master.reset();
    m_env.reset();
}

void MasterDetailTest::detailHoldsOnlyTheMastersRows() {
    // Linked after opening, as the window does at show time.
    auto detail = DbTestEnv::PaymentLines();
    detail->Open();
    // All five lines, the one of the unknown taxpayer 4 included, since nothing restricts the
    // detail yet.
    QCOMPARE(detail->RecordCount(), 5);
    link(*detail);
    QCOMPARE(rowsOf(*detail), (QStringList{"1/1/11", "1/2/20"})); // ordered by the index (ID, CAT)
    // The count follows the link at once, without the detail being closed and opened again.
    QCOMPARE(detail->RecordCount(), 2);

    // Linked before opening.
    auto other = DbTestEnv::PaymentLines();
    link(*other);
    other->Open();
    QCOMPARE(rowsOf(*other), (QStringList{"1/1/11", "1/2/20"}));

    // Unlinking shows every row again.
    other->SetMasterFields(QString());
    QCOMPARE(other->RecordCount(), 5);
}

void MasterDetailTest::newRowCarriesMasterIdBeforeNewRecordEvent() {
    // Moves to the taxpayer without lines, so that the row checked below is the only one in the
    // detail.
    m_master->FindKey({3});
    auto detail = DbTestEnv::PaymentLines();
    link(*detail);
    detail->Open();
    QVERIFY(detail->IsEmpty());

    QVariant idSeen;
    // The handler notes the ID at the moment the event fires. Looking after Append() would not
    // show whether the master's value was there in time for a handler that needs it.
    detail->OnNewRecord = [&idSeen](TDataSet& d) { idSeen = d.FieldByName(QStringLiteral("ID")).Value(); };
    detail->Append();
    QCOMPARE(idSeen, QVariant(3));
    QVERIFY(!detail->Modified()); // the master's value alone is no change
    detail->FieldByName(QStringLiteral("BEDRAG")).SetAsInteger(40);
    detail->Post();
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT ID FROM Pga_Alimentatie WHERE BEDRAG = 40")).toInt(), 3);
    QCOMPARE(rowsOf(*detail), QStringList{"3//40"});

    // Edit on the empty detail of another taxpayer starts such a row as well.
    m_master->FindKey({3});
    // The row is deleted behind the detail's back, so the detail still holds it until Refresh().
    m_env->Exec(QStringLiteral("DELETE FROM Pga_Alimentatie WHERE ID = 3"));
    detail->Refresh();
    QVERIFY(detail->IsEmpty());
    detail->Edit();
    // With no row to change, Edit() turns into an insert, and the new row gets the master's ID
    // just as after Append().
    QCOMPARE(detail->State(), TDataSetState::Insert);
    QCOMPARE(detail->FieldByName(QStringLiteral("ID")).AsInteger(), 3);
}

void MasterDetailTest::detailFollowsTheMaster() {
    auto detail = DbTestEnv::PaymentLines();
    link(*detail);
    detail->Open();
    QCOMPARE(rowsOf(*detail), (QStringList{"1/1/11", "1/2/20"}));
    m_master->Next();
    QCOMPARE(rowsOf(*detail), (QStringList{"2/1/10", "2/3/30"}));
    m_master->Next();
    // Taxpayer 3 has no lines, and the previous taxpayer's must not stay visible.
    QVERIFY(detail->IsEmpty());
    // A jump by key must reload the detail as well, not only a step to the next row.
    QVERIFY(m_master->FindKey({1}));
    QCOMPARE(rowsOf(*detail), (QStringList{"1/1/11", "1/2/20"}));

    // A closed master owns no rows.
    m_master->Close();
    QVERIFY(detail->IsEmpty());
}

void MasterDetailTest::pendingDetailRowIsPostedWhenMasterMoves() {
    auto detail = DbTestEnv::PaymentLines();
    link(*detail);
    detail->Open();
    detail->Append();
    detail->FieldByName(QStringLiteral("CAT")).SetAsString(QStringLiteral("5"));
    detail->FieldByName(QStringLiteral("BEDRAG")).SetAsInteger(55);
    // The master's move first posts the open line, while taxpayer 1 is still current. Posting it
    // after the move would risk giving it the ID of taxpayer 2.
    m_master->Next();
    QCOMPARE(detail->State(), TDataSetState::Browse);
    // The row belongs to the taxpayer it was entered for.
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT ID FROM Pga_Alimentatie WHERE CAT = '5'")).toInt(), 1);
    // The line with category 5 is not among these, since it was stored for taxpayer 1.
    QCOMPARE(rowsOf(*detail), (QStringList{"2/1/10", "2/3/30"}));
}

// A line needs an amount: the database refuses a new or changed line without one.
// A detail's refresh reads what another connection did to its lines and stays on its line, or takes the next
// one where the line is gone from the master's lines; with more lines than one window as well.
void MasterDetailTest::detailRefreshKeepsItsRowOrTakesTheNext_data() {
    QTest::addColumn<int>("extraLines"); // of taxpayer 3 after the three lines of the test
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("current");
    for (const int extra : {0, 60}) {
        const QByteArray lines = extra == 0 ? "few lines" : "many lines";
        QTest::addRow("%s, nothing changed", lines.constData()) << extra << QString() << "3/2/20";
        QTest::addRow("%s, its amount changed", lines.constData())
            << extra << "UPDATE Pga_Alimentatie SET BEDRAG = 21 WHERE ID = 3 AND CAT = '2'"
            << "3/2/21";
        // The new line sorts before the current one and shifts its position by one. Staying on
        // 3/2/20 means that the row is found again by its identity, not by its number.
        QTest::addRow("%s, a line added before it", lines.constData())
            << extra << "INSERT INTO Pga_Alimentatie (ID, CAT, BEDRAG) VALUES (3, '1', 5)"
            << "3/2/20";
        QTest::addRow("%s, it was deleted", lines.constData())
            << extra << "DELETE FROM Pga_Alimentatie WHERE ID = 3 AND CAT = '2'"
            << "3/3/30";
        // The row still exists, but no longer among this master's lines. Following it would show a
        // line of taxpayer 1, so the next line is taken, as after a deletion.
        QTest::addRow("%s, it moved to another taxpayer", lines.constData())
            << extra << "UPDATE Pga_Alimentatie SET ID = 1 WHERE ID = 3 AND CAT = '2'"
            << "3/3/30";
    }
}

void MasterDetailTest::detailRefreshKeepsItsRowOrTakesTheNext() {
    QFETCH(int, extraLines);
    QFETCH(QString, change);
    QFETCH(QString, current);
    // Taxpayer 3 has no lines after init(), so these three, 3/1/10, 3/2/20 and 3/3/30, are the
    // first.
    for (const int category : {1, 2, 3}) {
        m_env->AddLine(3, QString::number(category), category * 10);
    }
    for (int i = 0; i < extraLines; ++i) {
        // Category 4 sorts behind the three lines above, so the extra lines make the detail longer
        // without changing what follows the current line.
        m_env->AddLine(3, QStringLiteral("4"), 40 + i);
    }
    QVERIFY(m_master->FindKey({3}));
    auto detail = DbTestEnv::PaymentLines();
    link(*detail);
    detail->Open();
    // The test for the end keeps the loop from running on if the line is missing; the check below
    // then fails.
    while (!detail->Eof() && detail->FieldByName(QStringLiteral("CAT")).AsString() != QLatin1String("2")) {
        detail->Next();
    }
    QCOMPARE(detail->FieldByName(QStringLiteral("BEDRAG")).AsInteger(), 20);
    if (!change.isEmpty()) {
        m_env->Exec(change);
    }
    detail->Refresh();
    QCOMPARE(QStringLiteral("%1/%2/%3")
                 .arg(detail->FieldByName(QStringLiteral("ID")).AsInteger())
                 .arg(detail->FieldByName(QStringLiteral("CAT")).AsString())
                 .arg(detail->FieldByName(QStringLiteral("BEDRAG")).AsInteger()),
             current);
    // Shows that the refresh took in the whole changed set and not just the current row. After the
    // deletion with 60 extra lines, both counts are 62.
    QCOMPARE(detail->RecordCount(), m_env
                                        ->Scalar(QStringLiteral("SELECT count(*) FROM Pga_Alimentatie "
                                                                "WHERE ID = 3"))
                                        .toInt());
}

// The master starts on taxpayer 2 in each case. The last two columns describe the second attempt,
// once the line has an amount.
void MasterDetailTest::refusedDetailPostStopsTheMaster_data() {
    QTest::addColumn<QString>("operation"); // what the master does while the detail edits a line
    QTest::addColumn<bool>("newLine");      // the detail edits a new line, or changes one of the master's
    QTest::addColumn<int>("masterAfter");   // the master's row once the line could be posted; 0: closed
    QTest::addColumn<QStringList>("detailAfter");

    const QStringList ofOne{"1/1/11", "1/2/20"};
    const QStringList ofThree;
    for (const bool newLine : {true, false}) {
        const char* kind = newLine ? "new line" : "changed line";
        QTest::addRow("Next, %s", kind) << "Next" << newLine << 3 << ofThree;
        QTest::addRow("Prior, %s", kind) << "Prior" << newLine << 1 << ofOne;
        QTest::addRow("Last, %s", kind) << "Last" << newLine << 3 << ofThree;
        QTest::addRow("FindKey, %s", kind) << "FindKey" << newLine << 1 << ofOne;
        QTest::addRow("Close, %s", kind) << "Close" << newLine << 0 << QStringList();
        // With taxpayer 2 deleted, the master stands on the next one, 3, who has no lines.
        QTest::addRow("Delete, %s", kind) << "Delete" << newLine << 3 << ofThree;
    }
    // In this case and the next the master stays on taxpayer 2, so the new line shows up in the
    // detail. The expected list holds three lines, which fits only an added one; a changed line
    // would leave two.
    QTest::addRow("Refresh, new line") << "Refresh" << true << 2 << QStringList{"2/1/10", "2/3/30", "2/5/55"};
    QTest::addRow("Post of its own edit, new line")
        << "Post" << true << 2 << QStringList{"2/1/10", "2/3/30", "2/5/55"};
}

// Runs the same master step twice. The first time the database refuses the detail's line, and
// neither table may have moved or lost anything. Then the line gets its amount, and the step must
// succeed with the line stored for taxpayer 2.
void MasterDetailTest::refusedDetailPostStopsTheMaster() {
    QFETCH(QString, operation);
    QFETCH(bool, newLine);
    QFETCH(int, masterAfter);
    QFETCH(QStringList, detailAfter);
    // The database itself refuses a line without an amount, so the error arises while the detail
    // is being posted and not earlier in the field.
    m_env->RefuseWrites(QStringLiteral("amount_required"), QStringLiteral("Pga_Alimentatie"),
                        {QStringLiteral("INSERT"), QStringLiteral("UPDATE")},
                        QStringLiteral("NEW.BEDRAG IS NULL"), QStringLiteral("BEDRAG is verplicht"));
    QVERIFY(m_master->FindKey({2}));
    auto detail = DbTestEnv::PaymentLines();
    link(*detail);
    detail->Open();
    // Posting needs an edit of the master's own, and it has to be open before the detail starts
    // its line.
    if (operation == QLatin1String("Post")) {
        m_master->Edit();
        m_master->FieldByName(QStringLiteral("P_NAAM")).SetAsString(QStringLiteral("Partner"));
    }
    // Edit in the "Post" case and Browse in the others; the refused step must leave it as it was.
    const TDataSetState masterState = m_master->State();
    if (newLine) {
        detail->Append();
    } else {
        detail->Last();
        detail->Edit();
    }
    detail->FieldByName(QStringLiteral("CAT")).SetAsString(QStringLiteral("5"));
    detail->FieldByName(QStringLiteral("OMSCHRIJVING")).SetAsString(QStringLiteral("Mijn regel"));
    // A new line has no amount yet, but the changed line still has its 30, and only an explicit
    // null makes the database refuse it.
    detail->FieldByName(QStringLiteral("BEDRAG")).Clear();
    const TDataSetState detailState = detail->State();

    // Kept as a function because the identical step is needed twice, first refused and then
    // accepted.
    auto masterDoes = [&] {
        if (operation == QLatin1String("Next")) {
            m_master->Next();
        } else if (operation == QLatin1String("Prior")) {
            m_master->Prior();
        } else if (operation == QLatin1String("Last")) {
            m_master->Last();
        } else if (operation == QLatin1String("FindKey")) {
            m_master->FindKey({1});
        } else if (operation == QLatin1String("Close")) {
            m_master->Close();
        } else if (operation == QLatin1String("Delete")) {
            m_master->Delete();
        } else if (operation == QLatin1String("Refresh")) {
            m_master->Refresh();
        } else if (operation == QLatin1String("Post")) {
            m_master->Post();
        } else {
            QFAIL("unknown operation");
        }
    };

    // Refused: the post's error, and nothing has moved.
    try {
        masterDoes();
        QFAIL("the master went on although the detail's line could not be posted");
    } catch (const EDatabaseError& error) {
        QVERIFY2(error.Message().contains(QLatin1String("BEDRAG is verplicht")), qPrintable(error.Message()));
    }
    QVERIFY(m_master->Active());
    QCOMPARE(m_master->State(), masterState);
    QCOMPARE(m_master->FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    // Still three taxpayers: in the "Delete" case the detail is posted before the master's row is
    // removed, so the refusal came in time.
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT count(*) FROM Belplichtige")).toInt(), 3);
    QCOMPARE(detail->State(), detailState);
    QCOMPARE(detail->FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    QCOMPARE(detail->FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), QStringLiteral("Mijn regel"));
    // The lines added in init() have no description, so a count above zero would mean that the
    // refused line was stored after all.
    QCOMPARE(
        m_env->Scalar(QStringLiteral("SELECT count(*) FROM Pga_Alimentatie WHERE OMSCHRIJVING IS NOT NULL"))
            .toInt(),
        0);

    // The line stays the user's to finish; then the same step goes through, the line posted first.
    detail->FieldByName(QStringLiteral("BEDRAG")).SetAsInteger(55);
    masterDoes();
    QCOMPARE(detail->State(), TDataSetState::Browse);
    // Read from the database, because the detail no longer shows the line once the master has
    // moved. It holds for "Delete" too: removing the taxpayer leaves the line stored.
    QCOMPARE(m_env
                 ->Scalar(QStringLiteral("SELECT ID || '/' || CAT || '/' || BEDRAG FROM Pga_Alimentatie "
                                         "WHERE OMSCHRIJVING = 'Mijn regel'"))
                 .toString(),
             QStringLiteral("2/5/") + DbTestEnv::MoneyText(QStringLiteral("55.0")));
    if (masterAfter == 0) {
        QVERIFY(!m_master->Active());
        QVERIFY(detail->IsEmpty());
        return;
    }
    QCOMPARE(m_master->State(), TDataSetState::Browse);
    QCOMPARE(m_master->FieldByName(QStringLiteral("ID")).AsInteger(), masterAfter);
    QCOMPARE(rowsOf(*detail), detailAfter);
}

void MasterDetailTest::setKeySearch_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("found");
    QTest::newRow("first") << 1 << true;
    QTest::newRow("middle") << 2 << true;
    QTest::newRow("last") << 3 << true;
    QTest::newRow("missing") << 4 << false;
    QTest::newRow("negative") << -1 << false;
}

void MasterDetailTest::setKeySearch() {
    QFETCH(int, key);
    QFETCH(bool, found);
    m_master->Next(); // start on taxpayer 2
    // In this state, values set on fields make up the key to look for and do not change the
    // current row.
    m_master->SetKey();
    QCOMPARE(m_master->State(), TDataSetState::SetKey);
    m_master->FieldByName(QStringLiteral("ID")).SetAsInteger(key);
    QCOMPARE(m_master->GotoKey(), found);
    // The search state ends whether or not the key was found.
    QCOMPARE(m_master->State(), TDataSetState::Browse);
    // A failed search leaves the table where it was: key 4 is missing, so taxpayer 2 is still
    // current.
    QCOMPARE(m_master->FieldByName(QStringLiteral("ID")).AsInteger(), found ? key : 2);

    // The same search in a single call. After a hit the table already stands on the key; after a
    // miss it must again stay on taxpayer 2.
    QCOMPARE(m_master->FindKey({key}), found);
    QCOMPARE(m_master->FieldByName(QStringLiteral("ID")).AsInteger(), found ? key : 2);
}

void MasterDetailTest::findKeyInDetail() {
    // The search stays within the master's rows: taxpayer 2 has no category 2.
    auto detail = DbTestEnv::PaymentLines();
    link(*detail);
    detail->Open();
    m_master->Next();
    // The values are given in the order of the index fields, first ID and then CAT.
    QVERIFY(detail->FindKey({2, QStringLiteral("3")}));
    QCOMPARE(detail->FieldByName(QStringLiteral("BEDRAG")).AsInteger(), 30);
    QVERIFY(!detail->FindKey({2, QStringLiteral("2")}));
    QVERIFY(!detail->FindKey({1, QStringLiteral("2")}));
    // Neither failed search has moved the detail from the line found first.
    QCOMPARE(detail->FieldByName(QStringLiteral("BEDRAG")).AsInteger(), 30);
    QCOMPARE(detail->IndexFieldNames(), (QStringList{"ID", "CAT"}));
}

void MasterDetailTest::namesOfTablesAndIndexes_data() {
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<QString>("indexName");
    QTest::newRow("plain") << "Tot_Pga"
                           << "Index_Totalen";
    QTest::newRow("extension") << "Tot_Pga.db"
                               << "Index_Totalen";
    // The table name matches without its extension, and both names match whatever their case.
    QTest::newRow("extension upper case") << "TOT_PGA.DB"
                                          << "index_totalen";
}

void MasterDetailTest::namesOfTablesAndIndexes() {
    QFETCH(QString, tableName);
    QFETCH(QString, indexName);
    // Two taxpayers' totals, so that finding a single row below shows the link at work.
    m_env->Exec(QStringLiteral("INSERT INTO Tot_Pga (ID, ALIMENTATIE) VALUES (1, 31), (2, 40)"));
    auto totals = DbTestEnv::Totals();
    totals->SetTableName(tableName);
    totals->SetIndexName(indexName);
    link(*totals);
    totals->Open();
    QCOMPARE(totals->RecordCount(), 1);
    QCOMPARE(totals->FieldByName(QStringLiteral("ALIMENTATIE")).AsInteger(), 31);
    // The table's fields come from the index that was found by name, so this also proves that the
    // index was recognised.
    QCOMPARE(totals->IndexFieldNames(), QStringList{"ID"});
}

void MasterDetailTest::missingIndexRaises() {
    auto detail = DbTestEnv::PaymentLines();
    detail->SetIndexName(QStringLiteral("Index_Bestaat_Niet"));
    // On a closed table the wrong name is accepted, and only Open() looks the index up. The failed
    // opening leaves the table closed and usable with another name.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, detail->Open());
    QVERIFY(!detail->Active());

    // On an open table a bad index is refused and the old one stays.
    detail->SetIndexName(QStringLiteral("Index_Pga_Alimentatie"));
    detail->Open();
    // On an open table the name is checked at once. The exception must leave the old index in use
    // and the rows as they were.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, detail->SetIndexName(QStringLiteral("Index_Bestaat_Niet")));
    QCOMPARE(detail->IndexName(), QStringLiteral("Index_Pga_Alimentatie"));
    QCOMPARE(detail->RecordCount(), 5);
}

void MasterDetailTest::noticesHeldBackUntilEnabled_data() {
    QTest::addColumn<bool>("closedBefore");
    QTest::addColumn<QList<HeldStep>>("steps");
    QTest::addColumn<QStringList>("masterHeard");
    QTest::addColumn<QStringList>("detailHeard");
    QTest::addColumn<QStringList>("detailRows");
    const QStringList ofOne{"1/1/11", "1/2/20"};
    const QStringList ofTwo{"2/1/10", "2/3/30"};
    const QStringList reRead{"finish", "changed"}; // the detail read once
    QTest::newRow("opened and moved") << true << QList<HeldStep>{HeldStep::Open, HeldStep::FindTwo}
                                      << QStringList{"active"} << reRead << ofTwo;
    QTest::newRow("moved three times")
        << false << QList<HeldStep>{HeldStep::Next, HeldStep::Next, HeldStep::FindTwo}
        << QStringList{"changed"} << reRead << ofTwo;
    QTest::newRow("closed") << false << QList<HeldStep>{HeldStep::Close} << QStringList{"inactive"} << reRead
                            << QStringList{};
    QTest::newRow("nothing done") << false << QList<HeldStep>{} << QStringList{"changed"} << reRead << ofOne;
    QTest::newRow("closed and opened again") << false << QList<HeldStep>{HeldStep::Close, HeldStep::Open}
                                             << QStringList{"changed"} << reRead << ofOne;
}

// While the master's controls are disabled its links hear nothing and its detail stays on the rows it
// had; the last EnableControls tells the links once, and the detail reads its master's rows once.
void MasterDetailTest::noticesHeldBackUntilEnabled() {
    QFETCH(bool, closedBefore);
    QFETCH(QList<HeldStep>, steps);
    QFETCH(QStringList, masterHeard);
    QFETCH(QStringList, detailHeard);
    QFETCH(QStringList, detailRows);
    auto detail = DbTestEnv::PaymentLines();
    link(*detail);
    detail->Open();
    if (closedBefore) {
        m_master->Close();
    }
    const QStringList rowsBefore = rowsOf(*detail);
    RecordingLink onMaster;
    onMaster.SetDataSource(m_masterSource.get());
    TDataSource detailSource(nullptr, QStringLiteral("detail"));
    detailSource.SetDataSet(detail.get());
    RecordingLink onDetail;
    onDetail.SetDataSource(&detailSource);
    onMaster.Heard.clear();
    onDetail.Heard.clear();

    m_master->DisableControls();
    m_master->DisableControls();
    for (HeldStep step : steps) {
        switch (step) {
        case HeldStep::Open:
            m_master->Open();
            break;
        case HeldStep::Next:
            m_master->Next();
            break;
        case HeldStep::FindTwo:
            QVERIFY(m_master->FindKey({2}));
            break;
        case HeldStep::Close:
            m_master->Close();
            break;
        }
    }
    m_master->EnableControls();
    QCOMPARE(onMaster.Heard, QStringList());
    QCOMPARE(onDetail.Heard, QStringList());
    QCOMPARE(rowsOf(*detail), rowsBefore);
    onDetail.Heard.clear(); // what walking the rows told

    m_master->EnableControls();
    QCOMPARE(onMaster.Heard, masterHeard);
    QCOMPARE(onDetail.Heard, detailHeard);
    onDetail.Heard.clear();
    QCOMPARE(rowsOf(*detail), detailRows);
    // A move now is heard at once again.
    if (m_master->Active()) {
        QVERIFY(m_master->FindKey({1}));
        QCOMPARE(rowsOf(*detail), (QStringList{"1/1/11", "1/2/20"}));
    }
}

QTEST_GUILESS_MAIN(MasterDetailTest)
#include "MasterDetailTest.moc"
