// The host tables of a database written as Paradox files and read back into a database, on SQLite and on
// PostgreSQL: the same rows come back, pxlib's own reader finds the same values in the files, and files
// written with pxlib the way the old host wrote them are read field by field.
#include "HostRows.h"
#include "ParadoxFiles.h"
#include "ToolRun.h"
#include "fixtures/TestWorld.h"
#include "hostdb/HostDatabase.h"

#include <QDate>
#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

class RoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void databaseToFilesToDatabase_data();
    void databaseToFilesToDatabase();
    void pxlibReadsTheExport_data();
    void pxlibReadsTheExport();
    void exportCarriesTheKeyCounter();
    void importsFilesTheOldHostWrote();
    void tablesOfManyBlocks();
};

namespace {

TestWorld::Layout layout() {
    return {QStringLiteral("VAQ09"), QStringLiteral("VAQ09.sqlite")};
}

} // namespace

void RoundTripTest::databaseToFilesToDatabase_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("into an empty database") << "empty";
    QTest::newRow("into a database file not there yet") << "absent";
    QTest::newRow("over changed rows with --replace") << "replace";
}

void RoundTripTest::databaseToFilesToDatabase() {
    QFETCH(QString, target);
    TestWorld world(layout(), TestWorld::DriverUnderTest());
    if (target == QLatin1String("absent") && world.OnServer()) {
        QSKIP("a server database is never made by the tool");
    }
    MakeHostData(world);
    const QStringList before = HostRows(world);
    QVERIFY(before.contains(QStringLiteral("Belplichtige:70001|Ægidius Müller-Lüdenscheidt|"
                                           "Françoise Œuvré-Straße €|J")));

    QTemporaryDir files;
    const QString folder = QDir(files.path()).filePath(QStringLiteral("uit oude host"));
    const ToolRun exported = RunParadoxTool({QStringLiteral("export"), QStringLiteral("VAQ09"), folder});
    QVERIFY2(exported.Status == 0, qPrintable(exported.Err));

    QStringList import{QStringLiteral("import"), QStringLiteral("VAQ09"), folder};
    if (target == QLatin1String("empty")) {
        world.RemoveDatabase();
        world.MakeDatabase();
    } else if (target == QLatin1String("absent")) {
        world.RemoveDatabase();
    } else {
        world.Exec(QStringLiteral("DELETE FROM Pga_Alimentatie WHERE ID = 70001"));
        world.Exec(QStringLiteral("UPDATE Belplichtige SET CORRESP_NAAM = 'Iemand anders' WHERE ID = 1"));
        world.Exec(QStringLiteral("INSERT INTO B_Totalen (ID, PGA_ALIMENTATIE) VALUES (80000, 5)"));
        import << QStringLiteral("--replace");
    }
    const ToolRun imported = RunParadoxTool(import);
    QVERIFY2(imported.Status == 0, qPrintable(imported.Err));
    QCOMPARE(imported.Out, QStringLiteral("Belplichtige.db: 5 rijen gelezen\n"
                                          "Pga_Alimentatie.db: 12 rijen gelezen\n"
                                          "Pga_AlimentatieAlg.db: 5 rijen gelezen\n"
                                          "Tot_Pga.db: 5 rijen gelezen\n"
                                          "B_Totalen.db: 4 rijen gelezen\n"
                                          "P_Totalen.db: 4 rijen gelezen\n"
                                          "Ingelezen in de database van VAQ09.\n"));
    QCOMPARE(HostRows(world), before);

    // The keys came from the files; a taxpayer added afterwards still gets the next one.
    world.Exec(QStringLiteral("INSERT INTO Belplichtige (CORRESP_NAAM) VALUES ('Nieuw')"));
    QCOMPARE(
        world.ReadValue(QStringLiteral("SELECT ID FROM Belplichtige WHERE CORRESP_NAAM = 'Nieuw'")).toInt(),
        70003);
}

void RoundTripTest::pxlibReadsTheExport_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("record");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("windows1252"); // alpha: the bytes in the file

    // Records in the order the rows were added: the demo's first.
    QTest::newRow("accented name") << "Belplichtige.db" << 3 << QByteArray("CORRESP_NAAM")
                                   << QVariant(QStringLiteral("Ægidius Müller-Lüdenscheidt"))
                                   << QByteArray("\xC6gidius M\xFCller-L\xFC"
                                                 "denscheidt");
    QTest::newRow("ligatures and the euro sign") << "Belplichtige.db" << 3 << QByteArray("P_NAAM")
                                                 << QVariant(QStringLiteral("Françoise Œuvré-Straße €"))
                                                 << QByteArray("Fran\xE7oise \x8C"
                                                               "uvr\xE9-Stra\xDF"
                                                               "e \x80");
    QTest::newRow("dash and quotes") << "Pga_Alimentatie.db" << 7 << QByteArray("OMSCHRIJVING")
                                     << QVariant(QStringLiteral("Terugbetaling te veel betaald — café «Ÿ»"))
                                     << QByteArray("Terugbetaling te veel betaald \x97 caf\xE9 \xAB\x9F\xBB");
    QTest::newRow("null text") << "Belplichtige.db" << 4 << QByteArray("P_NAAM") << QVariant()
                               << QByteArray();
    QTest::newRow("autoincrement key")
        << "Belplichtige.db" << 3 << QByteArray("ID") << QVariant(70001) << QByteArray();
    QTest::newRow("long integer") << "Tot_Pga.db" << 4 << QByteArray("ID") << QVariant(70002) << QByteArray();
    QTest::newRow("negative amount") << "Pga_Alimentatie.db" << 7 << QByteArray("BEDRAG")
                                     << QVariant(-1250.75) << QByteArray();
    QTest::newRow("fractional amount")
        << "Pga_Alimentatie.db" << 8 << QByteArray("BEDRAG") << QVariant(0.01) << QByteArray();
    QTest::newRow("large amount") << "Pga_Alimentatie.db" << 10 << QByteArray("BEDRAG")
                                  << QVariant(1234567.89) << QByteArray();
    QTest::newRow("null amount") << "Pga_Alimentatie.db" << 9 << QByteArray("BEDRAG") << QVariant()
                                 << QByteArray();
    QTest::newRow("zero amount is no null")
        << "P_Totalen.db" << 1 << QByteArray("PGA_ALIMENTATIE") << QVariant(0.0) << QByteArray();
    QTest::newRow("null category") << "Pga_Alimentatie.db" << 9 << QByteArray("CAT") << QVariant()
                                   << QByteArray();
    QTest::newRow("date") << "Pga_AlimentatieAlg.db" << 0 << QByteArray("BET_AAN_GEBOORTEDATUM")
                          << QVariant(QDate(1968, 4, 23)) << QByteArray();
    QTest::newRow("leap day") << "Pga_AlimentatieAlg.db" << 2 << QByteArray("BET_AAN_GEBOORTEDATUM")
                              << QVariant(QDate(1968, 2, 29)) << QByteArray();
    QTest::newRow("date before 1900") << "Pga_AlimentatieAlg.db" << 4 << QByteArray("BET_AAN_GEBOORTEDATUM")
                                      << QVariant(QDate(1899, 12, 31)) << QByteArray();
    QTest::newRow("null date") << "Pga_AlimentatieAlg.db" << 3 << QByteArray("BET_AAN_GEBOORTEDATUM")
                               << QVariant() << QByteArray();
}

void RoundTripTest::pxlibReadsTheExport() {
    QFETCH(QString, file);
    QFETCH(int, record);
    QFETCH(QByteArray, field);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, windows1252);

    TestWorld world(layout(), TestWorld::DriverUnderTest());
    MakeHostData(world);
    QTemporaryDir folder;
    const ToolRun exported =
        RunParadoxTool({QStringLiteral("export"), QStringLiteral("VAQ09"), folder.path()});
    QVERIFY2(exported.Status == 0, qPrintable(exported.Err));

    const QString path = QDir(folder.path()).filePath(file);
    QCOMPARE(PxCodePage(path), 1252);
    const QVariant read = PxReadField(path, record, field);
    QCOMPARE(read.isValid(), value.isValid());
    if (value.isValid()) {
        QCOMPARE(read, value);
    }
    if (!windows1252.isEmpty()) {
        QCOMPARE(PxRawAlpha(path, record, field), windows1252);
    }
}

void RoundTripTest::exportCarriesTheKeyCounter() {
    TestWorld world(layout(), TestWorld::DriverUnderTest());
    MakeHostData(world);
    QTemporaryDir folder;
    const ToolRun exported =
        RunParadoxTool({QStringLiteral("export"), QStringLiteral("VAQ09"), folder.path()});
    QVERIFY2(exported.Status == 0, qPrintable(exported.Err));
    // The old engine gives a taxpayer added there the key after the highest exported one.
    QCOMPARE(PxAutoIncrement(QDir(folder.path()).filePath(QStringLiteral("Belplichtige.db"))), 70002);
}

void RoundTripTest::importsFilesTheOldHostWrote() {
    TestWorld world(layout(), TestWorld::DriverUnderTest());
    QTemporaryDir folder;
    const auto path = [&folder](const char* name) {
        return QDir(folder.path()).filePath(QLatin1String(name));
    };
    const QVariant null;

    WritePxFile(path("Belplichtige.db"), HostPxTable(QStringLiteral("Belplichtige"),
                                                     {{12, QStringLiteral("Jürgen Größ"),
                                                       QStringLiteral("Anaïs Bœuf"), QStringLiteral("J")},
                                                      {40, QStringLiteral("Piet"), null, null}}));
    WritePxFile(path("Pga_Alimentatie.db"),
                HostPxTable(QStringLiteral("Pga_Alimentatie"),
                            {{12, QStringLiteral("1"), QStringLiteral("Alimentatie € per maand"), 450.5,
                              QStringLiteral("1")},
                             {12, QStringLiteral("3"), null, -20.25, QStringLiteral("1")},
                             {40, null, null, null, null}}));
    WritePxFile(path("Pga_AlimentatieAlg.db"),
                HostPxTable(QStringLiteral("Pga_AlimentatieAlg"),
                            {{12, QStringLiteral("1"), 12.5, QStringLiteral("Hélène"),
                              QStringLiteral("Dorpsstraat 1"), QStringLiteral("1234 AB"),
                              QStringLiteral("Ede"), QDate(2001, 12, 31), QStringLiteral("NLD")}}));
    // Money as a number field, as older tables have it; a null number stays null, 0 stays 0.
    PxTable totals = HostPxTable(QStringLiteral("Tot_Pga"), {{12, 450.5, null, -20.25, 0.0, null, 430.25}});
    for (PxField& field : totals.Fields) {
        if (field.Type == PxType::Currency) {
            field.Type = PxType::Number;
        }
    }
    WritePxFile(path("Tot_Pga.db"), totals);
    // The old host spelled some names in capitals, file and field alike.
    PxTable own = HostPxTable(QStringLiteral("B_Totalen"), {{12, 323.0}});
    own.Fields[1].Name = "Pga_Alimentatie";
    WritePxFile(path("B_TOTALEN.DB"), own);
    WritePxFile(path("P_Totalen.db"), HostPxTable(QStringLiteral("P_Totalen"), {{12, 108.0}, {40, null}}));

    const ToolRun imported =
        RunParadoxTool({QStringLiteral("import"), QStringLiteral("VAQ09"), folder.path()});
    QVERIFY2(imported.Status == 0, qPrintable(imported.Err));
    QCOMPARE(HostRows(world),
             QStringList({
                 QStringLiteral("Belplichtige:12|Jürgen Größ|Anaïs Bœuf|J"),
                 QStringLiteral("Belplichtige:40|Piet|null|null"),
                 QStringLiteral("Pga_Alimentatie:12|1|Alimentatie € per maand|450.5|1"),
                 QStringLiteral("Pga_Alimentatie:12|3|null|-20.25|1"),
                 QStringLiteral("Pga_Alimentatie:40|null|null|null|null"),
                 QStringLiteral("Pga_AlimentatieAlg:12|1|12.5|Hélène|Dorpsstraat 1|1234 AB|Ede|"
                                "2001-12-31|NLD"),
                 QStringLiteral("Tot_Pga:12|450.5|null|-20.25|0|null|430.25"),
                 QStringLiteral("B_Totalen:12|323"),
                 QStringLiteral("P_Totalen:12|108"),
                 QStringLiteral("P_Totalen:40|null"),
             }));
}

void RoundTripTest::tablesOfManyBlocks() {
    TestWorld world(layout(), TestWorld::DriverUnderTest());
    QSqlDatabase db = world.ReadBack();
    // Far more rows than one block of a file holds.
    hostdb::GenerateLarge(db, 400, 12);
    const QStringList before = HostRows(world);

    QTemporaryDir folder;
    const ToolRun exported =
        RunParadoxTool({QStringLiteral("export"), QStringLiteral("VAQ09"), folder.path()});
    QVERIFY2(exported.Status == 0, qPrintable(exported.Err));
    world.RemoveDatabase();
    world.MakeDatabase();
    const ToolRun imported =
        RunParadoxTool({QStringLiteral("import"), QStringLiteral("VAQ09"), folder.path()});
    QVERIFY2(imported.Status == 0, qPrintable(imported.Err));
    QCOMPARE(HostRows(world), before);
}

QTEST_GUILESS_MAIN(RoundTripTest)
#include "RoundTripTest.moc"
