#include "support/RegistrySettings.h"

#include "fixtures/TestEnvironment.h"
#include "platform/sys/Exception.h"
#include "support/SuiteConstants.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QTest>

namespace {

// The full key path. In the file the same key appears as the group [WindowInfo], without the part
// in front of it.
const QString WindowInfoKey = SuiteRegistryKey + WindowInfoSection;

} // namespace

class RegistrySettingsTest : public QObject {
    Q_OBJECT

private:
    // The registry file of a private config folder, written as a plain file, as another program would
    // leave it.
    QString iniPath() const { return m_env->RegistryFilePath(); }
    void writeIni(const QByteArray& content) { m_env->WriteRegistryFile(content); }

    struct WindowValues {
        qint32 left, top, width, height, tabHeight;
    };

    // The window's creation reads its settings through one reader, in this order with these defaults.
    static WindowValues readWindowValues() {
        const TRegistryIntegers settings(WindowInfoKey);
        // The values in a braced list are evaluated from left to right, so the reads happen in the
        // order written here.
        return {settings.Read(QStringLiteral("Left"), 0), settings.Read(QStringLiteral("Top"), 0),
                settings.Read(QStringLiteral("Width"), 1024), settings.Read(QStringLiteral("Height"), 768),
                settings.Read(QStringLiteral("TabHeight"), 30)};
    }

private slots:
    void init() { m_env = std::make_unique<TestEnvironment>(TestEnvironment::Content::NoDatabase); }
    void cleanup() { m_env.reset(); }

    // Pins the literal key and alias. In the C++ literal each backslash is doubled; the key itself
    // begins with a single one.
    void suiteKey() {
        QCOMPARE(WindowInfoKey, QStringLiteral("\\Software\\Vaq\\D2009\\WindowInfo"));
        QCOMPARE(QString(DatabaseAlias), QStringLiteral("VAQ09"));
    }

    void windowValues_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no settings file at all
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("no key") << QByteArray() << QList<int>{0, 0, 1024, 768, 30};
        // Width=800 stands in a group that is not asked for, so the default of 1024 must come
        // back.
        QTest::newRow("key in another group only")
            << QByteArray("[Other]\nWidth=800\n") << QList<int>{0, 0, 1024, 768, 30};
        QTest::newRow("only Width") << QByteArray("[WindowInfo]\nWidth=800\n")
                                    << QList<int>{0, 0, 800, 768, 30};
        // Values are signed: a window may lie partly to the left of the screen.
        QTest::newRow("negative Left")
            << QByteArray("[WindowInfo]\nLeft=-20\n") << QList<int>{-20, 0, 1024, 768, 30};
        QTest::newRow("all five") << QByteArray(
                                         "[WindowInfo]\nLeft=5\nTop=6\nWidth=700\nHeight=500\nTabHeight=24\n")
                                  << QList<int>{5, 6, 700, 500, 24};
        // 40000 is above 32767, the largest signed 16-bit number, and must arrive without wrapping
        // round to a negative value.
        QTest::newRow("TabHeight beyond 16 bits")
            << QByteArray("[WindowInfo]\nTabHeight=40000\n") << QList<int>{0, 0, 1024, 768, 40000};
    }

    void windowValues() {
        QFETCH(QByteArray, content);
        QFETCH(QList<int>, expected);
        // An empty row writes nothing, so the read meets a missing file rather than an empty one.
        if (!content.isEmpty()) {
            writeIni(content);
        }
        const WindowValues v = readWindowValues();
        // The extra parentheses keep the commas of the braced list from being taken as separators
        // between macro arguments.
        QCOMPARE((QList<int>{v.left, v.top, v.width, v.height, v.tabHeight}), expected);
    }

    // A value that is no number raises an error instead of giving the default of 30. It spoils
    // only its own read: Left and Width from the same group are still returned.
    void textTabHeightRaisesTheRegistryError() {
        writeIni("[WindowInfo]\nLeft=-20\nWidth=800\nTabHeight=abc\n");
        QCOMPARE(ReadRegistryInteger(WindowInfoKey, QStringLiteral("Left"), 0), -20);
        QCOMPARE(ReadRegistryInteger(WindowInfoKey, QStringLiteral("Width"), 1024), 800);
        QString message;
        try {
            ReadRegistryInteger(WindowInfoKey, QStringLiteral("TabHeight"), 30);
        } catch (const ERegistryException& error) {
            message = error.Message();
        }
        // If nothing was thrown the message is still empty, so this comparison fails then as well.
        QCOMPARE(message, QStringLiteral("Invalid data type for 'TabHeight'"));
    }

    void leadingSeparatorIsIgnored() {
        writeIni("[WindowInfo]\nWidth=800\n");
        // The default of 1 differs from the stored 800, so a key that is not found cannot pass
        // unnoticed.
        QCOMPARE(ReadRegistryInteger(QStringLiteral("Software\\Vaq\\D2009\\WindowInfo"),
                                     QStringLiteral("Width"), 1),
                 800);
        QCOMPARE(ReadRegistryInteger(WindowInfoKey, QStringLiteral("Width"), 1), 800);
    }

    // No caching: each call reads what is on disk now.
    void everyCallReadsAfresh() {
        writeIni("[WindowInfo]\nWidth=800\n");
        QCOMPARE(ReadRegistryInteger(WindowInfoKey, QStringLiteral("Width"), 1024), 800);
        writeIni("[WindowInfo]\nWidth=1280\nHeight=1000\n");
        QCOMPARE(ReadRegistryInteger(WindowInfoKey, QStringLiteral("Width"), 1024), 1280);
        QCOMPARE(ReadRegistryInteger(WindowInfoKey, QStringLiteral("Height"), 768), 1000);
        // With the file gone the last value, 1280, must not linger; the default is returned again.
        QVERIFY(QFile::remove(iniPath()));
        QCOMPARE(ReadRegistryInteger(WindowInfoKey, QStringLiteral("Width"), 1024), 1024);
    }

    // A reader looks the key up once, but reads each value as it is on disk then.
    void readerReadsEachValueAfresh() {
        writeIni("[WindowInfo]\nWidth=800\n");
        const TRegistryIntegers settings(WindowInfoKey);
        QCOMPARE(settings.Read(QStringLiteral("Width"), 1024), 800);
        writeIni("[WindowInfo]\nWidth=1280\nHeight=1000\n");
        QCOMPARE(settings.Read(QStringLiteral("Width"), 1024), 1280);
        // Height was not in the file when the reader was made, yet the same reader finds it.
        QCOMPARE(settings.Read(QStringLiteral("Height"), 768), 1000);
    }

    // A key that cannot be written counts as absent even for reading: the stored 800 is passed
    // over and the default of 1024 comes back.
    void readOnlyKeyGivesTheDefaults() {
        writeIni("[WindowInfo]\nWidth=800\n");
        QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        // Permission bits do not hold back root, so under that user the situation under test
        // cannot arise.
        if (QFileInfo(iniPath()).isWritable()) {
            QSKIP("The user may write any file (root): a read-only key cannot be set up");
        }
        QCOMPARE(ReadRegistryInteger(WindowInfoKey, QStringLiteral("Width"), 1024), 1024);
    }

    void colours_data() {
        QTest::addColumn<TWindowsColor>("value");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("ToolBarColor") << ToolBarColor << QColor(168, 168, 168);
        QTest::newRow("NoPartnerToolBarColor") << NoPartnerToolBarColor << QColor(255, 0, 0);
        QTest::newRow("MenuIconBackColor") << MenuIconBackColor << QColor(0, 128, 192);
        QTest::newRow("MenuSelectColor") << MenuSelectColor << QColor(170, 227, 255);
        QTest::newRow("MenuCheckedColor") << MenuCheckedColor << QColor(255, 128, 0);
        QTest::newRow("MenuColor") << MenuColor << QColor(255, 255, 255);
        // The lowest byte is red, the next green, the third blue: 0x0000FFFF gives red 255, green
        // 255 and blue 0. Read in the usual RRGGBB order it would be cyan.
        QTest::newRow("yellow tool bar of a partner") << TWindowsColor(0x0000FFFF) << QColor(255, 255, 0);
    }

    void colours() {
        QFETCH(TWindowsColor, value);
        QFETCH(QColor, expected);
        QCOMPARE(ColorFromWindowsValue(value), expected);
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
};

// No GUI application is needed, because QColor is a plain value type.
QTEST_GUILESS_MAIN(RegistrySettingsTest)
#include "RegistrySettingsTest.moc"
