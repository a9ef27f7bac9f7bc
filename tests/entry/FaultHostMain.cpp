// A host that calls the module once and behaves as a user who wants to get out: it waits for the window,
// optionally types a new amount over the current payment line, then closes it (with F12, or with the close
// box) until the window is gone,
// answering each message box with Enter and the question whether to leave without saving with "Ja". With
// a file-size limit it first makes every further write of this process that would grow a file beyond the
// limit fail, as a full disk would. It tells on standard output what the user saw.
//
// Usage: entry_fault_host <module> <taxpayer ID> <type an amount: 0|1> <file-size limit in bytes, 0: none>
//                         <close by: f12|closebox>
//
// Output, one item a line: "box|<icon>|<text>" for each box (line breaks in the text as "\n"),
// "shown|yes|no", "host hidden during the call|yes|no", "closes|<closes tried>", "trapped|yes|no",
// "declarant|<code>", "host visible after|yes|no".
#include "ModuleLibrary.h"
#include "pga_alimentatie.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

constexpr int kPollMs = 10;
constexpr int kMaxCloses = 4;
const QString kLeaveQuestion = QStringLiteral("Wijzigingen niet opslaan en sluiten?");

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

class User : public QObject {
public:
    User(const QWidget& host, bool typeAmount, rlim_t sizeLimit, bool closeBox)
        : m_host(host), m_typeAmount(typeAmount), m_sizeLimit(sizeLimit), m_closeBox(closeBox),
          m_deadline(30000) {}

    void Start() {
        QTimer::singleShot(0, this, [this] { poll(); });
    }
    void Stop() { m_running = false; }

    QStringList Boxes;
    bool Shown = false;
    bool HostHidden = false;
    int Closes = 0;
    bool Trapped = false;

private:
    static QWidget* moduleWindow(QWidget* modal) {
        return modal != nullptr && modal->objectName() == QLatin1String("Frm_Hoofd") && modal->isVisible()
                   ? modal
                   : nullptr;
    }

    void poll() {
        if (!m_running) {
            return;
        }
        // Scheduled first: an action that opens a modal loop blocks, and the next poll runs inside it.
        QTimer::singleShot(kPollMs, this, [this] { poll(); });
        QWidget* modal = QApplication::activeModalWidget();
        if (m_deadline.hasExpired() && modal != nullptr) {
            // The user cannot get out: the test says so, and ends the loop itself so that it ends at all.
            Trapped = true;
            std::fprintf(stderr, "trapped in %s, focus on %s\n", modal->metaObject()->className(),
                         QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                     : "nothing");
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->done(QDialog::Rejected);
            }
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Boxes << QStringLiteral("box|%1|%2")
                         .arg(int(box->icon()))
                         .arg(box->text().replace(QLatin1Char('\n'), QLatin1String("\\n")));
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            if (box->text() == kLeaveQuestion && yes != nullptr) {
                yes->click();
            } else {
                QTest::keyClick(box, Qt::Key_Return);
            }
            return;
        }
        QWidget* window = moduleWindow(modal);
        if (window == nullptr) {
            return;
        }
        QWidget* focus = QApplication::focusWidget();
        if (Shown && (focus == nullptr || !window->isAncestorOf(focus))) {
            // As a user clicks on a window that lost the focus before typing into it.
            window->activateWindow();
            return;
        }
        QWidget* target = focus != nullptr && window->isAncestorOf(focus) ? focus : window;
        // The window has opened its tables and put the focus in the grid, or has given up on that.
        if (!Shown && !(focus != nullptr && window->isAncestorOf(focus)) && ++m_waitsForFocus < 200) {
            return;
        }
        if (!Shown) {
            Shown = true;
            HostHidden = !m_host.isVisible();
            if (m_sizeLimit > 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = m_sizeLimit;
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (m_typeAmount) {
                // To the amount column of the current (last) line, the amount typed over it.
                for (int i = 0; i < 3; ++i) {
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                                    Qt::Key_Right);
                }
                for (const char c : {'1', '0', '0', '0'}) {
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, c);
                }
            }
            return;
        }
        if (Closes < kMaxCloses) {
            ++Closes;
            if (m_closeBox) {
                // What the window system delivers for a click on the close box: a close event the
                // window's own code did not start.
                window->close();
            } else {
                QTest::keyClick(target, Qt::Key_F12);
            }
        }
    }

    const QWidget& m_host;
    bool m_typeAmount;
    rlim_t m_sizeLimit;
    bool m_closeBox;
    QDeadlineTimer m_deadline;
    bool m_running = true;
    int m_waitsForFocus = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 6) {
        std::fprintf(
            stderr,
            "usage: %s <module> <taxpayer ID> <type an amount: 0|1> <file-size limit> <f12|closebox>\n",
            argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    ModuleLibrary module(QString::fromLocal8Bit(argv[1]));
    if (!module.Load()) {
        std::fprintf(stderr, "%s\n", qPrintable(module.ErrorString()));
        return 1;
    }
    QWidget host;
    host.setWindowTitle(QStringLiteral("host"));
    host.setGeometry(20, 10, 400, 300);
    host.show();
    if (!QTest::qWaitForWindowExposed(&host)) {
        std::fprintf(stderr, "the host window was not shown\n");
        return 1;
    }
    User user(host, std::atoi(argv[3]) != 0, rlim_t(std::strtoull(argv[4], nullptr, 10)),
              qstrcmp(argv[5], "closebox") == 0);
    user.Start();
    const qint32 declarant =
        module.Call(qint32(std::atoi(argv[2])), quintptr(host.winId()), TPgaPlacement{20, 10, 800, 600});
    user.Stop();
    // What comes after the call may write again.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);

    for (const QString& box : user.Boxes) {
        say(box);
    }
    say(QStringLiteral("shown|") + yesNo(user.Shown));
    say(QStringLiteral("host hidden during the call|") + yesNo(user.HostHidden));
    say(QStringLiteral("closes|%1").arg(user.Closes));
    say(QStringLiteral("trapped|") + yesNo(user.Trapped));
    say(QStringLiteral("declarant|%1").arg(declarant));
    say(QStringLiteral("host visible after|") + yesNo(host.isVisible()));
    module.Unload();
    return 0;
}
