// Two users of one office on one taxpayer's rows, in a shared SQLite file or on a PostgreSQL server: the
// window, and a second user with the module's own data module on a connection of its own (or the built
// module in other processes).
// A post of a line the other user changed or deleted since it was read is refused and overwrites nothing;
// final totals written by users closing at the same time match the stored lines.
#include "../data/DataModuleFixture.h"
#include "WindowFixture.h"
#include "data/CallContext.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBGrid.h"
#include "support/RegionalSettings.h"
#include "ui/Hoofd.h"

#include <QProcess>
#include <QtTest>

namespace {

constexpr int kTaxpayer = 1;
// The last of the taxpayer's lines, where the window stands when it opens.
const QString kLastLine = QStringLiteral("Studiekosten kind uit eerste huwelijk");
constexpr int kAmountColumn = 2;

const QString kChanged = QStringLiteral("Een andere gebruiker heeft de regel intussen gewijzigd; de regel is "
                                        "niet opgeslagen.\n");
const QString kDeleted =
    QStringLiteral("Een andere gebruiker heeft de regel intussen verwijderd; de regel is "
                   "niet opgeslagen.\n");
const QString kPostFailed = QStringLiteral("Fout bij opslaan (Alimentatie)/Pga \n");

// The other user: the module's data module with every dataset on an alias of its own for the same
// database, so that it works through a connection of its own, as another program would.
class OtherUser {
public:
    explicit OtherUser(TestEnvironment& env) {
        env.WriteAliasesFile(env.AliasGroup(QStringLiteral("VAQ09")) +
                             env.AliasGroup(QStringLiteral("VAQ09B")));
        for (TDataSet* dataSet : m_dm.findChildren<TDataSet*>(QString(), Qt::FindDirectChildrenOnly)) {
            dataSet->SetDatabaseName(QStringLiteral("VAQ09B"));
        }
        OpenForTaxpayer(m_dm, kTaxpayer);
    }
    TDataModule1& Dm() { return m_dm; }
    TTable& Lines() { return *m_dm.Tbl_Pga_Alimentatie; }

private:
    TDataModule1 m_dm;
};

} // namespace

class SharedOfficeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void windowPostsALineTheOtherUserTouched_data();
    void windowPostsALineTheOtherUserTouched();
    void otherUserPostsALineTheWindowTouched_data();
    void otherUserPostsALineTheWindowTouched();
    void closingAfterTheOtherUserClosedWritesTheStoredLinesTotals();
    void twoProgramsClosingAtOnce();

private:
    TestEnvironment& env() { return m_fixture->Env(); }
    TFrm_Hoofd& showWindow();
    QVariant stored(const QString& column, const QString& description) {
        return env().ReadValue(
            QStringLiteral("SELECT %1 FROM Pga_Alimentatie WHERE ID = ? AND OMSCHRIJVING = ?").arg(column),
            {kTaxpayer, description});
    }
    int storedLines() {
        return env()
            .ReadValue(QStringLiteral("SELECT count(*) FROM Pga_Alimentatie WHERE ID = ?"), {kTaxpayer})
            .toInt();
    }
    // The final totals the stored lines and share give: the taxpayer's and the partner's part.
    std::pair<qint64, qint64> partsOfTheStoredLines();
    std::pair<qint64, qint64> storedParts();

    std::unique_ptr<WindowFixture> m_fixture;
    QWidget* m_host = nullptr; // owned by the fixture
};

void SharedOfficeTest::initTestCase() {
    SetScreenSizeOverride(QSize(1024, 768));
    ApplyRegionalSettings();
}

void SharedOfficeTest::init() {
    m_fixture =
        std::make_unique<WindowFixture>(TestEnvironment::Content::Demo, TestEnvironment::DriverUnderTest());
    m_host = &m_fixture->ShowHost(QRect(40, 30, 300, 200));
}

void SharedOfficeTest::cleanup() {
    m_fixture.reset();
    m_host = nullptr;
}

TFrm_Hoofd& SharedOfficeTest::showWindow() {
    TFrm_Hoofd& w = m_fixture->Show(kTaxpayer);
    [&] {
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBGrid_Alimentatie));
        QCOMPARE(DataModule1->Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(),
                 kLastLine);
    }();
    return w;
}

std::pair<qint64, qint64> SharedOfficeTest::partsOfTheStoredLines() {
    // Read as text: the server's exact decimals, never through a double.
    const Currency total =
        Currency::FromDecimalText(
            env()
                .ReadValue(
                    QStringLiteral("SELECT CAST(sum(BEDRAG) AS text) FROM Pga_Alimentatie WHERE ID = ? "
                                   "AND CAT <> '0'"),
                    {kTaxpayer})
                .toString())
            .value();
    const Currency share =
        Currency::FromDecimalText(
            env()
                .ReadValue(QStringLiteral(
                               "SELECT CAST(AANDEELPARTNER AS text) FROM Pga_AlimentatieAlg WHERE ID = ?"),
                           {kTaxpayer})
                .toString())
            .value();
    return {TaxpayerPart(share, total), PartnerPart(share, total)};
}

std::pair<qint64, qint64> SharedOfficeTest::storedParts() {
    auto part = [this](const char* table) {
        return env()
            .ReadValue(QStringLiteral("SELECT CAST(PGA_ALIMENTATIE AS bigint) FROM %1 WHERE ID = ?")
                           .arg(QLatin1String(table)),
                       {kTaxpayer})
            .toLongLong();
    };
    return {part("B_Totalen"), part("P_Totalen")};
}

void SharedOfficeTest::windowPostsALineTheOtherUserTouched_data() {
    QTest::addColumn<bool>("otherDeletes");
    QTest::addColumn<QString>("why");
    QTest::newRow("changed by the other user") << false << kChanged;
    QTest::newRow("deleted by the other user") << true << kDeleted;
}

void SharedOfficeTest::windowPostsALineTheOtherUserTouched() {
    QFETCH(bool, otherDeletes);
    QFETCH(QString, why);
    OtherUser other(env());
    TFrm_Hoofd& w = showWindow();
    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;

    // Both stand on the same line; the window's user starts typing a new amount.
    w.DBGrid_Alimentatie->SetSelectedIndex(kAmountColumn);
    TypeKeys(QStringLiteral("4321"));
    QCOMPARE(lines.State(), TDataSetState::Edit);

    other.Lines().Last();
    QCOMPARE(other.Lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), kLastLine);
    if (otherDeletes) {
        other.Lines().Delete();
    } else {
        other.Lines().Edit();
        other.Lines().FieldByName(QStringLiteral("BEDRAG")).SetAsCurrency(Currency::FromWhole(1111));
        other.Lines().Post();
    }
    QVERIFY(env().MessageBoxes().Boxes().isEmpty());

    // Leaving the line posts it: refused, and the user is told why in the window's words.
    PressKey(Qt::Key_Up);
    QCOMPARE(env().MessageBoxes().Boxes().size(), 1);
    const RecordedBox box = env().MessageBoxes().Boxes().first();
    QCOMPARE(box.Kind, TMsgKind::Error);
    QVERIFY2(box.Text.startsWith(kPostFailed + why), qPrintable(box.Text));
    // The user's line is still being edited, with what was typed; nothing of it reached the database.
    QCOMPARE(lines.State(), TDataSetState::Edit);
    QCOMPARE(lines.FieldByName(QStringLiteral("BEDRAG")).AsCurrency(), Currency::FromWhole(4321));
    if (otherDeletes) {
        QCOMPARE(storedLines(), 4);
        QVERIFY(!stored(QStringLiteral("BEDRAG"), kLastLine).isValid());
    } else {
        QCOMPARE(storedLines(), 5);
        QCOMPARE(stored(QStringLiteral("BEDRAG"), kLastLine).toDouble(), 1111.0);
    }
}

void SharedOfficeTest::otherUserPostsALineTheWindowTouched_data() {
    QTest::addColumn<bool>("windowDeletes");
    QTest::addColumn<QString>("why");
    QTest::newRow("changed in the window") << false << kChanged;
    QTest::newRow("deleted in the window") << true << kDeleted;
}

void SharedOfficeTest::otherUserPostsALineTheWindowTouched() {
    QFETCH(bool, windowDeletes);
    QFETCH(QString, why);
    OtherUser other(env());
    TFrm_Hoofd& w = showWindow();

    other.Lines().Last();
    QCOMPARE(other.Lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), kLastLine);
    other.Lines().Edit();
    other.Lines().FieldByName(QStringLiteral("BEDRAG")).SetAsCurrency(Currency::FromWhole(1111));

    if (windowDeletes) {
        env().MessageBoxes().QueueAnswer(TMsgResult::Ok);
        PressKey(Qt::Key_Delete);
        QCOMPARE(env().MessageBoxes().Texts(), QStringList{QStringLiteral("Regel verwijderen ?")});
        QCOMPARE(storedLines(), 4);
    } else {
        w.DBGrid_Alimentatie->SetSelectedIndex(kAmountColumn);
        TypeKeys(QStringLiteral("4321"));
        PressKey(Qt::Key_Up);
        QVERIFY(env().MessageBoxes().Boxes().isEmpty());
        QCOMPARE(stored(QStringLiteral("BEDRAG"), kLastLine).toDouble(), 4321.0);
    }
    env().MessageBoxes().Clear();

    // The other user's post is refused through the data module's own post-error path.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, other.Lines().Post());
    QCOMPARE(other.Lines().State(), TDataSetState::Edit);
    QCOMPARE(env().MessageBoxes().Boxes().size(), 1);
    const RecordedBox box = env().MessageBoxes().Boxes().first();
    QCOMPARE(box.Kind, TMsgKind::Error);
    QVERIFY2(box.Text.startsWith(kPostFailed + why), qPrintable(box.Text));
    // What the window stored stands.
    if (windowDeletes) {
        QCOMPARE(storedLines(), 4);
        QVERIFY(!stored(QStringLiteral("BEDRAG"), kLastLine).isValid());
    } else {
        QCOMPARE(storedLines(), 5);
        QCOMPARE(stored(QStringLiteral("BEDRAG"), kLastLine).toDouble(), 4321.0);
    }
}

// The window was opened before the other user changed a line and closed; closing it without changes of
// its own writes final totals of the lines as they are stored now.
void SharedOfficeTest::closingAfterTheOtherUserClosedWritesTheStoredLinesTotals() {
    OtherUser other(env());
    TFrm_Hoofd& w = showWindow();

    other.Lines().Last();
    other.Lines().Edit();
    other.Lines().FieldByName(QStringLiteral("BEDRAG")).SetAsCurrency(Currency::FromWhole(2840));
    other.Lines().Post();
    // The other user closes: totals recomputed and the split written, as the window's close does.
    other.Dm().ComputeCategoryTotals();
    other.Dm().WriteFinalTotals();
    QCOMPARE(storedParts(), partsOfTheStoredLines());

    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(m_host->isVisible());
    QVERIFY2(env().MessageBoxes().Boxes().isEmpty(), qPrintable(env().MessageBoxes().Texts().join('|')));
    QCOMPARE(storedParts(), partsOfTheStoredLines());
}

// Two programs call the built module on the same taxpayer at the same time and close at once.
void SharedOfficeTest::twoProgramsClosingAtOnce() {
    env().Exec(QStringLiteral("UPDATE B_Totalen SET PGA_ALIMENTATIE = 0 WHERE ID = ?"), {kTaxpayer});
    env().Exec(QStringLiteral("UPDATE P_Totalen SET PGA_ALIMENTATIE = 0 WHERE ID = ?"), {kTaxpayer});
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int i = 0; i < 2; ++i) {
        auto program = std::make_unique<QProcess>();
        program->setProcessChannelMode(QProcess::MergedChannels);
        program->start(QStringLiteral(PGA_BARE_HOST_PATH),
                       {QStringLiteral(PGA_MODULE_PATH), QString::number(kTaxpayer)});
        programs.push_back(std::move(program));
    }
    for (auto& program : programs) {
        QVERIFY2(program->waitForFinished(60000), "the program did not finish");
        const QString output = QString::fromLocal8Bit(program->readAll());
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QVERIFY2(program->exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("window closed with F12")), qPrintable(output));
    }
    QCOMPARE(storedParts(), partsOfTheStoredLines());
    QCOMPARE(storedParts(), (std::pair<qint64, qint64>(10719, 3573)));
}

QTEST_MAIN(SharedOfficeTest)
#include "SharedOfficeTest.moc"
