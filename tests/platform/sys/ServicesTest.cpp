/*
 * Exercises the desktop services against the real system: starting and finding programs, the
 * screen's size and free area, fitting a window into that area, and hiding a host window by its
 * native id. The shell and the screen can be replaced by fixed answers; each setter returns what
 * was set before, and the tests hand back an empty value to return to the real desktop. These
 * replacements outlive a test function, so a test that sets one also has to clear it. The window
 * tests need a display on which windows really get exposed.
 */
#include "platform/sys/HostWindow.h"
#include "platform/sys/Screen.h"
#include "platform/sys/Shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

class ServicesTest : public QObject {
    Q_OBJECT

private slots:
    // A program is started without a shell: arguments that a shell would interpret arrive verbatim.
    void startProgramPassesArgumentsWithoutAShell() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("record-args"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes one argument per line to a temporary name and renames it when done.
        // The rename is a single step, so once the .out file exists it is complete.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out.tmp\"\n"
                     "mv \"$0.out.tmp\" \"$0.out\"\n");
        // Closing flushes the script, and Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        QVERIFY(
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        // A shell would run touch at the semicolon and leave the file pwned behind, expand $HOME
        // and split "two words". Each argument thus shows a different kind of interpretation.
        const QString sneaky = QStringLiteral("x; touch ") + dir.filePath(QStringLiteral("pwned"));
        const QStringList arguments{sneaky, QStringLiteral("$HOME"), QStringLiteral("two words")};
        QVERIFY(MakeDesktopShell()->StartProgram(program, arguments));

        QFile out(program + QStringLiteral(".out"));
        // The script may still be running when StartProgram returns, so its result is polled for
        // up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(out.exists(), 10000);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(out.readAll()), arguments.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    }

    void startProgramReportsAMissingProgram() {
        QVERIFY(!MakeDesktopShell()->StartProgram(QStringLiteral("/nonexistent/folder/calc"), {}));
    }

    void findProgramSearchesThePath() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // An empty file will do, since the tool is looked up but not run; what counts is that it
        // is found on the path with its execute bit set.
        QFile tool(dir.filePath(QStringLiteral("pga-fake-tool")));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.close();
        QVERIFY(tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
        const std::unique_ptr<ShellSeam> shell = MakeDesktopShell();
        const QString found = shell->FindProgram(QStringLiteral("pga-fake-tool"));
        const QString missing = shell->FindProgram(QStringLiteral("pga-no-such-tool"));
        // Put back before the checks, because a failing QCOMPARE leaves the function at once and
        // the changed PATH would stay for the tests that follow.
        qputenv("PATH", oldPath);
        QCOMPARE(found, dir.filePath(QStringLiteral("pga-fake-tool")));
        QVERIFY(missing.isEmpty());
    }

    void installedSeamIsReplacedAndRestored() {
        // Answers with constants that differ from the real ones, so the checks can tell which seam
        // Shell() used.
        class Fixed final : public ShellSeam {
        public:
            bool OpenDocument(const QString&) override { return false; }
            bool StartProgram(const QString&, const QStringList&) override { return false; }
            QString ExecutablePath() override { return QStringLiteral("/opt/host/host"); }
            QString CurrentFolder() override { return QStringLiteral("/work"); }
            QString FindProgram(const QString&) override { return QString(); }
        };
        std::unique_ptr<ShellSeam> real = SetShellSeam(std::make_unique<Fixed>());
        QCOMPARE(Shell().ExecutablePath(), QStringLiteral("/opt/host/host"));
        // Passing null removes the replacement and hands it back to the caller, who owns it from
        // then on. Afterwards Shell() answers from the running process again.
        std::unique_ptr<ShellSeam> fixed = SetShellSeam(nullptr);
        QVERIFY(dynamic_cast<Fixed*>(fixed.get()) != nullptr);
        QCOMPARE(Shell().ExecutablePath(), QCoreApplication::applicationFilePath());
        QCOMPARE(Shell().CurrentFolder(), QDir::currentPath());
    }

    void screenSizeCanBeFixed() {
        const QSize real = QGuiApplication::primaryScreen()->size();
        QVERIFY(real.isValid());
        // The setter returns the previous override. nullopt here also proves that no earlier test
        // left one behind.
        QCOMPARE(SetScreenSizeOverride(QSize(1024, 768)), std::nullopt);
        QCOMPARE(PrimaryScreenSize(), QSize(1024, 768));
        QCOMPARE(SetScreenSizeOverride(std::nullopt), std::optional<QSize>(QSize(1024, 768)));
        QCOMPARE(PrimaryScreenSize(), real);
    }

    // The sources rank in order: a fixed area wins, then the whole of a fixed screen, then what
    // the real screen reports. Clearing the area at 1024 x 728 therefore falls back to 1024 x 768
    // and not to the real area; that returns only when the screen override is cleared too.
    void availableAreaFollowsTheFixedScreen() {
        const QRect real = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(PrimaryScreenAvailableArea(), real);
        SetScreenSizeOverride(QSize(1024, 768));
        QCOMPARE(PrimaryScreenAvailableArea(), QRect(0, 0, 1024, 768));
        QCOMPARE(SetAvailableAreaOverride(QRect(0, 0, 1024, 728)), std::nullopt);
        QCOMPARE(PrimaryScreenAvailableArea(), QRect(0, 0, 1024, 728));
        QCOMPARE(PrimaryScreenSize(), QSize(1024, 768)); // the task bar is still part of the screen
        QCOMPARE(SetAvailableAreaOverride(std::nullopt), std::optional<QRect>(QRect(0, 0, 1024, 728)));
        QCOMPARE(PrimaryScreenAvailableArea(), QRect(0, 0, 1024, 768));
        SetScreenSizeOverride(std::nullopt);
        QCOMPARE(PrimaryScreenAvailableArea(), real);
    }

    // A task bar of 40 pixels at the bottom of a 1024 x 768 screen; windows no smaller than 600 x 400.
    void fitIntoArea_data() {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside: as it is") << QRect(40, 30, 700, 500) << QRect(40, 30, 700, 500);
        QTest::newRow("the whole area") << QRect(0, 0, 1024, 728) << QRect(0, 0, 1024, 728);
        QTest::newRow("the screen's size: cut to the area")
            << QRect(0, 0, 1024, 768) << QRect(0, 0, 1024, 728);
        // The corner stays and the size gives way: 1024 - 40 = 984 wide and 728 - 30 = 698 high,
        // both above the smallest size.
        QTest::newRow("past the right and bottom: smaller")
            << QRect(40, 30, 1024, 728) << QRect(40, 30, 984, 698);
        QTest::newRow("smaller down to the smallest")
            << QRect(400, 300, 1000, 700) << QRect(400, 300, 624, 428);
        // Width and height are settled separately. 1024 - 100 = 924 is wide enough, so the width
        // shrinks in place; 728 - 500 = 228 is below 400, so the height stays 700 and the top
        // moves to 728 - 700 = 28.
        QTest::newRow("narrower where it stands, moved up")
            << QRect(100, 500, 1000, 700) << QRect(100, 28, 924, 700);
        // Only 124 by 128 pixels remain from this corner, less than the smallest size both ways,
        // so the window keeps its size and moves to 1024 - 800 = 224 and 728 - 600 = 128.
        QTest::newRow("near the corner: moved in whole")
            << QRect(900, 600, 800, 600) << QRect(224, 128, 800, 600);
        QTest::newRow("smaller than the smallest near the corner: moved in, not made larger")
            << QRect(900, 600, 300, 200) << QRect(724, 528, 300, 200);
        // The size is cut to the area first, 1040 x 744 to 1024 x 728, and after that only the
        // corner 0, 0 is possible.
        QTest::newRow("above and left of the area: moved in")
            << QRect(-8, -8, 1040, 744) << QRect(0, 0, 1024, 728);
        QTest::newRow("far away") << QRect(50000, -50000, 700, 500) << QRect(324, 0, 700, 500);
        QTest::newRow("larger than the area everywhere")
            << QRect(-100, -100, 5000, 5000) << QRect(0, 0, 1024, 728);
    }

    void fitIntoArea() {
        QFETCH(QRect, wanted);
        QFETCH(QRect, expected);
        QCOMPARE(FitIntoArea(wanted, QRect(0, 0, 1024, 728), QSize(600, 400)), expected);
    }

    void fitIntoAnAreaSmallerThanTheSmallest() {
        // A task bar on the left of a small screen: the area wins over the smallest size.
        QCOMPARE(FitIntoArea(QRect(0, 0, 800, 600), QRect(60, 0, 580, 480), QSize(600, 400)),
                 QRect(60, 0, 580, 480));
        // The width of 600 is cut to the area's 580, which fixes the left edge at 60. Below 300
        // only 180 pixels remain, under the smallest 400, so the height stays and the top moves to
        // 480 - 400 = 80.
        QCOMPARE(FitIntoArea(QRect(300, 300, 600, 400), QRect(60, 0, 580, 480), QSize(600, 400)),
                 QRect(60, 80, 580, 400));
    }

    void hostWindowOfThisProcessIsHiddenAndRestored() {
        QWidget host;
        host.setWindowTitle(QStringLiteral("host"));
        host.resize(300, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // winId creates the native window if there is none yet; the id is valid as long as that
        // window lives.
        const quintptr id = static_cast<quintptr>(host.winId());

        QVERIFY(HideHostWindow(id));
        QVERIFY(!host.isVisible());
        QVERIFY(host.isHidden());

        QVERIFY(RestoreHostWindow(id));
        QVERIFY(host.isVisible());

        host.showMaximized();
        QVERIFY(host.isMaximized());
        QVERIFY(HideHostWindow(id));
        QVERIFY(!host.isVisible());
        QVERIFY(RestoreHostWindow(id));
        QVERIFY(host.isVisible());
        // Restoring brings a maximized window back at normal size: the state from before the
        // hiding is not kept.
        QCOMPARE(host.windowState(), Qt::WindowNoState);
    }

    // The same round trip for a bare QWindow, which no QWidget stands behind, so a lookup among
    // the widgets alone would not find it.
    void plainQtWindowIsHiddenAndRestored() {
        QWindow host;
        host.resize(300, 200);
        host.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const quintptr id = static_cast<quintptr>(host.winId());
        QVERIFY(HideHostWindow(id));
        QVERIFY(!host.isVisible());
        QVERIFY(RestoreHostWindow(id));
        QVERIFY(host.isVisible());
        QCOMPARE(host.windowStates(), Qt::WindowNoState);
    }

    void unknownHandlesAreLeftAlone() {
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QWidget neverShown; // has no native window, so no id can name it
        const quintptr unknown = static_cast<quintptr>(other.winId()) + 0x10000;
        QVERIFY(!HideHostWindow(unknown));
        QVERIFY(!HideHostWindow(0));
        QVERIFY(!RestoreHostWindow(unknown));
        QVERIFY(other.isVisible());
        // Calling winId on a widget without a native window would create one. The search for an id
        // must therefore skip such widgets, and this attribute shows whether it did.
        QVERIFY(!neverShown.testAttribute(Qt::WA_WState_Created));
    }
};

// Creates a full application object before the tests run, which the widgets and the screen queries
// need.
QTEST_MAIN(ServicesTest)

#include "ServicesTest.moc"
