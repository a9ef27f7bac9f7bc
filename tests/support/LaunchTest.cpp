/*
 * Exercises StartCalculator, OpenHelpFile and GetWindowsFolder without opening or starting
 * anything on the desktop. Before each test init() makes fresh temporary folders, points PATH at
 * two of them and installs a recording shell and a recording message box through the seams. A test
 * lays out files, calls the function and then compares the recorded launches and boxes with what
 * it expects. Program lookup still goes through the real shell, so PATH and the execute bits of
 * the files matter. cleanup() must run after init() to take the recorders out and restore PATH.
 */
#include "platform/sys/Exception.h"
#include "platform/sys/Shell.h"
#include "platform/ui/MessageBox.h"
#include "support/HelpAndCalculator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One recorded request to the shell. The defaulted comparison covers every member, so comparing
// two lists checks the number of launches, their order, their kind and their arguments in one go.
struct Launch {
    QString kind; // "open" or "start"
    QString path;
    QStringList arguments;
    bool operator==(const Launch&) const = default;
};

// QCOMPARE finds this by argument-dependent lookup, so it has to stay in the namespace of Launch.
// It gives failure messages readable text: starting kcalc with arguments a and b reads "start
// /folder/kcalc a|b". The returned array is allocated by QTest::toString and freed by the test
// framework.
char* toString(const Launch& launch) {
    return QTest::toString(launch.kind + QLatin1Char(' ') + launch.path + QLatin1Char(' ') +
                           launch.arguments.join(QLatin1Char('|')));
}

// Records what would be opened or started; finds programs on the real search path.
class ShellRecorder final : public ShellSeam {
public:
    QList<Launch> launches;
    QString executablePath;
    QString currentFolder;
    bool failLaunches = false;

    bool OpenDocument(const QString& filePath) override {
        // Recorded before the possible throw, so a refused launch still counts as an attempt that
        // a test can check.
        launches.append({QStringLiteral("open"), filePath, {}});
        if (failLaunches) {
            throw Exception(QStringLiteral("desktop refused"));
        }
        return true;
    }
    bool StartProgram(const QString& program, const QStringList& arguments) override {
        launches.append({QStringLiteral("start"), program, arguments});
        if (failLaunches) {
            throw Exception(QStringLiteral("start refused"));
        }
        return true;
    }
    QString ExecutablePath() override { return executablePath; }
    QString CurrentFolder() override { return currentFolder; }
    // Forwarded rather than faked, so the tests exercise a real search through the folders that
    // init() puts in PATH.
    QString FindProgram(const QString& name) override { return m_real->FindProgram(name); }

private:
    // Used for FindProgram alone. Opening and starting stop at the recorder, so the fake programs
    // are never run.
    std::unique_ptr<ShellSeam> m_real = MakeDesktopShell();
};

struct Box {
    TMsgKind kind;
    QString text;
};

class BoxRecorder final : public MessageBoxSeam {
public:
    QList<Box> boxes;
    // Answers at once, so no test waits for a user. The caption is dropped; only the kind and the
    // text can be checked.
    TMsgResult Show(TMsgKind kind, const QString&, const QString& text) override {
        boxes.append({kind, text});
        return TMsgResult::Ok;
    }
    void Beep() override {}
};

// Writes a small script and gives its owner the right to execute it, which a newly written file
// lacks. A failing QVERIFY here marks the test as failed but returns from this helper only, so the
// calling test carries on.
void makeExecutable(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// Creates a one-byte file without setting an execute bit. The QFile destructor closes it, so the
// content is on disk when the helper returns.
void makeFile(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class LaunchTest : public QObject {
    Q_OBJECT

    ShellRecorder* m_shell = nullptr;
    // Like m_shell, a plain pointer to an object whose ownership init() has handed to the seam.
    // Use both only between init() and cleanup().
    BoxRecorder* m_boxes = nullptr;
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
        auto shell = std::make_unique<ShellRecorder>();
        shell->currentFolder = m_cwd->path();
        shell->executablePath = m_exeFolder->filePath(QStringLiteral("host"));
        // The pointer has to be taken before the move, because the local unique_ptr is empty
        // afterwards.
        m_shell = shell.get();
        SetShellSeam(std::move(shell));
        auto boxes = std::make_unique<BoxRecorder>();
        m_boxes = boxes.get();
        SetMessageBoxSeam(std::move(boxes));
    }

    // Qt Test calls this after each test and data row, failed ones too, so a changed PATH does not
    // reach the next one.
    void cleanup() {
        SetShellSeam(nullptr);
        SetMessageBoxSeam(nullptr);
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
            makeExecutable(m_pathFolders->filePath(QStringLiteral("first/") + name));
        }
        for (const QString& name : inSecond) {
            makeExecutable(m_pathFolders->filePath(QStringLiteral("second/") + name));
        }
        // Not an executable: a plain file of a calculator's name is passed over.
        makeFile(m_pathFolders->filePath(QStringLiteral("first/gnome-calculator.txt")));

        StartCalculator(QStringLiteral("Calculator"));

        QList<Launch> expected;
        if (!started.isEmpty()) {
            // The program itself with no arguments: no shell stands in between.
            expected.append({QStringLiteral("start"), m_pathFolders->filePath(started), {}});
        }
        // With an empty "started" the expected list stays empty, so this also proves that nothing
        // was launched.
        QCOMPARE(m_shell->launches, expected);
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    // kcalc is on PATH as a decoy. The single "open" entry shows that this kind goes to the
    // desktop as a document and does not fall back on a desktop calculator.
    void euroCalculatorIsOpenedFromTheCurrentFolder() {
        makeExecutable(m_pathFolders->filePath(QStringLiteral("first/kcalc")));
        makeFile(m_cwd->filePath(QStringLiteral("Calculator.exe")));
        StartCalculator(QStringLiteral("EuroCalc"));
        QCOMPARE(
            m_shell->launches,
            (QList<Launch>{{QStringLiteral("open"), m_cwd->filePath(QStringLiteral("Calculator.exe")), {}}}));
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    void missingEuroCalculatorIsPassedOverSilently() {
        makeFile(m_exeFolder->filePath(QStringLiteral("Calculator.exe"))); // beside the host: not looked at
        StartCalculator(QStringLiteral("EuroCalc"));
        QVERIFY(m_shell->launches.isEmpty());
        QVERIFY(m_boxes->boxes.isEmpty());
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

    // Both a desktop calculator and Calculator.exe are in place, so a kind accepted by mistake
    // would leave a launch in the recorder.
    void otherKindsStartNothing() {
        QFETCH(QString, kind);
        makeExecutable(m_pathFolders->filePath(QStringLiteral("first/kcalc")));
        makeFile(m_cwd->filePath(QStringLiteral("Calculator.exe")));
        StartCalculator(kind);
        QVERIFY(m_shell->launches.isEmpty());
        QVERIFY(m_boxes->boxes.isEmpty());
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
        makeExecutable(m_pathFolders->filePath(QStringLiteral("first/kcalc")));
        makeFile(m_cwd->filePath(QStringLiteral("Calculator.exe")));
        m_shell->failLaunches = true;
        StartCalculator(kind);
        // One attempt and no retry. The exception ends inside StartCalculator, and the box shows a
        // fixed text instead of the exception's own.
        QCOMPARE(m_shell->launches.size(), 1);
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.at(0).kind, TMsgKind::Error);
        QCOMPARE(m_boxes->boxes.at(0).text, QStringLiteral("Fout bij uitvoeren"));
    }

    void helpFileBesideTheExecutableIsOpened() {
        makeFile(m_exeFolder->filePath(QStringLiteral("Vaq.chm")));
        makeFile(m_cwd->filePath(QStringLiteral("Vaq.chm"))); // the current folder is not where help lives
        OpenHelpFile();
        QCOMPARE(
            m_shell->launches,
            (QList<Launch>{{QStringLiteral("open"), m_exeFolder->filePath(QStringLiteral("Vaq.chm")), {}}}));
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    // The copy in the current folder is a decoy: it must be neither opened as a substitute nor
    // lead to an error box.
    void missingHelpFileIsPassedOverSilently() {
        makeFile(m_cwd->filePath(QStringLiteral("Vaq.chm")));
        OpenHelpFile();
        QVERIFY(m_shell->launches.isEmpty());
        QVERIFY(m_boxes->boxes.isEmpty());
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
