// What the tool refuses, on SQLite and on PostgreSQL: files that are missing, cut off, no Paradox table or
// of another layout, values that do not fit, tables that already hold rows, files already there, text
// that Windows-1252 cannot hold. Each refusal names the file or table and the field, and leaves the
// database and the folder as they were.
#include "HostRows.h"
#include "ParadoxFiles.h"
#include "ToolRun.h"
#include "fixtures/TestWorld.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

class RefusalsTest : public QObject {
    Q_OBJECT

private slots:
    void importRefuses_data();
    void importRefuses();
    void failedImportTakesAwayWhatItMade_data();
    void failedImportTakesAwayWhatItMade();
    void exportRefuses_data();
    void exportRefuses();
    void exportReplacesOldFiles();
    void commandLine_data();
    void commandLine();
};

namespace {

TestWorld::Layout layout() {
    return {QStringLiteral("VAQ09"), QStringLiteral("VAQ09.sqlite")};
}

QString pathIn(const QTemporaryDir& folder, const QString& file) {
    return QDir(folder.path()).filePath(file);
}

// The six tables of one small tax year, as the old host would hand them over.
QMap<QString, PxTable> validTables() {
    const QVariant null;
    QMap<QString, PxTable> tables;
    tables[QStringLiteral("Belplichtige")] = HostPxTable(
        QStringLiteral("Belplichtige"), {{12, QStringLiteral("Jürgen Größ"), null, QStringLiteral("N")}});
    tables[QStringLiteral("Pga_Alimentatie")] =
        HostPxTable(QStringLiteral("Pga_Alimentatie"),
                    {{12, QStringLiteral("1"), QStringLiteral("Alimentatie"), 450.5, QStringLiteral("1")}});
    tables[QStringLiteral("Pga_AlimentatieAlg")] = HostPxTable(
        QStringLiteral("Pga_AlimentatieAlg"), {{12, QStringLiteral("1"), 0.0, QStringLiteral("Hélène"), null,
                                                null, null, QDate(1970, 1, 2), null}});
    tables[QStringLiteral("Tot_Pga")] =
        HostPxTable(QStringLiteral("Tot_Pga"), {{12, 450.5, null, null, null, null, 450.5}});
    tables[QStringLiteral("B_Totalen")] = HostPxTable(QStringLiteral("B_Totalen"), {{12, 451.0}});
    tables[QStringLiteral("P_Totalen")] = HostPxTable(QStringLiteral("P_Totalen"), {{12, 0.0}});
    return tables;
}

void writeTables(const QTemporaryDir& folder, const QMap<QString, PxTable>& tables) {
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        WritePxFile(pathIn(folder, it.key() + QLatin1String(".db")), it.value());
    }
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void cutTo(const QString& path, qint64 size) {
    QFile file(path);
    QVERIFY(file.resize(size));
}

// Every file of the folder, hidden ones too, with its bytes.
QStringList folderContent(const QString& folder) {
    QStringList content;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        content << name + QLatin1Char('=') + QString::fromLatin1(bytesOf(dir.filePath(name)).toHex());
    }
    return content;
}

} // namespace

void RefusalsTest::importRefuses_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("named"); // what the message says, file and field among it

    QTest::newRow("file missing") << "missing" << QStringList{"Tot_Pga.db", "ontbreekt"};
    QTest::newRow("empty file") << "empty" << QStringList{"Pga_AlimentatieAlg.db", "geen Paradox-tabel"};
    QTest::newRow("text file") << "text" << QStringList{"Belplichtige.db", "geen Paradox-tabel"};
    QTest::newRow("cut off in the header") << "cut header" << QStringList{"Pga_Alimentatie.db", "afgekapt"};
    QTest::newRow("cut off in the records") << "cut records" << QStringList{"Pga_Alimentatie.db", "afgekapt"};
    QTest::newRow("money field of type alpha")
        << "bedrag alpha" << QStringList{"Pga_Alimentatie.db", "veld BEDRAG", "alpha", "money"};
    QTest::newRow("date field of type long integer")
        << "date long" << QStringList{"Pga_AlimentatieAlg.db", "veld BET_AAN_GEBOORTEDATUM", "long integer"};
    QTest::newRow("key of type short") << "id short" << QStringList{"Tot_Pga.db", "veld ID", "short"};
    QTest::newRow("taxpayer key no autoincrement")
        << "autoinc long" << QStringList{"Belplichtige.db", "veld ID", "autoincrement"};
    QTest::newRow("memo field without its blob file")
        << "memo" << QStringList{"Pga_Alimentatie.db", "veld OMSCHRIJVING", "memo"};
    QTest::newRow("field of no host table") << "extra field" << QStringList{"P_Totalen.db", "veld BEDRAG"};
    QTest::newRow("field missing") << "missing field"
                                   << QStringList{"B_Totalen.db", "veld PGA_ALIMENTATIE", "ontbreekt"};
    QTest::newRow("text longer than the field")
        << "long text" << QStringList{"Pga_Alimentatie.db", "veld CAT", "rij 2", "er passen er 1"};
    QTest::newRow("bytes no code page allows")
        << "bad bytes" << QStringList{"Belplichtige.db", "veld CORRESP_NAAM"};
    QTest::newRow("day before the calendar")
        << "bad date" << QStringList{"Pga_AlimentatieAlg.db", "veld BET_AAN_GEBOORTEDATUM", "datum"};
    QTest::newRow("table already holds rows")
        << "no replace" << QStringList{"Belplichtige", "Pga_Alimentatie", "al rijen", "--replace"};
    QTest::newRow("the same key twice") << "double key" << QStringList{"Belplichtige.db"};
}

void RefusalsTest::importRefuses() {
    QFETCH(QString, fault);
    QFETCH(QStringList, named);

    TestWorld world(layout(), TestWorld::DriverUnderTest());
    MakeHostData(world);
    const QStringList before = HostRows(world);

    QTemporaryDir folder;
    QMap<QString, PxTable> tables = validTables();
    const QVariant null;
    if (fault == QLatin1String("bedrag alpha")) {
        tables[QStringLiteral("Pga_Alimentatie")].Fields[3] = {"BEDRAG", PxType::Alpha, 10};
        tables[QStringLiteral("Pga_Alimentatie")].Records[0][3] = QStringLiteral("450,50");
    } else if (fault == QLatin1String("date long")) {
        tables[QStringLiteral("Pga_AlimentatieAlg")].Fields[7] = {"BET_AAN_GEBOORTEDATUM", PxType::Long, 4};
        tables[QStringLiteral("Pga_AlimentatieAlg")].Records[0][7] = 19700102;
    } else if (fault == QLatin1String("id short")) {
        tables[QStringLiteral("Tot_Pga")].Fields[0] = {"ID", PxType::Short, 2};
    } else if (fault == QLatin1String("autoinc long")) {
        tables[QStringLiteral("Belplichtige")].Fields[0] = {"ID", PxType::Long, 4};
    } else if (fault == QLatin1String("memo")) {
        tables[QStringLiteral("Pga_Alimentatie")].Fields[2] = {"OMSCHRIJVING", PxType::Memo, 20};
        tables[QStringLiteral("Pga_Alimentatie")].Records[0][2] = null;
    } else if (fault == QLatin1String("extra field")) {
        tables[QStringLiteral("P_Totalen")].Fields.append({"BEDRAG", PxType::Currency, 8});
        tables[QStringLiteral("P_Totalen")].Records[0].append(3.0);
    } else if (fault == QLatin1String("missing field")) {
        tables[QStringLiteral("B_Totalen")].Fields.removeLast();
        tables[QStringLiteral("B_Totalen")].Records[0].removeLast();
    } else if (fault == QLatin1String("long text")) {
        tables[QStringLiteral("Pga_Alimentatie")].Fields[1] = {"CAT", PxType::Alpha, 3};
        tables[QStringLiteral("Pga_Alimentatie")].Records.append(
            {12, QStringLiteral("12"), QStringLiteral("Twee tekens"), 1.0, QStringLiteral("1")});
    } else if (fault == QLatin1String("bad bytes")) {
        tables[QStringLiteral("Belplichtige")].Records[0][1] = QByteArray("Jan \x81\x8D");
    } else if (fault == QLatin1String("bad date")) {
        tables[QStringLiteral("Pga_AlimentatieAlg")].Records[0][7] = -1000;
    } else if (fault == QLatin1String("double key")) {
        tables[QStringLiteral("Belplichtige")].Records.append({12, QStringLiteral("Tweede"), null, null});
    }
    writeTables(folder, tables);
    if (fault == QLatin1String("missing")) {
        QVERIFY(QFile::remove(pathIn(folder, QStringLiteral("Tot_Pga.db"))));
    } else if (fault == QLatin1String("empty")) {
        writeBytes(pathIn(folder, QStringLiteral("Pga_AlimentatieAlg.db")), {});
    } else if (fault == QLatin1String("text")) {
        writeBytes(pathIn(folder, QStringLiteral("Belplichtige.db")), "ID;CORRESP_NAAM\r\n12;Jansen\r\n");
    } else if (fault == QLatin1String("cut header")) {
        cutTo(pathIn(folder, QStringLiteral("Pga_Alimentatie.db")), 1000);
    } else if (fault == QLatin1String("cut records")) {
        cutTo(pathIn(folder, QStringLiteral("Pga_Alimentatie.db")), 2048 + 100);
    }

    QStringList arguments{QStringLiteral("import"), QStringLiteral("VAQ09"), folder.path()};
    if (fault != QLatin1String("no replace")) {
        arguments << QStringLiteral("--replace"); // only the fault stops it
    }
    const ToolRun run = RunParadoxTool(arguments);
    QCOMPARE(run.Status, 1);
    for (const QString& part : std::as_const(named)) {
        QVERIFY2(run.Err.contains(part), qPrintable(run.Err));
    }
    QVERIFY2(run.Err.contains(QStringLiteral("De database is niet veranderd.")), qPrintable(run.Err));
    QCOMPARE(HostRows(world), before);
}

void RefusalsTest::failedImportTakesAwayWhatItMade_data() {
    QTest::addColumn<bool>("databaseThere");
    QTest::newRow("empty database") << true;
    QTest::newRow("database file not there yet") << false;
}

void RefusalsTest::failedImportTakesAwayWhatItMade() {
    QFETCH(bool, databaseThere);
    TestWorld world(layout(), TestWorld::DriverUnderTest());
    if (!databaseThere) {
        if (world.OnServer()) {
            QSKIP("a server database is never made by the tool");
        }
        world.RemoveDatabase();
    }
    QTemporaryDir folder;
    QMap<QString, PxTable> tables = validTables();
    // The files are sound; the database refuses the second row of the same taxpayer key.
    tables[QStringLiteral("Belplichtige")].Records.append(
        {12, QStringLiteral("Tweede"), QVariant(), QVariant()});
    writeTables(folder, tables);

    const ToolRun run = RunParadoxTool({QStringLiteral("import"), QStringLiteral("VAQ09"), folder.path()});
    QCOMPARE(run.Status, 1);
    QVERIFY2(run.Err.contains(QStringLiteral("Belplichtige.db, rij 2")), qPrintable(run.Err));
    QCOMPARE(world.DatabaseExists(), databaseThere);
    if (databaseThere) {
        QCOMPARE(world.ReadBack().tables(), QStringList());
    }
}

void RefusalsTest::exportRefuses_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("named");

    QTest::newRow("files already there")
        << "files there" << QStringList{"Tot_Pga.db", "B_TOTALEN.DB", "--replace"};
    QTest::newRow("name outside Windows-1252")
        << "not 1252" << QStringList{"Belplichtige", "veld P_NAAM", "rij 5", "Łukasz Żółw"};
    QTest::newRow("text longer than the field")
        << "long text" << QStringList{"Pga_Alimentatie", "veld CAT", "er passen er 1"};
    QTest::newRow("date that is no date")
        << "bad date" << QStringList{"Pga_AlimentatieAlg", "veld BET_AAN_GEBOORTEDATUM", "31-02-1968"};
    QTest::newRow("table missing") << "no table" << QStringList{"P_Totalen"};
    QTest::newRow("alias not configured") << "no alias" << QStringList{"ONBEKEND", "niet ingesteld"};
}

void RefusalsTest::exportRefuses() {
    QFETCH(QString, fault);
    QFETCH(QStringList, named);

    TestWorld world(layout(), TestWorld::DriverUnderTest());
    MakeHostData(world);
    QTemporaryDir folder;
    QString alias = QStringLiteral("VAQ09");
    if (fault == QLatin1String("files there")) {
        writeBytes(pathIn(folder, QStringLiteral("Tot_Pga.db")), "vorig jaar");
        writeBytes(pathIn(folder, QStringLiteral("B_TOTALEN.DB")), "vorig jaar");
    } else if (fault == QLatin1String("not 1252")) {
        world.Exec(QStringLiteral("UPDATE Belplichtige SET P_NAAM = ? WHERE ID = 70002"),
                   {QStringLiteral("Łukasz Żółw")});
    } else if (fault == QLatin1String("long text")) {
        if (world.OnServer()) {
            QSKIP("the server holds a field to its size itself");
        }
        world.Exec(QStringLiteral("UPDATE Pga_Alimentatie SET CAT = '12' WHERE ID = 70002"));
    } else if (fault == QLatin1String("bad date")) {
        if (world.OnServer()) {
            QSKIP("the server holds only dates in a date field");
        }
        world.Exec(QStringLiteral(
            "UPDATE Pga_AlimentatieAlg SET BET_AAN_GEBOORTEDATUM = '31-02-1968' WHERE ID = 3"));
    } else if (fault == QLatin1String("no table")) {
        world.Exec(QStringLiteral("DROP TABLE P_Totalen"));
    } else if (fault == QLatin1String("no alias")) {
        alias = QStringLiteral("ONBEKEND");
    }
    const QStringList before = folderContent(folder.path());

    const ToolRun run = RunParadoxTool({QStringLiteral("export"), alias, folder.path()});
    QCOMPARE(run.Status, 1);
    for (const QString& part : std::as_const(named)) {
        QVERIFY2(run.Err.contains(part), qPrintable(run.Err));
    }
    QVERIFY2(run.Err.contains(QStringLiteral("Er is niets geschreven.")), qPrintable(run.Err));
    QCOMPARE(folderContent(folder.path()), before);
}

void RefusalsTest::exportReplacesOldFiles() {
    TestWorld world(layout(), TestWorld::DriverUnderTest());
    MakeHostData(world);
    QTemporaryDir folder;
    writeBytes(pathIn(folder, QStringLiteral("Tot_Pga.db")), "vorig jaar");
    writeBytes(pathIn(folder, QStringLiteral("B_TOTALEN.DB")), "vorig jaar");
    writeBytes(pathIn(folder, QStringLiteral("Notities.txt")), "blijft");

    const ToolRun run = RunParadoxTool(
        {QStringLiteral("export"), QStringLiteral("VAQ09"), folder.path(), QStringLiteral("--replace")});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"B_Totalen.db", "Belplichtige.db", "Notities.txt", "P_Totalen.db",
                          "Pga_Alimentatie.db", "Pga_AlimentatieAlg.db", "Tot_Pga.db"}));
    QCOMPARE(PxReadField(pathIn(folder, QStringLiteral("Tot_Pga.db")), 0, "ALIMENTATIE"), QVariant(14290.75));
    QCOMPARE(PxReadField(pathIn(folder, QStringLiteral("B_Totalen.db")), 0, "PGA_ALIMENTATIE"),
             QVariant(10719.0));
    QCOMPARE(bytesOf(pathIn(folder, QStringLiteral("Notities.txt"))), QByteArray("blijft"));
}

void RefusalsTest::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // on standard output for status 0, else on standard error

    QTest::newRow("nothing") << QStringList{} << 2 << "gebruik: pga-paradox import ALIAS MAP [--replace]";
    QTest::newRow("no folder") << QStringList{"import", "VAQ09"} << 2 << "gebruik:";
    QTest::newRow("unknown command") << QStringList{"kopieer", "VAQ09", "map"} << 2 << "gebruik:";
    QTest::newRow("one word too many") << QStringList{"export", "VAQ09", "map", "meer"} << 2 << "gebruik:";
    QTest::newRow("unknown option") << QStringList{"import", "VAQ09", "map", "--force"} << 2
                                    << "onbekende optie --force";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "pga-paradox export ALIAS MAP [--replace]";
    QTest::newRow("folder not there")
        << QStringList{"import", "VAQ09", "/nergens/een/map"} << 1 << "de map /nergens/een/map bestaat niet";
}

void RefusalsTest::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    TestWorld world(layout(), TestWorld::DriverUnderTest());

    // The program itself, as a user starts it.
    QProcess tool;
    tool.start(QStringLiteral(PGA_PARADOX_TOOL), arguments);
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), status);
    const QString output =
        QString::fromUtf8(status == 0 ? tool.readAllStandardOutput() : tool.readAllStandardError());
    QVERIFY2(output.contains(said), qPrintable(output));
}

QTEST_GUILESS_MAIN(RefusalsTest)
#include "RefusalsTest.moc"
