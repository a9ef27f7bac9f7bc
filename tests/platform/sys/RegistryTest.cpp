#include "platform/sys/Registry.h"

#include "fixtures/TestHome.h"
#include "platform/sys/Exception.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString WindowInfoKey = QStringLiteral("\\Software\\Vaq\\D2009\\WindowInfo");

} // namespace

class RegistryTest : public QObject {
    Q_OBJECT

private:
    // The test's own home, whose config folder holds the settings file; the file is written as a plain
    // file, so the reader depends on nothing cached inside this process.
    std::unique_ptr<TestHome> m_home;
    QString iniPath() const { return m_home->RegistryFilePath(); }
    void writeIni(const QByteArray& content) { m_home->WriteRegistryFile(content); }

    // Opens the key in a registry of its own, so the caller's open key is not disturbed. The two
    // texts in angle brackets stand for outcomes without an error message; they differ from every
    // expected message, so a comparison fails and shows which one happened.
    QString readError(const QString& key, const QString& name) {
        TRegistry registry;
        if (!registry.OpenKey(key)) {
            return QStringLiteral("<key not opened>");
        }
        try {
            registry.ReadInteger(name);
        } catch (const ERegistryException& error) {
            return error.Message();
        }
        return QStringLiteral("<no error>");
    }

private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void missingFileOrKeyIsNotThere_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("key");
        QTest::newRow("no file") << QByteArray() << WindowInfoKey;
        QTest::newRow("other group only") << QByteArray("[Other]\nWidth=800\n") << WindowInfoKey;
        // A group header without values does not count as a key, so OpenKey fails just as it does
        // for an absent group.
        QTest::newRow("empty group") << QByteArray("[WindowInfo]\n") << WindowInfoKey;
        // The application's name picks the file: this key looks for D2010.ini, which does not
        // exist, although the same group stands in D2009.ini.
        QTest::newRow("other application") << QByteArray("[WindowInfo]\nWidth=800\n")
                                           << QStringLiteral("\\Software\\Vaq\\D2010\\WindowInfo");
        QTest::newRow("not below Software")
            << QByteArray("[WindowInfo]\nWidth=800\n") << QStringLiteral("\\Vaq\\D2009\\WindowInfo");
    }

    void missingFileOrKeyIsNotThere() {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        if (!content.isEmpty()) {
            writeIni(content);
        }
        TRegistry registry;
        QVERIFY(!registry.OpenKey(key));
        QVERIFY(!registry.HasOpenKey());
        QVERIFY(!registry.ValueExists(QStringLiteral("Width")));
        // Reading never creates the file or its folder.
        if (content.isEmpty()) {
            QVERIFY(!QFile::exists(iniPath()));
            QVERIFY(!QDir(m_home->ConfigDir() + QStringLiteral("/Vaq")).exists());
        }
    }

    void integerValues_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << QByteArray("Width=800") << 800;
        QTest::newRow("negative") << QByteArray("Left=-20") << -20;
        // 40000 is above 32767, so it would turn negative if it passed through a signed 16-bit
        // number.
        QTest::newRow("beyond 16 bits") << QByteArray("TabHeight=40000") << 40000;
        QTest::newRow("zero") << QByteArray("Top=0") << 0;
        QTest::newRow("largest") << QByteArray("Top=2147483647") << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int: the literal would have
        // a wider type before the minus is applied.
        QTest::newRow("smallest") << QByteArray("Top=-2147483648") << int(-2147483647 - 1);
        QTest::newRow("spaces around") << QByteArray("Height = 600 ") << 600;
    }

    void integerValues() {
        QFETCH(QByteArray, line);
        QFETCH(int, expected);
        // The group [Other] comes first and gives the same names the value 1. A reader that
        // ignored groups, or took the first match in the file, would return 1 instead of the
        // expected number.
        writeIni("[Other]\nWidth=1\nLeft=1\nTop=1\nHeight=1\nTabHeight=1\n[WindowInfo]\n" + line + "\n");
        // The name is whatever stands before the equals sign: "Left=-20" gives "Left", and "Height
        // = 600 " gives "Height" once the space is trimmed.
        const QString name = QString::fromLatin1(line.left(line.indexOf('='))).trimmed();
        TRegistry registry;
        QVERIFY(registry.OpenKey(WindowInfoKey));
        QVERIFY(registry.ValueExists(name));
        QCOMPARE(registry.ReadInteger(name), expected);
    }

    void leadingSeparatorIsOptional() {
        writeIni("[WindowInfo]\nWidth=800\n");
        TRegistry registry;
        // The path has no backslash in front and one too many at the end; both spellings must
        // reach the same group as WindowInfoKey.
        QVERIFY(registry.OpenKey(QStringLiteral("Software\\Vaq\\D2009\\WindowInfo\\")));
        QCOMPARE(registry.ReadInteger(QStringLiteral("Width")), 800);
    }

    void missingValueOfAnOpenKey() {
        writeIni("[WindowInfo]\nWidth=800\n");
        TRegistry registry;
        QVERIFY(registry.OpenKey(WindowInfoKey));
        QVERIFY(!registry.ValueExists(QStringLiteral("Height")));
        // ValueExists reports a missing value quietly, but ReadInteger throws and quotes the name
        // as it was asked for.
        QCOMPARE(readError(WindowInfoKey, QStringLiteral("Height")),
                 QStringLiteral("Failed to get data for 'Height'"));
    }

    void nonIntegerValuesRaiseTheRegistryError_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("text") << QByteArray("abc");
        QTest::newRow("decimal fraction") << QByteArray("30.5");
        QTest::newRow("number then text") << QByteArray("30px");
        // One more than the largest int. It must be refused and not wrap round to -2147483648.
        QTest::newRow("beyond 32 bits") << QByteArray("2147483648");
        QTest::newRow("hexadecimal") << QByteArray("0x1E");
        QTest::newRow("empty") << QByteArray("");
        // The whole text has to be a number; taking the 30 in front of the comma would hide a
        // damaged value.
        QTest::newRow("list") << QByteArray("30, 40");
    }

    void nonIntegerValuesRaiseTheRegistryError() {
        QFETCH(QByteArray, value);
        writeIni("[WindowInfo]\nWidth=800\nTabHeight=" + value + "\n");
        TRegistry registry;
        QVERIFY(registry.OpenKey(WindowInfoKey));
        // A value that exists may still be unreadable. Callers can tell the cases apart by the
        // message: "Failed to get data" for a missing value, "Invalid data type" for one that is
        // no integer.
        QVERIFY(registry.ValueExists(QStringLiteral("TabHeight")));
        QCOMPARE(readError(WindowInfoKey, QStringLiteral("TabHeight")),
                 QStringLiteral("Invalid data type for 'TabHeight'"));
        // The other values of the key are still fine.
        QCOMPARE(registry.ReadInteger(QStringLiteral("Width")), 800);
    }

    // The registry does not heed the case of key and value names: neither does the file that stands in
    // for it, down to the folder and file that the suite's and application's names give.
    void namesIgnoreCase_data() {
        QTest::addColumn<QString>("file"); // below the config folder
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected"); // -1: no such value
        const QString file = QStringLiteral("Vaq/D2009.ini");
        QTest::newRow("value name") << file << QByteArray("[WindowInfo]\nwidth=800\n") << WindowInfoKey
                                    << "Width" << 800;
        QTest::newRow("value name asked in capitals")
            << file << QByteArray("[WindowInfo]\nTabHeight=24\n") << WindowInfoKey << "TABHEIGHT" << 24;
        QTest::newRow("group") << file << QByteArray("[windowinfo]\nWidth=800\n") << WindowInfoKey << "Width"
                               << 800;
        QTest::newRow("key path") << file << QByteArray("[WindowInfo]\nWidth=800\n")
                                  << QStringLiteral("\\SOFTWARE\\vaq\\d2009\\WINDOWINFO") << "width" << 800;
        // On a case-sensitive file system this is a different path from the one iniPath gives, so
        // the lookup has to search the folder names as well as the file names.
        QTest::newRow("folder and file")
            << QStringLiteral("VAQ/d2009.INI") << QByteArray("[WindowInfo]\nWidth=800\n") << WindowInfoKey
            << "Width" << 800;
        // The exact match stands between the other two, so neither taking the first line nor
        // taking the last would give 800.
        QTest::newRow("the exact spelling first")
            << file << QByteArray("[WindowInfo]\nwidth=900\nWidth=800\nWIDTH=700\n") << WindowInfoKey
            << "Width" << 800;
        // Capitals sort before small letters, so WIDTH wins with 700 although width stands first
        // in the file. The order of the lines plays no part.
        QTest::newRow("else the first in alphabetical order")
            << file << QByteArray("[WindowInfo]\nwidth=900\nWIDTH=700\n") << WindowInfoKey << "Width" << 700;
        QTest::newRow("another name is still another value")
            << file << QByteArray("[WindowInfo]\nWidth2=800\n") << WindowInfoKey << "Width" << -1;
        // Left=1 is there so that [WindowInfo] has a value and the key opens; an empty group would
        // already fail at OpenKey.
        QTest::newRow("a group of another name holds nothing")
            << file << QByteArray("[WindowInfo2]\nWidth=800\n[WindowInfo]\nLeft=1\n") << WindowInfoKey
            << "Width" << -1;
    }

    void namesIgnoreCase() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, expected);
        const QString path = m_home->ConfigDir() + QLatin1Char('/') + file;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(out.write(content), content.size());
        }
        TRegistry registry;
        QVERIFY(registry.OpenKey(key));
        QCOMPARE(registry.ValueExists(value), expected != -1);
        if (expected != -1) {
            QCOMPARE(registry.ReadInteger(value), expected);
        } else {
            QCOMPARE(readError(key, value), QStringLiteral("Failed to get data for '%1'").arg(value));
        }
        QFile::remove(path);
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
    }

    void fileChangedOnDiskIsSeen() {
        writeIni("[WindowInfo]\nWidth=800\n");
        {
            TRegistry registry;
            QVERIFY(registry.OpenKey(WindowInfoKey));
            QCOMPARE(registry.ReadInteger(QStringLiteral("Width")), 800);
        }
        writeIni("[WindowInfo]\nWidth=1024\nLeft=-20\n");
        {
            TRegistry registry;
            QVERIFY(registry.OpenKey(WindowInfoKey));
            QCOMPARE(registry.ReadInteger(QStringLiteral("Width")), 1024);
            QCOMPARE(registry.ReadInteger(QStringLiteral("Left")), -20);
        }
        // Same size, later time stamp: a value changed while the key stays open is seen at the next read.
        TRegistry registry;
        QVERIFY(registry.OpenKey(WindowInfoKey));
        QCOMPARE(registry.ReadInteger(QStringLiteral("Left")), -20);
        // "-20" and "-30" are equally long, so the file's size does not give the change away.
        writeIni("[WindowInfo]\nWidth=1024\nLeft=-30\n");
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Two writes in quick succession can get the same time stamp on a coarse clock. Moving it
        // five seconds ahead makes the change certain to show. setFileTime works only on an open
        // file, hence the open call above.
        QVERIFY(
            file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(registry.ReadInteger(QStringLiteral("Left")), -30);
        // Gone from disk: the value is gone too.
        writeIni("[WindowInfo]\nWidth=1024\n");
        QVERIFY(!registry.ValueExists(QStringLiteral("Left")));
    }

    void readingNeverWrites() {
        // The comment line, the spaces around the equals sign and the invalid number are things
        // that a load and save would tend to alter or drop, so a byte comparison reveals any
        // rewrite.
        const QByteArray content("; kept as typed\n[WindowInfo]\nWidth = 800\nTabHeight=abc\n");
        writeIni(content);
        {
            // The block covers a good read, a missing value and a failing read, and destroys the
            // registry before the file is compared. A write postponed to the destructor would be
            // caught too.
            TRegistry registry;
            QVERIFY(registry.OpenKey(WindowInfoKey));
            QCOMPARE(registry.ReadInteger(QStringLiteral("Width")), 800);
            QVERIFY(!registry.ValueExists(QStringLiteral("Top")));
            QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.ReadInteger(QStringLiteral("TabHeight")));
        }
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    void readOnlyKeyIsNotOpenedForFullAccess() {
        writeIni("[WindowInfo]\nWidth=800\n");
        QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        // Permission bits do not bind root, so the file would still be writable and the first
        // OpenKey below would succeed.
        if (QFileInfo(iniPath()).isWritable()) {
            QSKIP("The user may write any file (root): a read-only key cannot be set up");
        }
        TRegistry registry;
        // Without a second argument OpenKey asks for full access, which needs a writable file. A
        // caller that only reads must pass Access::Read to open such a key.
        QVERIFY(!registry.OpenKey(WindowInfoKey));
        QVERIFY(registry.OpenKey(WindowInfoKey, TRegistry::Access::Read));
        QCOMPARE(registry.ReadInteger(QStringLiteral("Width")), 800);
    }
};

QTEST_GUILESS_MAIN(RegistryTest)
#include "RegistryTest.moc"
