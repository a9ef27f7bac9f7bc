// The window on an alias whose PostgreSQL server cannot be used: the tables cannot be opened, the user is
// told why in the driver's words, nothing is written, and closing gives the host its window back.
#include "WindowFixture.h"
#include "data/CallContext.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "ui/Hoofd.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class UnusableServerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup() { m_fixture.reset(); }

    void openingFailsAndTheHostComesBack_data();
    void openingFailsAndTheHostComesBack();

private:
    std::unique_ptr<WindowFixture> m_fixture;
    QTemporaryDir m_noSocketHere; // a folder where no server listens
};

void UnusableServerTest::initTestCase() {
    QVERIFY2(TestEnvironment::DriverUnderTest() == TestEnvironment::Where::Server,
             "this test runs on PostgreSQL only (PGA_TEST_DRIVER=QPSQL)");
    SetScreenSizeOverride(QSize(1024, 768));
    QVERIFY(m_noSocketHere.isValid());
}

void UnusableServerTest::openingFailsAndTheHostComesBack_data() {
    QTest::addColumn<QString>("change"); // the alias setting that is wrong
    QTest::addColumn<QString>("driverText");
    // Where the system gives the reason, it does so in the system's language: the driver's own words
    // name the socket or the address it tried in any.
    QTest::newRow("no server at the socket folder")
        << QStringLiteral("Host=\"%1\"").arg(m_noSocketHere.path())
        << m_noSocketHere.path() + QStringLiteral("/.s.PGSQL.5432");
    QTest::newRow("no server on the port") << "Host=127.0.0.1\nPort=1"
                                           << "\"127.0.0.1\", port 1 failed";
    QTest::newRow("login refused: unknown user") << "User=niemand"
                                                 << "role \"niemand\" does not exist";
    QTest::newRow("login refused: user may not log in") << "User=pga_geen_toegang"
                                                        << "not permitted to log in";
    QTest::newRow("missing database") << "Database=bestaat_niet"
                                      << "database \"bestaat_niet\" does not exist";
}

void UnusableServerTest::openingFailsAndTheHostComesBack() {
    QFETCH(QString, change);
    QFETCH(QString, driverText);
    m_fixture =
        std::make_unique<WindowFixture>(TestEnvironment::Content::Demo, TestEnvironment::Where::Server);
    TestEnvironment& env = m_fixture->Env();
    {
        // Roles belong to the whole server; one that exists but may not log in.
        QSqlQuery role(env.ReadBack());
        QVERIFY2(role.exec(QStringLiteral("DO $$ BEGIN CREATE ROLE pga_geen_toegang NOLOGIN; "
                                          "EXCEPTION WHEN duplicate_object THEN NULL; END $$")),
                 qPrintable(role.lastError().text()));
    }
    const QString totalsBefore =
        env.ReadValue(QStringLiteral("SELECT PGA_ALIMENTATIE FROM B_Totalen WHERE ID = 1")).toString();

    // The alias as the environment wrote it, with the wrong settings in place of the right ones.
    QStringList lines = QString::fromUtf8(env.AliasGroup(QStringLiteral("VAQ09"))).split(QLatin1Char('\n'));
    for (const QString& setting : change.split(QLatin1Char('\n'))) {
        const QString key = setting.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        for (QString& line : lines) {
            if (line.startsWith(key)) {
                line = setting;
            }
        }
    }
    env.WriteAliasesFile(lines.join(QLatin1Char('\n')).toUtf8());

    QWidget& host = m_fixture->ShowHost(QRect(40, 30, 300, 200));
    TFrm_Hoofd& w = m_fixture->Show(1);
    QVERIFY(!host.isVisible());
    QCOMPARE(env.MessageBoxes().Boxes().size(), 1);
    const RecordedBox box = env.MessageBoxes().Boxes().first();
    QCOMPARE(box.Kind, TMsgKind::Error);
    QVERIFY2(box.Text.startsWith(QStringLiteral("Fout bij openen tabellen \n\rCannot open database 'VAQ09'")),
             qPrintable(box.Text));
    QVERIFY2(box.Text.contains(driverText), qPrintable(box.Text));
    QVERIFY(!DataModule1->Tbl_Pga_Alimentatie->Active());
    QVERIFY(!DataModule1->Tbl_Belastingplichtige->Active());

    QTest::keyClick(w.ActiveControl() ? w.ActiveControl() : static_cast<QWidget*>(&w), Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(host.isVisible());
    // Closing tried nothing more: no second box, and the stored totals are as they were.
    QCOMPARE(env.MessageBoxes().Boxes().size(), 1);
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT PGA_ALIMENTATIE FROM B_Totalen WHERE ID = 1")).toString(),
             totalsBefore);
}

QTEST_MAIN(UnusableServerTest)
#include "UnusableServerTest.moc"
