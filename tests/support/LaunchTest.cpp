#include "fixtures/Files.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/ShellRecorder.h"
#include "support/HelpAndCalculator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(TLaunchOutcome)

class LaunchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<InstalledShellRecorder> m_shell;
    std::unique_ptr<InstalledMessageBoxRecorder> m_boxes;
    // The PATH of the test run, saved once before the first init() replaces it.
    QByteArray m_path;
    std::unique_ptr<QTemporaryDir> m_pathFolders; // holds "first" and "second", both on PATH in that order
    // The folder the recorder reports as current; the working directory of the process itself is
    // not changed.
    std::unique_ptr<QTemporaryDir> m_cwd;
    // The folder in which the reported executable "host" would lie. No such file is created, only
    // its path is used.
    std::unique_ptr<QTemporaryDir> m_exeFolder;

private slots:
    void initTestCase() { m_path = qgetenv("PATH"); }

    void init() {
        m_pathFolders = std::make_unique<QTemporaryDir>();
        m_cwd = std::make_unique<QTemporaryDir>();
        m_exeFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pathFolders->isValid() && m_cwd->isValid() && m_exeFolder->isValid());
        QVERIFY(QDir(m_pathFolders->path()).mkdir(QStringLiteral("first")));
        QVERIFY(QDir(m_pathFolders->path()).mkdir(QStringLiteral("second")));
        // Only the test's folders are searched, so calculators installed on this machine play no part.
        qputenv("PATH",
                QFile::encodeName(m_pathFolders->filePath(QStringLiteral("first")) + QLatin1Char(':') +
                                  m_pathFolders->filePath(QStringLiteral("second"))));
        m_shell = std::make_unique<InstalledShellRecorder>();
        m_shell->currentFolder = m_cwd->path();
        m_shell->executablePath = m_exeFolder->filePath(QStringLiteral("host"));
        m_boxes = std::make_unique<InstalledMessageBoxRecorder>();
    }

    void cleanup() {
        m_shell.reset();
        m_boxes.reset();
        qputenv("PATH", m_path);
    }

    // Which fake programs lie in which PATH folder, and which one is started: the first of the list of
    // desktop calculators that is found, whatever the order of the PATH folders.
    void calculatorStartsTheFirstDesktopCalculatorFound_data() {
        QTest::addColumn<QStringList>("inFirst");
        QTest::addColumn<QStringList>("inSecond");
        QTest::addColumn<QString>("started"); // "folder/name", or empty for none
        // Both programs lie in the same folder, so only their places in the list of calculators
        // can decide.
        QTest::newRow("kcalc before xcalc") << QStringList{QStringLiteral("xcalc"), QStringLiteral("kcalc")}
                                            << QStringList{} << QStringLiteral("first/kcalc");
        // The search goes name by name, not folder by folder: gnome-calculator in the second
        // folder wins although kcalc lies in the first.
        QTest::newRow("list order beats PATH order")
            << QStringList{QStringLiteral("kcalc")} << QStringList{QStringLiteral("gnome-calculator")}
            << QStringLiteral("second/gnome-calculator");
        QTest::newRow("galculator before mate-calc")
            << QStringList{QStringLiteral("mate-calc")} << QStringList{QStringLiteral("galculator")}
            << QStringLiteral("second/galculator");
        QTest::newRow("qalculate-gtk before xcalc")
            << QStringList{QStringLiteral("xcalc"), QStringLiteral("qalculate-gtk")} << QStringList{}
            << QStringLiteral("first/qalculate-gtk");
        QTest::newRow("only xcalc") << QStringList{} << QStringList{QStringLiteral("xcalc")}
                                    << QStringLiteral("second/xcalc");
        // Both files are executable and on PATH, but neither name is in the list. Nothing is
        // started and no message appears.
        QTest::newRow("none") << QStringList{QStringLiteral("bc"), QStringLiteral("Calc.exe")}
                              << QStringList{} << QString();
    }

    void calculatorStartsTheFirstDesktopCalculatorFound() {
        QFETCH(QStringList, inFirst);
        QFETCH(QStringList, inSecond);
        QFETCH(QString, started);
        for (const QString& name : inFirst) {
            MakeExecutable(m_pathFolders->filePath(QStringLiteral("first/") + name));
        }
        for (const QString& name : inSecond) {
            MakeExecutable(m_pathFolders->filePath(QStringLiteral("second/") + name));
        }
        // Not an executable: a plain file of a calculator's name is passed over.
        MakeFile(m_pathFolders->filePath(QStringLiteral("first/gnome-calculator.txt")));

        StartCalculator(QStringLiteral("Calculator"));

        QList<Launch> expected;
        if (!started.isEmpty()) {
            // The program itself with no arguments: no shell stands in between.
            expected.append({QStringLiteral("start"), m_pathFolders->filePath(started), {}});
        }
        QCOMPARE(m_shell->launches, expected);
        QVERIFY(m_boxes->Boxes().isEmpty());
    }

    void euroCalculatorIsOpenedFromTheCurrentFolder() {
        MakeExecutable(m_pathFolders->filePath(QStringLiteral("first/kcalc")));
        MakeFile(m_cwd->filePath(QStringLiteral("Calculator.exe")));
        StartCalculator(QStringLiteral("EuroCalc"));
        QCOMPARE(
            m_shell->launches,
            (QList<Launch>{{QStringLiteral("open"), m_cwd->filePath(QStringLiteral("Calculator.exe")), {}}}));
        QVERIFY(m_boxes->Boxes().isEmpty());
    }

    void missingEuroCalculatorIsPassedOverSilently() {
        MakeFile(m_exeFolder->filePath(QStringLiteral("Calculator.exe"))); // beside the host: not looked at
        StartCalculator(QStringLiteral("EuroCalc"));
        QVERIFY(m_shell->launches.isEmpty());
        QVERIFY(m_boxes->Boxes().isEmpty());
    }

    // Kinds are compared exactly: a different letter case or any other text starts nothing.
    void otherKindsStartNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("calculator") << QStringLiteral("calculator");
        QTest::newRow("CALCULATOR") << QStringLiteral("CALCULATOR");
        QTest::newRow("eurocalc") << QStringLiteral("eurocalc");
        QTest::newRow("Calculator with blank") << QStringLiteral("Calculator ");
        QTest::newRow("command text") << QStringLiteral("kcalc; touch x");
        QTest::newRow("empty") << QString();
    }

    void otherKindsStartNothing() {
        QFETCH(QString, kind);
        MakeExecutable(m_pathFolders->filePath(QStringLiteral("first/kcalc")));
        MakeFile(m_cwd->filePath(QStringLiteral("Calculator.exe")));
        StartCalculator(kind);
        QVERIFY(m_shell->launches.isEmpty());
        QVERIFY(m_boxes->Boxes().isEmpty());
    }

    // The two kinds take different routes: "Calculator" fails in StartProgram, "EuroCalc" in
    // OpenDocument.
    void anErrorOnTheWayShowsTheErrorBox_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Calculator") << QStringLiteral("Calculator");
        QTest::newRow("EuroCalc") << QStringLiteral("EuroCalc");
    }

    void anErrorOnTheWayShowsTheErrorBox() {
        QFETCH(QString, kind);
        MakeExecutable(m_pathFolders->filePath(QStringLiteral("first/kcalc")));
        MakeFile(m_cwd->filePath(QStringLiteral("Calculator.exe")));
        m_shell->failLaunches = true;
        StartCalculator(kind);
        QCOMPARE(m_shell->launches.size(), 1);
        QCOMPARE(m_boxes->Boxes().size(), 1);
        QCOMPARE(m_boxes->Boxes().at(0).Kind, TMsgKind::Error);
        QCOMPARE(m_boxes->Boxes().at(0).Text, QStringLiteral("Fout bij uitvoeren"));
    }

    void helpFileBesideTheExecutableIsOpened() {
        MakeFile(m_exeFolder->filePath(QStringLiteral("Vaq.chm")));
        MakeFile(m_cwd->filePath(QStringLiteral("Vaq.chm"))); // the current folder is not where help lives
        OpenHelpFile();
        QCOMPARE(
            m_shell->launches,
            (QList<Launch>{{QStringLiteral("open"), m_exeFolder->filePath(QStringLiteral("Vaq.chm")), {}}}));
        QVERIFY(m_boxes->Boxes().isEmpty());
    }

    void missingHelpFileIsPassedOverSilently() {
        MakeFile(m_cwd->filePath(QStringLiteral("Vaq.chm")));
        OpenHelpFile();
        QVERIFY(m_shell->launches.isEmpty());
        QVERIFY(m_boxes->Boxes().isEmpty());
    }

    // What each request tells its caller, so that the window can say what did not work: the help file and
    // the two calculators there or not, accepted or refused by the desktop, or failing on the way.
    void outcomeTellsWhatBecameOfIt_data() {
        QTest::addColumn<QString>("request"); // "help", or a calculator kind
        QTest::addColumn<bool>("present");    // the file or program is where it is looked for
        QTest::addColumn<int>("desktop");     // 0 accepts, 1 refuses, 2 raises an error
        QTest::addColumn<TLaunchOutcome>("outcome");
        QTest::addColumn<bool>("box"); // "Fout bij uitvoeren" shown
        const struct { const char* request; } requests[] = {{"help"}, {"Calculator"}, {"EuroCalc"}};
        for (const auto& r : requests) {
            const QString request = QString::fromLatin1(r.request);
            QTest::addRow("%s there", r.request) << request << true << 0 << TLaunchOutcome::Started << false;
            QTest::addRow("%s not there", r.request)
                << request << false << 0 << TLaunchOutcome::NotFound << false;
            QTest::addRow("%s refused", r.request)
                << request << true << 1 << TLaunchOutcome::Refused << false;
        }
        QTest::newRow("Calculator failing")
            << QStringLiteral("Calculator") << true << 2 << TLaunchOutcome::Failed << true;
        QTest::newRow("EuroCalc failing")
            << QStringLiteral("EuroCalc") << true << 2 << TLaunchOutcome::Failed << true;
        QTest::newRow("other kind") << QStringLiteral("calculator") << true << 0 << TLaunchOutcome::Ignored
                                    << false;
    }

    void outcomeTellsWhatBecameOfIt() {
        QFETCH(QString, request);
        QFETCH(bool, present);
        QFETCH(int, desktop);
        QFETCH(TLaunchOutcome, outcome);
        QFETCH(bool, box);
        if (present) {
            MakeFile(m_exeFolder->filePath(QStringLiteral("Vaq.chm")));
            MakeFile(m_cwd->filePath(QStringLiteral("Calculator.exe")));
            MakeExecutable(m_pathFolders->filePath(QStringLiteral("second/galculator")));
        }
        m_shell->refuseLaunches = desktop == 1;
        m_shell->failLaunches = desktop == 2;
        const TLaunchOutcome got =
            request == QLatin1String("help") ? OpenHelpFile() : StartCalculator(request);
        QCOMPARE(got, outcome);
        QCOMPARE(m_shell->launches.isEmpty(), !present || outcome == TLaunchOutcome::Ignored);
        QCOMPARE(!m_boxes->Boxes().isEmpty(), box);
    }

    void noWindowsFolderElsewhere() {
#ifdef Q_OS_WIN
        QVERIFY(QDir(GetWindowsFolder()).exists());
#else
        QVERIFY(GetWindowsFolder().isEmpty());
#endif
    }
};

QTEST_MAIN(LaunchTest)

#include "LaunchTest.moc"
