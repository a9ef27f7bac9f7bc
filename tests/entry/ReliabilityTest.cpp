// Faults of the database, of stored values and of settings, each met by a user who only wants to get out:
// a host process calls the built module, types a new amount over the current line where the row says so,
// and closes the window with F12 or the close box until it is gone (answering every box, and "Ja" to
// leaving without saving).
// Each row checks what the user was shown, that the call returned and gave the host back, and that the
// database holds exactly what was acknowledged: the typed amount and the split where the close succeeded
// in saving, and otherwise what it held before.
#include "fixtures/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

namespace {

enum class Fault {
    None,
    ReadOnlyDatabase,
    ReadOnlyFolder,
    FullDisk,
    Locked,
    MissingTable,
    MissingColumn,
    CorruptFile,
    BadAlias,
    AmountOutOfRange,
    TotalsOutOfRange,
    NotUtf8Text,
    WindowSettings, // the values of the row's windowInfo in the registry's WindowInfo
};

// The line the host's user changes: taxpayer 1's last one, 840.25 in the demo.
const QString kLine = QStringLiteral("Studiekosten kind uit eerste huwelijk");
// Windows-1252 bytes, no valid UTF-8.
const QString kNotUtf8 = QStringLiteral("CAST(X'93436166E994' AS TEXT)");

const QStringList kTables{QStringLiteral("Belplichtige"),       QStringLiteral("Pga_Alimentatie"),
                          QStringLiteral("Pga_AlimentatieAlg"), QStringLiteral("Tot_Pga"),
                          QStringLiteral("B_Totalen"),          QStringLiteral("P_Totalen")};

// What the database holds after the call, of what the user did.
enum class Stored {
    Nothing,          // exactly what it held before
    LineWithoutSplit, // the line's post went through (the typed amount, where one was typed), the close
                      // failed: the final totals are as before
    LineAndSplit,     // the typed amount, the category totals and the split of a successful close
};

// What one call showed, as the host process told it.
struct Seen {
    QStringList boxes; // "<icon>|<text>"
    QMap<QString, QString> items;
    QString errors; // the host's standard error
};

// A server's money columns hold less than a money amount can; for the faults beyond that range, the
// host's columns are as wide as SQLite's.
void widenMoneyColumns(TestEnvironment& env) {
    if (!env.OnServer()) {
        return;
    }
    env.Exec(QStringLiteral("ALTER TABLE Pga_Alimentatie ALTER COLUMN BEDRAG TYPE numeric"));
    env.Exec(QStringLiteral("ALTER TABLE Tot_Pga ALTER COLUMN ALIMEN_CAT1 TYPE numeric, "
                            "ALTER COLUMN ALIMEN_CAT2 TYPE numeric, ALTER COLUMN ALIMEN_CAT3 TYPE numeric, "
                            "ALTER COLUMN ALIMEN_CAT4 TYPE numeric, ALTER COLUMN ALIMEN_CAT5 TYPE numeric, "
                            "ALTER COLUMN ALIMENTATIE TYPE numeric"));
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Stored)

class ReliabilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aUserCanAlwaysLeave_data();
    void aUserCanAlwaysLeave();

private:
    static QStringList dump(TestEnvironment& env, const QStringList& tables = kTables,
                            const QString& where = {});
    static Seen call(bool typeAmount, quint64 sizeLimit, bool closeBox, QString& failure);
};

QStringList ReliabilityTest::dump(TestEnvironment& env, const QStringList& tables, const QString& where) {
    return env.RowsOfTables(tables, where);
}

Seen ReliabilityTest::call(bool typeAmount, quint64 sizeLimit, bool closeBox, QString& failure) {
    QProcess host;
    host.start(QStringLiteral(PGA_FAULT_HOST_PATH),
               {QStringLiteral(PGA_MODULE_PATH), QStringLiteral("1"),
                typeAmount ? QStringLiteral("1") : QStringLiteral("0"), QString::number(sizeLimit),
                closeBox ? QStringLiteral("closebox") : QStringLiteral("f12")});
    Seen seen;
    if (!host.waitForFinished(90000)) {
        host.kill();
        host.waitForFinished();
        failure = QStringLiteral("the host process did not end: the call never returned");
        return seen;
    }
    const QString output = QString::fromUtf8(host.readAllStandardOutput());
    if (host.exitStatus() != QProcess::NormalExit || host.exitCode() != 0) {
        failure = QStringLiteral("the host process failed: ") + output +
                  QString::fromUtf8(host.readAllStandardError());
        return seen;
    }
    seen.errors = QString::fromUtf8(host.readAllStandardError());
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        const QString key = line.left(bar);
        const QString value = line.mid(bar + 1);
        if (key == QLatin1String("box")) {
            seen.boxes << QString(value).replace(QLatin1String("\\n"), QLatin1String("\n"));
        } else {
            seen.items.insert(key, value);
        }
    }
    return seen;
}

void ReliabilityTest::aUserCanAlwaysLeave_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("typeAmount");
    // Each box the user sees, in order, as "<icon>|<start of the text>"; icons as QMessageBox numbers
    // them (2 warning, 3 error, 4 question).
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<bool>("closeBox");      // the user closes with the close box, else with F12
    QTest::addColumn<QString>("windowInfo"); // "Name=value;..." for Fault::WindowSettings

    const QString question = QStringLiteral("4|Wijzigingen niet opslaan en sluiten?");
    const QString openFailed = QStringLiteral("3|Fout bij openen tabellen \n\r");
    const QString readOnly = QStringLiteral("2|De database kan alleen worden gelezen");
    const QString notSaved = QStringLiteral("3|Fout bij opslaan (Alimentatie)/Pga \n");
    // The close cannot sum the lines into the totals.
    const QString outOfRange =
        QStringLiteral("3|Een bedrag of totaal valt buiten het bereik van een geldbedrag; "
                       "het venster blijft open en de eindtotalen zijn niet opgeslagen.\n");
    struct Case {
        const char* name;
        Fault fault;
        bool typeAmount;
        QStringList boxes;
        Stored stored;
        QString windowInfo = {};
        bool bothCloses = true; // else F12 only
        bool onServer = true;   // else the fault is one of a database file, or nothing of the database's
    };
    const QList<Case> cases{
        {"no fault", Fault::None, true, {}, Stored::LineAndSplit},
        {"read-only database", Fault::ReadOnlyDatabase, true, {readOnly}, Stored::Nothing},
        {"read-only folder", Fault::ReadOnlyFolder, true, {readOnly}, Stored::Nothing, {}, true, false},
        {"full disk",
         Fault::FullDisk,
         true,
         {notSaved + QStringLiteral("De database kan niet worden gelezen of geschreven; de regel is niet "
                                    "opgeslagen.\n"),
          question},
         Stored::Nothing,
         {},
         true,
         false},
        {"locked by another connection",
         Fault::Locked,
         true,
         {notSaved +
              QStringLiteral("De database wordt door een andere gebruiker bijgewerkt; de regel is niet "
                             "opgeslagen.\n"),
          question},
         Stored::Nothing},
        {"missing table", Fault::MissingTable, true, {openFailed}, Stored::Nothing},
        {"missing column", Fault::MissingColumn, true, {openFailed}, Stored::Nothing},
        {"corrupt file", Fault::CorruptFile, true, {openFailed}, Stored::Nothing, {}, true, false},
        {"bad alias", Fault::BadAlias, true, {openFailed}, Stored::Nothing},
        // Shown as "####", with one box after the paint.
        {"amount beyond the money range",
         Fault::AmountOutOfRange,
         false,
         {QStringLiteral("3|4e+18 is outside the range of a money amount"), outOfRange, question},
         Stored::LineWithoutSplit},
        {"category totals beyond the money range",
         Fault::TotalsOutOfRange,
         true,
         {outOfRange, question},
         Stored::LineWithoutSplit},
        // A server takes no text that is not valid in its character set.
        {"current line with text not valid UTF-8",
         Fault::NotUtf8Text,
         true,
         {},
         Stored::LineAndSplit,
         {},
         true,
         false},
        // Window settings out of every range: the window is limited to the screen and a usable size.
        {"width -5",
         Fault::WindowSettings,
         true,
         {},
         Stored::LineAndSplit,
         QStringLiteral("Width=-5"),
         false,
         false},
        {"height 999999",
         Fault::WindowSettings,
         true,
         {},
         Stored::LineAndSplit,
         QStringLiteral("Height=999999"),
         false,
         false},
        {"left abc",
         Fault::WindowSettings,
         true,
         {QStringLiteral("3|Invalid data type for 'Left'")},
         Stored::LineAndSplit,
         QStringLiteral("Left=abc"),
         false,
         false},
        {"tab height 40000",
         Fault::WindowSettings,
         true,
         {QStringLiteral("3|Range check error")},
         Stored::LineAndSplit,
         QStringLiteral("TabHeight=40000"),
         false,
         false},
    };
    const bool onServer = TestEnvironment::DriverUnderTest() == TestEnvironment::Where::Server;
    for (const Case& c : cases) {
        if (onServer && !c.onServer) {
            continue;
        }
        for (const bool closeBox : {false, true}) {
            if (closeBox && !c.bothCloses) {
                continue;
            }
            QTest::newRow(qPrintable(QLatin1String(c.name) +
                                     (closeBox ? QLatin1String(", close box") : QLatin1String(", F12"))))
                << c.fault << c.typeAmount << c.boxes << c.stored << closeBox << c.windowInfo;
        }
    }
}

void ReliabilityTest::aUserCanAlwaysLeave() {
    QFETCH(Fault, fault);
    QFETCH(bool, typeAmount);
    QFETCH(QStringList, boxes);
    QFETCH(Stored, stored);
    QFETCH(bool, closeBox);
    QFETCH(QString, windowInfo);

    TestEnvironment env;
    QString restorePermissionsOf;
    QFile::Permissions permissions;
    quint64 sizeLimit = 0;
    switch (fault) {
    case Fault::None:
    case Fault::ReadOnlyDatabase:
    case Fault::ReadOnlyFolder:
    case Fault::FullDisk:
    case Fault::Locked:
    case Fault::BadAlias:
        break;
    case Fault::MissingTable:
        env.Exec(QStringLiteral("DROP TABLE Pga_AlimentatieAlg"));
        break;
    case Fault::MissingColumn:
        env.Exec(QStringLiteral("ALTER TABLE Pga_Alimentatie DROP COLUMN OMSCHRIJVING"));
        break;
    case Fault::CorruptFile:
        break;
    case Fault::WindowSettings: {
        QList<std::pair<QString, QString>> values;
        for (const QString& item : windowInfo.split(QLatin1Char(';'))) {
            values.append({item.section(QLatin1Char('='), 0, 0), item.section(QLatin1Char('='), 1)});
        }
        env.WriteWindowInfo(values);
        break;
    }
    case Fault::AmountOutOfRange:
        widenMoneyColumns(env);
        env.Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER) "
                                "VALUES (1, '5', 'Te groot', 4e18, '1')"));
        break;
    case Fault::TotalsOutOfRange:
        // Each line fits a money amount; their sum in category 1 does not. The line the user changes
        // stays the last one.
        widenMoneyColumns(env);
        for (int i = 0; i < 2; ++i) {
            env.Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER) "
                                    "VALUES (1, '1', 'Groot', 900000000000000, '1')"));
        }
        env.Exec(QStringLiteral("DELETE FROM Pga_Alimentatie WHERE ID = 1 AND OMSCHRIJVING = ?"), {kLine});
        env.Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER) "
                                "VALUES (1, '5', ?, 840.25, '1')"),
                 {kLine});
        break;
    case Fault::NotUtf8Text:
        env.Exec(
            QStringLiteral("UPDATE Pga_Alimentatie SET OMSCHRIJVING = %1 WHERE ID = 1 AND OMSCHRIJVING = ?")
                .arg(kNotUtf8),
            {kLine});
        break;
    }
    const QStringList before = dump(env);
    const QStringList otherTaxpayers = dump(env, kTables, QStringLiteral("ID <> 1"));
    const QStringList finalTotalsBefore =
        dump(env, {QStringLiteral("B_Totalen"), QStringLiteral("P_Totalen")});
    QByteArray fileBefore;
    switch (fault) {
    case Fault::ReadOnlyDatabase:
        env.SetReadOnly(true);
        break;
    case Fault::ReadOnlyFolder:
        restorePermissionsOf = env.Dir();
        permissions = QFile::permissions(restorePermissionsOf);
        QVERIFY(QFile::setPermissions(restorePermissionsOf,
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther |
                                          (fault == Fault::ReadOnlyFolder
                                               ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther
                                               : QFile::Permissions())));
        break;
    case Fault::FullDisk:
        sizeLimit = 1;
        break;
    case Fault::Locked:
        // SQLite locks the whole file for a writer; a server locks the rows it writes.
        if (env.OnServer()) {
            env.Exec(QStringLiteral("BEGIN"));
            env.Exec(QStringLiteral(
                         "UPDATE Pga_Alimentatie SET BEDRAG = BEDRAG WHERE ID = 1 AND OMSCHRIJVING = ?"),
                     {kLine});
        } else {
            env.Exec(QStringLiteral("BEGIN IMMEDIATE"));
            env.Exec(QStringLiteral("UPDATE Belplichtige SET P_NAAM = P_NAAM WHERE ID = 2"));
        }
        break;
    case Fault::CorruptFile: {
        env.ReadBack().close();
        QFile file(env.DatabasePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        QVERIFY(file.seek(0));
        file.write(QByteArray(int(size), '\x5a'));
        file.close();
        QFile::remove(env.DatabasePath() + QLatin1String("-wal"));
        QFile::remove(env.DatabasePath() + QLatin1String("-shm"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        fileBefore = file.readAll();
        break;
    }
    case Fault::BadAlias:
        if (env.OnServer()) {
            const QByteArray database = "Database=" + env.ServerDatabase().toUtf8();
            const QByteArray missing = database + "_bestaat_niet";
            env.WriteAliasesFile(env.AliasGroup(QStringLiteral("VAQ09")).replace(database, missing));
        } else {
            env.WriteAliasesFile(QByteArrayLiteral("[VAQ09]\nDriver=QSQLITE\nPath=\"") +
                                 QFile::encodeName(env.Dir()) +
                                 QByteArrayLiteral("/bestaat-niet\"\nDatabase=VAQ09.sqlite\n"));
        }
        break;
    default:
        break;
    }

    QString failure;
    const Seen seen = call(typeAmount, sizeLimit, closeBox, failure);

    if (fault == Fault::Locked) {
        env.Exec(QStringLiteral("ROLLBACK"));
    }
    if (!restorePermissionsOf.isEmpty()) {
        QFile::setPermissions(restorePermissionsOf, permissions);
    }
    env.SetReadOnly(false);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // What the user saw: these boxes and no others.
    QVERIFY2(seen.boxes.size() == boxes.size(),
             qPrintable(seen.boxes.join(QLatin1String("\n---\n")) + QLatin1String("\n---\n") + seen.errors +
                        QStringList(seen.items.keys()).join(QLatin1Char(' ')) +
                        QStringList(seen.items.values()).join(QLatin1Char(' '))));
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        QVERIFY2(seen.boxes.at(i).startsWith(boxes.at(i)),
                 qPrintable(seen.boxes.at(i) + QLatin1String("\n---\n") + boxes.at(i)));
    }
    // The call returned with the host given back, without the test having to break the window's loop.
    QCOMPARE(seen.items.value(QStringLiteral("shown")), QStringLiteral("yes"));
    QCOMPARE(seen.items.value(QStringLiteral("host hidden during the call")), QStringLiteral("yes"));
    QVERIFY2(seen.items.value(QStringLiteral("trapped")) == QLatin1String("no"), qPrintable(seen.errors));
    QCOMPARE(seen.items.value(QStringLiteral("declarant")), QStringLiteral("1"));
    QCOMPARE(seen.items.value(QStringLiteral("host visible after")), QStringLiteral("yes"));

    // What the database holds.
    if (fault == Fault::CorruptFile) {
        QFile file(env.DatabasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == fileBefore);
        return;
    }
    if (stored == Stored::Nothing) {
        QCOMPARE(dump(env), before);
        return;
    }
    const QString line = fault == Fault::NotUtf8Text ? QStringLiteral("OMSCHRIJVING = %1").arg(kNotUtf8)
                                                     : QStringLiteral("OMSCHRIJVING = '%1'").arg(kLine);
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 1 AND ") + line)
                 .toDouble(),
             typeAmount ? 1000.0 : 840.25);
    // The taxpayer, the general row and the other taxpayers' rows are as they were.
    const QStringList unchanged{QStringLiteral("Belplichtige"), QStringLiteral("Pga_AlimentatieAlg")};
    QCOMPARE(dump(env, unchanged), QStringList(before).filter(QRegularExpression(
                                       QStringLiteral("^(Belplichtige|Pga_AlimentatieAlg):"))));
    QCOMPARE(dump(env, kTables, QStringLiteral("ID <> 1")), otherTaxpayers);
    if (stored == Stored::LineWithoutSplit) {
        QCOMPARE(dump(env, {QStringLiteral("B_Totalen"), QStringLiteral("P_Totalen")}), finalTotalsBefore);
        return;
    }
    // 3600 + 3600 + 5000 + 1250.50 + 1000, split 75 / 25 and each part rounded up.
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT ALIMENTATIE FROM Tot_Pga WHERE ID = 1")).toDouble(),
             14450.5);
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT PGA_ALIMENTATIE FROM B_Totalen WHERE ID = 1")).toDouble(),
             10838.0);
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT PGA_ALIMENTATIE FROM P_Totalen WHERE ID = 1")).toDouble(),
             3613.0);
}

QTEST_MAIN(ReliabilityTest)
#include "ReliabilityTest.moc"
