// office_bench: an office of users on one PostgreSQL server. Worker processes, children of this program,
// each load the built module as a host does and call its entry point K times offscreen, each with an
// alias file of its own that points at the server. A call opens the worker's own taxpayer (one call in
// five the taxpayer all workers share), moves to one payment line in the grid, types a new amount over it
// and posts it with Enter, as a user does, and closes the window with F12. Rounds of 1, 10 and 50 workers
// run on the server, and one of a single worker on a SQLite file generated with the same data.
//
// A refused post (another user changed the line since it was read) shows the module's real message box;
// the worker answers it with the box's OK button, takes the line back with Escape and closes the window
// like any other call. A close that fails (the shared taxpayer's final totals written by another user since
// the window opened) leaves the window up; the worker presses F12 again and answers the question whether
// to leave without saving with "Ja". Each worker tells on standard output every post it saw acknowledged: the
// line, the amount the grid showed for it when the edit began, and the amount typed. After a round the lines
// in the database must be exactly what those posts leave: per line a chain of acknowledged posts, each one
// made on the amount the one before it wrote, from the amount before the round to the amount stored now.
//
// The server is a throwaway cluster this program starts with scripts/pg-cluster and removes at the end,
// also when the run fails or is interrupted; with PGA_PG_HOST set (and PGA_PG_PORT, PGA_PG_USER as
// scripts/pg-cluster prints them) it uses that server instead, in a database of its own that it drops.
//
// Usage: office_bench [calls per worker]
// The last four lines are the figures: lost updates, hung calls (over 30 s), the per-user throughput
// ratio (calls per second per worker, 50 workers over 1) and the postgres call ratio (median call on the
// server over the same call on the SQLite file, one worker, the first call of each left out).
#include "../common/Figures.h"
#include "../common/LoadedModule.h"
#include "hostdb/HostDatabase.h"
#include "pga_alimentatie.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kDefaultCalls = 100;
constexpr int kSharedTaxpayer = 1;
constexpr int kTaxpayers = 1000;
constexpr int kLinesPerTaxpayer = 10;
constexpr int kSharedLines = 3; // the shared taxpayer's calls meet on its first lines
constexpr int kHungMs = 30000;
constexpr int kSilentWorkerMs = 90000; // a worker that says nothing this long is stuck outside any call
const int kRounds[] = {1, 10, 50};
// Every amount a worker types is a whole number from here on; the generated amounts stay below it.
constexpr qint64 kFirstTyped = 1000000;

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------------
// The worker: one user at the module.

QWidget* moduleWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal->objectName() == QLatin1String("Frm_Hoofd") && modal->isVisible()
               ? modal
               : nullptr;
}

// The amount the grid shows, in whole units ("#,0": digits with thousands separators).
std::optional<qint64> shownAmount(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit() || c == QLatin1Char('-')) {
            digits += c;
        }
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString oneLine(QString text) {
    return text.replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

// Answers every message box as soon as it is up, as the user would: the question whether to leave
// without saving with "Ja", anything else with its OK button. Runs from its own timer, so it also runs in
// the box's own modal loop, which the key that raised the box is still waiting in.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start();
    }
    int Count() const { return int(m_texts.size()); }

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        const QString text = box->text();
        m_texts.push_back(text);
        say(QStringLiteral("box ") + oneLine(text));
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (yes != nullptr && text.contains(QLatin1String("niet opslaan"))) {
            yes->click();
        } else if (ok != nullptr) {
            ok->click();
        } else {
            box->reject();
        }
    }

    QTimer m_timer;
    std::vector<QString> m_texts;
};

class Worker {
public:
    Worker(int index, int ownTaxpayer, int calls, qint64 firstValue)
        : m_index(index), m_ownTaxpayer(ownTaxpayer), m_calls(calls), m_nextValue(firstValue),
          m_random(std::uint64_t(index) * 7919 + 17) {
        m_watchdog.setInterval(500);
        QObject::connect(&m_watchdog, &QTimer::timeout, &m_watchdog, [this] { watch(); });
    }

    int Run(LoadedModule& module, const QWidget& host) {
        m_watchdog.start();
        for (int call = 0; call < m_calls; ++call) {
            // One call in five on the shared taxpayer, spread over the workers.
            const bool shared = (call + m_index) % 5 == 0;
            m_taxpayer = shared ? kSharedTaxpayer : m_ownTaxpayer;
            m_row = std::uniform_int_distribution<int>(0, (shared ? kSharedLines : kLinesPerTaxpayer) -
                                                              1)(m_random);
            m_outcome = QStringLiteral("no-window");
            m_closes = 0;
            m_hung = false;
            ++m_generation;
            say(QStringLiteral("begin %1").arg(call));
            m_callTimer.start();
            const int generation = m_generation;
            QTimer::singleShot(0, [this, generation] { drive(generation); });
            module.Call(m_taxpayer, host);
            const double ms = double(m_callTimer.nsecsElapsed()) / 1e6;
            m_callTimer.invalidate();
            ++m_generation; // a step still queued belongs to the call that ended
            say(QStringLiteral("call %1 %2 %3 %4 %5 %6")
                    .arg(call)
                    .arg(m_taxpayer)
                    .arg(ms, 0, 'f', 3)
                    .arg(m_outcome)
                    .arg(m_closes)
                    .arg(m_hung ? 1 : 0));
        }
        return 0;
    }

private:
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The offscreen platform gives the activation to no window when a message box closes, where a window
    // manager gives it back to the window under the box; the user clicks that window before typing on.
    QWidget* keyTarget() {
        if (QApplication::focusWidget() == nullptr) {
            if (QWidget* window = moduleWindow()) {
                window->activateWindow();
                if (!QTest::qWaitForWindowActive(window, 1000)) {
                    say(QStringLiteral("inactive the window cannot be activated"));
                }
            }
        }
        return QApplication::focusWidget();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        if (QWidget* target = keyTarget()) {
            QTest::keyClick(target, Qt::Key(key), modifiers);
        }
        settle();
    }
    void type(const QString& text) {
        for (const QChar c : text) {
            if (QWidget* target = keyTarget()) {
                QTest::keyClick(target, c.toLatin1());
            }
        }
        settle();
    }
    QTableView* grid() const {
        QWidget* window = moduleWindow();
        return window != nullptr ? window->findChild<QTableView*>(QStringLiteral("DBGrid_Alimentatie"))
                                 : nullptr;
    }
    QString cell(int row, int column) const {
        QTableView* view = grid();
        return view != nullptr ? view->model()->data(view->model()->index(row, column)).toString()
                               : QString();
    }
    bool stillCurrent(int generation) const { return generation == m_generation; }

    // Waits for the window to stand with the focus in its grid, then edits the line and closes.
    void drive(int generation) {
        if (!stillCurrent(generation)) {
            return;
        }
        QTableView* view = grid();
        QWidget* focus = QApplication::focusWidget();
        if (view == nullptr || focus == nullptr || (focus != view && !view->isAncestorOf(focus))) {
            QTimer::singleShot(2, [this, generation] { drive(generation); });
            return;
        }
        editLine(*view);
        close(generation);
    }

    void editLine(QTableView& view) {
        press(Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < m_row; ++i) {
            press(Qt::Key_Down);
        }
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        if (view.currentIndex().row() != m_row || view.currentIndex().column() != 2) {
            m_outcome = QStringLiteral("not-on-the-line");
            return;
        }
        const QString description = cell(m_row, 1);
        const qint64 value = m_nextValue++;
        const QString typed = QString::number(value);
        // The first key puts the line into edit, which reads it afresh; the amount cell still shows the
        // amount the post will be made on until Enter writes the typed text into it.
        type(typed.left(1));
        const std::optional<qint64> basis = shownAmount(cell(m_row, 2));
        type(typed.mid(1));
        const int rowsBefore = view.model()->rowCount();
        const int boxesBefore = m_boxes.Count();
        press(Qt::Key_Return);
        const QString basisText = basis ? QString::number(*basis) : QStringLiteral("?");
        if (m_boxes.Count() > boxesBefore) {
            m_outcome = QStringLiteral("refused");
            say(QStringLiteral("refused %1 %2 %3").arg(m_taxpayer).arg(value).arg(description));
            // Back to the line as stored: the cell first, then the row.
            press(Qt::Key_Escape);
            press(Qt::Key_Escape);
            return;
        }
        if (view.model()->rowCount() == rowsBefore + 1 && view.currentIndex().row() == rowsBefore) {
            m_outcome = QStringLiteral("posted");
            say(QStringLiteral("ack %1 %2 %3 %4").arg(m_taxpayer).arg(basisText).arg(value).arg(description));
            return;
        }
        m_outcome = QStringLiteral("not-posted");
        say(QStringLiteral("unposted %1 %2 %3").arg(m_taxpayer).arg(value).arg(description));
    }

    // F12 until the window is gone; a close that fails leaves the window up, and the next one asks
    // whether to leave without saving.
    void close(int generation) {
        if (!stillCurrent(generation) || moduleWindow() == nullptr) {
            return;
        }
        if (m_closes >= 5) {
            return; // the watchdog takes over
        }
        ++m_closes;
        press(Qt::Key_F12);
        QTimer::singleShot(20, [this, generation] { close(generation); });
    }

    // A call over the limit is hung: said once, and its modal windows are ended so the worker goes on.
    void watch() {
        if (!m_callTimer.isValid() || m_callTimer.elapsed() < kHungMs) {
            return;
        }
        if (!m_hung) {
            m_hung = true;
            say(QStringLiteral("hung %1").arg(m_taxpayer));
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->done(QDialog::Rejected);
            } else {
                modal->hide();
            }
        }
    }

    int m_index;
    int m_ownTaxpayer;
    int m_calls;
    qint64 m_nextValue;
    std::mt19937_64 m_random;
    BoxAnswerer m_boxes;
    QTimer m_watchdog;
    QElapsedTimer m_callTimer;
    int m_generation = 0;
    int m_taxpayer = 0;
    int m_row = 0;
    int m_closes = 0;
    bool m_hung = false;
    QString m_outcome;
};

void redirect(const char* name, const QString& value) {
    qputenv(name, QFile::encodeName(value));
}

// office_bench --worker FOLDER INDEX TAXPAYER CALLS FIRSTVALUE
int runWorker(int argc, char* argv[]) {
    prctl(PR_SET_PDEATHSIG, SIGKILL); // orphaned, it must not go on typing
    const QString folder = QFile::decodeName(argv[2]);
    // A private world per user: the alias file and the config folder in the worker's own folder.
    redirect("VAQ_ALIASES", folder + QLatin1String("/Aliases.ini"));
    redirect("HOME", folder + QLatin1String("/home"));
    redirect("XDG_CONFIG_HOME", folder + QLatin1String("/home/.config"));
    redirect("XDG_DATA_HOME", folder + QLatin1String("/home/.local/share"));
    redirect("XDG_RUNTIME_DIR", folder + QLatin1String("/runtime"));
    QDir().mkpath(folder + QLatin1String("/runtime"));
    QFile::setPermissions(folder + QLatin1String("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The offscreen platform says at every window that it cannot size it to its hints; fifty workers
    // saying it would bury what the bench reports.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.contains(QLatin1String("does not support propagateSizeHints"))) {
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        }
    });
    QApplication app(argc, argv);
    LoadedModule module(QStringLiteral(PGA_MODULE_PATH));
    if (!module.Usable()) {
        say(QStringLiteral("failed ") + module.Error());
        return 1;
    }
    QWidget host;
    host.setWindowTitle(QStringLiteral("office_bench host"));
    host.setGeometry(10, 10, 640, 480);
    host.show();
    Worker worker(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoll(argv[6]));
    say(QStringLiteral("ready"));
    char line[16] = {};
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        return 1;
    }
    const int result = worker.Run(module, host);
    say(QStringLiteral("done"));
    return result;
}

// ---------------------------------------------------------------------------------------------------
// The bench.

struct ClusterStop {
    char script[4096] = {};
    char folder[4096] = {};
    bool armed = false;
};
ClusterStop g_stop;
// The bench's temporary folder, for an interrupted run, which leaves main without its destructors.
char g_workFolder[4096] = {};

void run(char* const args[]) {
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args, environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

void stopCluster() {
    if (!g_stop.armed) {
        return;
    }
    g_stop.armed = false;
    char stop[] = "stop";
    char* args[] = {g_stop.script, stop, g_stop.folder, nullptr};
    run(args);
}

void stopOnSignal(int signal) {
    stopCluster();
    if (g_workFolder[0] != 0) {
        char rm[] = "/bin/rm";
        char recursive[] = "-rf";
        char* args[] = {rm, recursive, g_workFolder, nullptr};
        run(args);
    }
    std::_Exit(128 + signal);
}

struct Server {
    hostdb::ServerDatabase Admin; // the maintenance database, to create and drop ours
    hostdb::ServerDatabase Database;
    bool OwnCluster = false;
    qint64 Postmaster = 0; // the server's process, when the bench started it
};

void exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        throw std::runtime_error(QString(sql + QLatin1String(": ") + query.lastError().text()).toStdString());
    }
}

// The processor time of a local server so far, in seconds: the postmaster's own, that of the backends it
// has reaped, and that of those still running. -1 when it cannot be read.
double serverCpuSeconds(qint64 postmaster) {
    if (postmaster <= 0) {
        return -1;
    }
    const double tick = double(sysconf(_SC_CLK_TCK));
    // Fields after the command's closing parenthesis: state is the 3rd of /proc/PID/stat, ppid the 4th,
    // utime, stime, cutime and cstime the 14th to 17th.
    const auto fields = [](qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            return QList<QByteArray>();
        }
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2).split(' ');
    };
    const QList<QByteArray> own = fields(postmaster);
    if (own.size() < 15) {
        return -1;
    }
    double ticks =
        own.at(11).toDouble() + own.at(12).toDouble() + own.at(13).toDouble() + own.at(14).toDouble();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == postmaster) {
            continue;
        }
        const QList<QByteArray> child = fields(pid);
        if (child.size() >= 13 && child.at(1).toLongLong() == postmaster) {
            ticks += child.at(11).toDouble() + child.at(12).toDouble();
        }
    }
    return ticks / tick;
}

// Starts the throwaway cluster, or takes the one the environment names.
Server startServer(const QString& clusterFolder) {
    Server server;
    if (!qEnvironmentVariableIsEmpty("PGA_PG_HOST")) {
        server.Admin.Host = qEnvironmentVariable("PGA_PG_HOST");
        server.Admin.Port = qEnvironmentVariableIntValue("PGA_PG_PORT");
        server.Admin.User = qEnvironmentVariable("PGA_PG_USER");
    } else {
        std::snprintf(g_stop.script, sizeof g_stop.script, "%s", PGA_CLUSTER_SCRIPT);
        std::snprintf(g_stop.folder, sizeof g_stop.folder, "%s",
                      QFile::encodeName(clusterFolder).constData());
        g_stop.armed = true; // from here on every way out removes the folder again
        QProcess start;
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(QStringLiteral(PGA_CLUSTER_SCRIPT), {QStringLiteral("start"), clusterFolder});
        if (!start.waitForFinished(120000) || start.exitStatus() != QProcess::NormalExit ||
            start.exitCode() != 0) {
            throw std::runtime_error("scripts/pg-cluster could not start a cluster");
        }
        for (const QByteArray& line : start.readAllStandardOutput().split('\n')) {
            const QByteArray value = line.mid(line.indexOf('=') + 1);
            if (line.startsWith("PGA_PG_HOST=")) {
                server.Admin.Host = QString::fromLocal8Bit(value);
            } else if (line.startsWith("PGA_PG_PORT=")) {
                server.Admin.Port = value.toInt();
            } else if (line.startsWith("PGA_PG_USER=")) {
                server.Admin.User = QString::fromLocal8Bit(value);
            }
        }
        server.OwnCluster = true;
        QFile pidFile(clusterFolder + QLatin1String("/data/postmaster.pid"));
        if (pidFile.open(QIODevice::ReadOnly)) {
            server.Postmaster = pidFile.readLine().trimmed().toLongLong();
        }
    }
    server.Admin.Database = QStringLiteral("postgres");
    server.Database = server.Admin;
    server.Database.Database = QStringLiteral("office_bench_%1").arg(QCoreApplication::applicationPid());
    return server;
}

void dropDatabase(const Server& server) {
    try {
        hostdb::WithServerDatabase(server.Admin, [&](QSqlDatabase& db) {
            exec(db, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(server.Database.Database));
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "office_bench: cannot drop the database: %s\n", error.what());
    }
}

// Drops the database (on a server the bench did not start) and removes the cluster (one it did), however
// main is left.
class ServerCleanup {
public:
    explicit ServerCleanup(const Server* server) : m_server(server) {}
    ~ServerCleanup() {
        if (m_server != nullptr && !m_server->OwnCluster && m_created) {
            dropDatabase(*m_server);
        }
        stopCluster();
    }
    ServerCleanup(const ServerCleanup&) = delete;
    ServerCleanup& operator=(const ServerCleanup&) = delete;
    void Created() { m_created = true; }

private:
    const Server* m_server;
    bool m_created = false;
};

// One payment line: its taxpayer and its description, which is unique within the taxpayer.
using LineKey = std::pair<int, QString>;

qint64 cents(const QVariant& stored) {
    return qint64(std::llround(stored.toString().toDouble() * 100.0));
}

// Every payment line of the taxpayers with the amount stored, in cents.
template <typename WithDb> std::map<LineKey, qint64> storedLines(const WithDb& withDb) {
    std::map<LineKey, qint64> lines;
    withDb([&](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!query.exec(QStringLiteral("SELECT ID, OMSCHRIJVING, BEDRAG FROM Pga_Alimentatie"))) {
            throw std::runtime_error(query.lastError().text().toStdString());
        }
        while (query.next()) {
            const LineKey key{query.value(0).toInt(), query.value(1).toString()};
            if (lines.count(key) != 0) {
                lines[{key.first, key.second + QLatin1String(" (twice)")}] = cents(query.value(2));
            } else {
                lines[key] = cents(query.value(2));
            }
        }
    });
    return lines;
}

struct Ack {
    std::optional<qint64> Basis; // whole units as the grid showed them; nullopt when unreadable
    qint64 Value = 0;            // whole units
};

struct WorkerReport {
    std::vector<double> CallMs;
    int Hung = 0;
    int Refused = 0;
    int Unposted = 0;
    int FailedCloses = 0; // calls whose window stayed up after the first F12
    int Boxes = 0;
    std::map<QString, int> BoxTexts;
    std::map<LineKey, std::vector<Ack>> Acks;
    std::set<std::pair<LineKey, qint64>> RefusedValues;
    QStringList CallLines; // what the worker said during the running call
    bool Began = false;    // a call is running
    bool Done = false;
    QString Failure;
};

struct RoundFigures {
    int Workers = 0;
    int Calls = 0;
    double WallSeconds = 0;
    double PerWorkerRate = 0;
    std::vector<double> CallMs;      // every call
    std::vector<double> LaterCallMs; // every call but each worker's first
    int Hung = 0;
    int Refused = 0;
    int Unposted = 0;
    int Acknowledged = 0;
    int FailedCloses = 0;
    int Boxes = 0;
    std::map<QString, int> BoxTexts;
    int Lost = 0;
    int RefusedButStored = 0;
    double WorkerCpuSeconds = 0;  // user and system time of the round's workers
    double ServerCpuSeconds = -1; // the server's, when it runs here
    QString Failure;
};

// A call that did not go as a plain edit goes to standard error with everything the worker said in it.
void parseWorkerLine(const QString& label, int worker, const QString& line, WorkerReport& report) {
    const QStringList parts = line.split(QLatin1Char(' '));
    const QString& kind = parts.value(0);
    report.CallLines << line;
    if (kind == QLatin1String("begin")) {
        report.Began = true;
        report.CallLines = QStringList{line};
    } else if (kind == QLatin1String("call") && parts.size() >= 7) {
        report.Began = false;
        report.CallMs.push_back(parts.at(3).toDouble());
        const bool hung = parts.at(6).toInt() != 0 || parts.at(3).toDouble() > kHungMs;
        report.FailedCloses += parts.at(5).toInt() > 1 ? 1 : 0;
        // Neither acknowledged nor refused: the window did not come up as expected, or the line did not
        // post without a box.
        const bool plain = parts.at(4) == QLatin1String("posted") || parts.at(4) == QLatin1String("refused");
        report.Unposted += plain ? 0 : 1;
        report.Hung += hung ? 1 : 0;
        if (hung || parts.at(4) != QLatin1String("posted") || parts.at(5).toInt() != 1 ||
            report.CallLines.size() > 3) {
            std::fprintf(stderr, "office_bench: %s worker %d:\n  %s\n", qPrintable(label), worker,
                         qPrintable(report.CallLines.join(QLatin1String("\n  "))));
        }
    } else if (kind == QLatin1String("ack") && parts.size() >= 5) {
        bool ok = false;
        const qint64 basis = parts.at(2).toLongLong(&ok);
        const LineKey key{parts.at(1).toInt(), parts.mid(4).join(QLatin1Char(' '))};
        report.Acks[key].push_back(
            {ok ? std::optional<qint64>(basis) : std::nullopt, parts.at(3).toLongLong()});
    } else if (kind == QLatin1String("refused") && parts.size() >= 4) {
        ++report.Refused;
        const LineKey key{parts.at(1).toInt(), parts.mid(3).join(QLatin1Char(' '))};
        report.RefusedValues.insert({key, parts.at(2).toLongLong()});
    } else if (kind == QLatin1String("box")) {
        ++report.Boxes;
        ++report.BoxTexts[line.mid(4)];
    } else if (kind == QLatin1String("done")) {
        report.Done = true;
    } else if (kind == QLatin1String("failed")) {
        report.Failure = line;
    }
}

// The lines against the acknowledged posts. Per line the posts form a chain: each was made on the amount
// the grid showed, which must be the one the post before it wrote (or, for the first, the amount stored
// before the round), and the last one's amount is what the database holds. A post off that chain was
// lost (its amount overwritten by a post that never saw it, or missing); an amount in the database that
// no acknowledged post wrote counts too, as does a line added or gone.
int lostUpdates(const std::map<LineKey, qint64>& before, const std::map<LineKey, qint64>& after,
                const std::map<LineKey, std::vector<Ack>>& acks,
                const std::set<std::pair<LineKey, qint64>>& refused, int& refusedButStored) {
    int lost = 0;
    std::set<LineKey> keys;
    for (const auto& [key, value] : before) {
        keys.insert(key);
    }
    for (const auto& [key, value] : after) {
        keys.insert(key);
    }
    for (const LineKey& key : keys) {
        const auto was = before.find(key);
        const auto now = after.find(key);
        const auto posted = acks.find(key);
        const std::vector<Ack> none;
        const std::vector<Ack>& posts = posted != acks.end() ? posted->second : none;
        if (was == before.end() || now == after.end()) {
            lost += 1 + int(posts.size());
            std::fprintf(stderr, "office_bench: line %d \"%s\" %s during the round\n", key.first,
                         qPrintable(key.second), was == before.end() ? "appeared" : "went");
            continue;
        }
        if (now->second % 100 == 0 && refused.count({key, now->second / 100}) != 0) {
            ++refusedButStored;
        }
        // The amount each post was made on: the typed amounts are whole and above all generated ones.
        const auto basisOf = [&](const Ack& ack) -> std::optional<qint64> {
            if (!ack.Basis) {
                return std::nullopt;
            }
            if (*ack.Basis >= kFirstTyped) {
                return *ack.Basis * 100;
            }
            // The grid rounds to whole units: a generated amount can only be the one before the round.
            return was->second < kFirstTyped * 100 && std::llabs(was->second - *ack.Basis * 100) <= 50
                       ? std::optional<qint64>(was->second)
                       : std::nullopt;
        };
        // Back from the stored amount: each amount is written by at most one post (they are unique).
        std::set<size_t> onChain;
        qint64 current = now->second;
        bool reachedStart = current == was->second;
        while (!reachedStart) {
            const auto writer = std::find_if(posts.begin(), posts.end(),
                                             [&](const Ack& ack) { return ack.Value * 100 == current; });
            if (writer == posts.end() || onChain.count(size_t(writer - posts.begin())) != 0) {
                break;
            }
            onChain.insert(size_t(writer - posts.begin()));
            const std::optional<qint64> basis = basisOf(*writer);
            if (!basis) {
                break;
            }
            current = *basis;
            reachedStart = current == was->second;
        }
        int lineLost = int(posts.size() - onChain.size());
        if (!reachedStart) {
            ++lineLost; // an amount in the chain that no acknowledged post wrote
        }
        if (lineLost > 0) {
            std::fprintf(
                stderr,
                "office_bench: line %d \"%s\": before %.2f, now %.2f, %zu acknowledged posts, %zu on "
                "the chain%s\n",
                key.first, qPrintable(key.second), double(was->second) / 100.0, double(now->second) / 100.0,
                posts.size(), onChain.size(),
                reachedStart ? "" : ", the chain does not reach the amount before the round");
        }
        lost += lineLost;
    }
    return lost;
}

void writeAliases(const QString& file, const QByteArray& group) {
    QFile aliases(file);
    if (!aliases.open(QIODevice::WriteOnly | QIODevice::Truncate) || aliases.write(group) != group.size()) {
        throw std::runtime_error("cannot write " + file.toStdString());
    }
}

QByteArray serverAlias(const hostdb::ServerDatabase& server) {
    return "[VAQ09]\nDriver=QPSQL\nHost=" + QFile::encodeName(server.Host) +
           "\nPort=" + QByteArray::number(server.Port) + "\nDatabase=" + server.Database.toUtf8() +
           "\nUser=" + server.User.toUtf8() + "\n";
}

template <typename Values> double percentile(Values values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// One round: `workers` processes, each on its own folder with the alias; the lines are read before and
// after it.
template <typename WithDb>
RoundFigures runRound(const QString& work, const QString& label, const QByteArray& alias, int workers,
                      const std::function<double()>& serverCpu, int calls, qint64 firstValue,
                      const WithDb& withDb) {
    RoundFigures figures;
    figures.Workers = workers;
    const std::map<LineKey, qint64> before = storedLines(withDb);

    std::vector<std::unique_ptr<QProcess>> processes;
    std::vector<WorkerReport> reports(static_cast<size_t>(workers));
    std::vector<QByteArray> pending(static_cast<size_t>(workers));
    std::vector<QElapsedTimer> lastHeard(static_cast<size_t>(workers));
    int ready = 0;
    int finished = 0;
    QEventLoop loop;
    for (int w = 0; w < workers; ++w) {
        const QString folder = QDir(work).filePath(QStringLiteral("%1-worker-%2").arg(label).arg(w));
        QDir().mkpath(folder + QLatin1String("/home/.config"));
        writeAliases(folder + QLatin1String("/Aliases.ini"), alias);
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcess* p = process.get();
        QObject::connect(p, &QProcess::readyReadStandardOutput, [&, p, w] {
            pending[size_t(w)] += p->readAllStandardOutput();
            lastHeard[size_t(w)].start();
            qsizetype end = 0;
            while ((end = pending[size_t(w)].indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending[size_t(w)].left(end));
                pending[size_t(w)].remove(0, end + 1);
                if (line == QLatin1String("ready")) {
                    ++ready;
                    loop.quit();
                } else {
                    parseWorkerLine(label, w, line, reports[size_t(w)]);
                }
            }
        });
        QObject::connect(p, &QProcess::finished, [&] {
            ++finished;
            loop.quit();
        });
        const int own = kSharedTaxpayer + 1 + w;
        // Amounts unique over the whole run: the round's base, then the worker's block.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--worker"), folder, QString::number(w), QString::number(own),
                  QString::number(calls), QString::number(firstValue + qint64(w) * 1000)});
        lastHeard[size_t(w)].start();
        processes.push_back(std::move(process));
    }
    QTimer tick;
    tick.setInterval(200);
    QObject::connect(&tick, &QTimer::timeout, [&] { loop.quit(); });
    tick.start();
    while (ready + finished < workers) {
        loop.exec();
    }
    if (finished > 0) {
        figures.Failure = QStringLiteral("a worker stopped before it was ready");
    }
    rusage childrenBefore = {};
    getrusage(RUSAGE_CHILDREN, &childrenBefore);
    const double serverBefore = serverCpu();
    // All at once: the round's time runs from here to the last worker's end.
    QElapsedTimer wall;
    wall.start();
    for (auto& process : processes) {
        process->write("go\n");
    }
    while (finished < workers) {
        loop.exec();
        for (int w = 0; w < workers; ++w) {
            QProcess& p = *processes[size_t(w)];
            if (p.state() != QProcess::NotRunning && lastHeard[size_t(w)].elapsed() > kSilentWorkerMs) {
                std::fprintf(stderr, "office_bench: %s worker %d said nothing for %d s: killed\n",
                             qPrintable(label), w, kSilentWorkerMs / 1000);
                p.kill();
                lastHeard[size_t(w)].start();
            }
        }
    }
    figures.WallSeconds = double(wall.nsecsElapsed()) / 1e9;
    for (auto& process : processes) {
        process->waitForFinished(5000);
    }
    rusage childrenAfter = {};
    getrusage(RUSAGE_CHILDREN, &childrenAfter);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    figures.WorkerCpuSeconds = seconds(childrenAfter.ru_utime) + seconds(childrenAfter.ru_stime) -
                               seconds(childrenBefore.ru_utime) - seconds(childrenBefore.ru_stime);
    // The workers' backends end with them; the postmaster counts their time once it has reaped them.
    QThread::msleep(300);
    const double serverAfter = serverCpu();
    if (serverBefore >= 0 && serverAfter >= 0) {
        figures.ServerCpuSeconds = serverAfter - serverBefore;
    }

    std::map<LineKey, std::vector<Ack>> acks;
    std::set<std::pair<LineKey, qint64>> refused;
    for (int w = 0; w < workers; ++w) {
        WorkerReport& r = reports[size_t(w)];
        if (r.Began) {
            ++r.Hung; // killed inside a call
        }
        if (!r.Done && figures.Failure.isEmpty()) {
            figures.Failure = QStringLiteral("worker %1 did not finish %2").arg(w).arg(r.Failure);
        }
        figures.Calls += int(r.CallMs.size());
        figures.CallMs.insert(figures.CallMs.end(), r.CallMs.begin(), r.CallMs.end());
        if (r.CallMs.size() > 1) {
            figures.LaterCallMs.insert(figures.LaterCallMs.end(), r.CallMs.begin() + 1, r.CallMs.end());
        }
        figures.Hung += r.Hung;
        figures.Refused += r.Refused;
        figures.Unposted += r.Unposted;
        figures.FailedCloses += r.FailedCloses;
        figures.Boxes += r.Boxes;
        for (const auto& [text, count] : r.BoxTexts) {
            figures.BoxTexts[text] += count;
        }
        for (const auto& [key, posts] : r.Acks) {
            acks[key].insert(acks[key].end(), posts.begin(), posts.end());
            figures.Acknowledged += int(posts.size());
        }
        refused.insert(r.RefusedValues.begin(), r.RefusedValues.end());
    }
    figures.PerWorkerRate =
        figures.WallSeconds > 0 ? double(figures.Calls) / figures.WallSeconds / workers : 0;
    figures.Lost = lostUpdates(before, storedLines(withDb), acks, refused, figures.RefusedButStored);
    return figures;
}

void printRound(const QString& label, const RoundFigures& f) {
    std::printf(
        "%s, %d workers: %d calls in %.2f s, %.2f calls/s per worker; call median %.1f ms, p95 %.1f ms, "
        "max %.1f ms; %d posts acknowledged, %d refused (%d of those stored after all), %d not posted; "
        "%d windows needed a second F12; %d boxes; lost %d, hung %d\n",
        qPrintable(label), f.Workers, f.Calls, f.WallSeconds, f.PerWorkerRate, Median(f.CallMs),
        percentile(f.CallMs, 0.95),
        f.CallMs.empty() ? 0.0 : *std::max_element(f.CallMs.begin(), f.CallMs.end()), f.Acknowledged,
        f.Refused, f.RefusedButStored, f.Unposted, f.FailedCloses, f.Boxes, f.Lost, f.Hung);
    // The workers' processor time includes their start (the worker's own, not the server's): what the
    // machine's cores allow at this many workers.
    std::printf("  processor time per call: workers %.1f ms (their start included)",
                f.Calls > 0 ? f.WorkerCpuSeconds * 1000.0 / f.Calls : 0.0);
    if (f.ServerCpuSeconds >= 0 && f.Calls > 0) {
        std::printf(", server %.1f ms", f.ServerCpuSeconds * 1000.0 / f.Calls);
    }
    std::printf("; %d cores\n", QThread::idealThreadCount());
    for (const auto& [text, count] : f.BoxTexts) {
        std::printf("  box seen %d times: %s\n", count, qPrintable(text));
    }
    std::fflush(stdout);
}

int runBench(int calls) {
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "office_bench: no temporary folder\n");
        return 1;
    }
    std::snprintf(g_workFolder, sizeof g_workFolder, "%s", QFile::encodeName(work.path()).constData());
    // pg-cluster wants a folder that is missing or empty; the server account must reach the socket.
    const QString clusterFolder = work.filePath(QStringLiteral("cluster"));
    QFile::setPermissions(work.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                           QFileDevice::ExeOther);
    Server server;
    ServerCleanup cleanup(&server);
    QElapsedTimer setup;
    setup.start();
    try {
        server = startServer(clusterFolder);
        hostdb::WithServerDatabase(server.Admin, [&](QSqlDatabase& db) {
            exec(db, QStringLiteral("CREATE DATABASE %1").arg(server.Database.Database));
        });
        cleanup.Created();
        hostdb::WithServerDatabase(server.Database, [](QSqlDatabase& db) {
            hostdb::GenerateLarge(db, kTaxpayers, kLinesPerTaxpayer);
            // Statistics and visibility settled once, as after any bulk load, instead of by the
            // autovacuum in the middle of a round.
            exec(db, QStringLiteral("VACUUM ANALYZE"));
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "office_bench: cannot set up the server database: %s\n", error.what());
        return 1;
    }
    const QString sqliteFolder = work.filePath(QStringLiteral("sqlite"));
    const QString sqliteFile = QDir(sqliteFolder).filePath(QStringLiteral("VAQ09.sqlite"));
    try {
        hostdb::WithDatabaseFile(
            sqliteFile, [](QSqlDatabase& db) { hostdb::GenerateLarge(db, kTaxpayers, kLinesPerTaxpayer); });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "office_bench: cannot generate the SQLite copy: %s\n", error.what());
        return 1;
    }
    std::printf("office_bench: %d taxpayers with %d payment lines each, on the server and in a SQLite file "
                "(%.1f s to set up); %d calls per worker, one in five on taxpayer %d\n",
                kTaxpayers, kLinesPerTaxpayer, double(setup.elapsed()) / 1000.0, calls, kSharedTaxpayer);
    std::fflush(stdout);

    const auto onServer = [&](const std::function<void(QSqlDatabase&)>& work) {
        hostdb::WithServerDatabase(server.Database, work);
    };
    const auto onFile = [&](const std::function<void(QSqlDatabase&)>& work) {
        hostdb::WithDatabaseFile(sqliteFile, work);
    };

    std::vector<std::pair<QString, RoundFigures>> rounds;
    try {
        qint64 base = kFirstTyped;
        rounds.emplace_back(QStringLiteral("sqlite"),
                            runRound(
                                work.path(), QStringLiteral("sqlite"), FileAlias(sqliteFolder), 1,
                                [] { return -1.0; }, calls, base, onFile));
        printRound(rounds.back().first, rounds.back().second);
        for (const int workers : kRounds) {
            base += kFirstTyped;
            const QString label = QStringLiteral("postgres-%1").arg(workers);
            rounds.emplace_back(QStringLiteral("postgres"),
                                runRound(
                                    work.path(), label, serverAlias(server.Database), workers,
                                    [&] { return serverCpuSeconds(server.Postmaster); }, calls, base,
                                    onServer));
            printRound(rounds.back().first, rounds.back().second);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "office_bench: %s\n", error.what());
        return 1;
    }

    int lost = 0;
    int hung = 0;
    QStringList failures;
    for (const auto& [label, figures] : rounds) {
        lost += figures.Lost;
        hung += figures.Hung;
        if (!figures.Failure.isEmpty()) {
            failures << label + QLatin1String(": ") + figures.Failure;
        }
    }
    const RoundFigures& sqliteOne = rounds.at(0).second;
    const RoundFigures& serverOne = rounds.at(1).second;
    const RoundFigures& serverFifty = rounds.back().second;
    for (const QString& failure : std::as_const(failures)) {
        std::fprintf(stderr, "office_bench: %s\n", qPrintable(failure));
    }
    std::printf("median later call, 1 worker: postgres %.1f ms, sqlite %.1f ms\n",
                Median(serverOne.LaterCallMs), Median(sqliteOne.LaterCallMs));
    // Fifty windows and the server on one machine share its cores: their processor time per call bounds
    // what each worker can reach.
    if (serverFifty.Calls > 0 && serverFifty.WorkerCpuSeconds > 0) {
        const double cpuPerCall =
            (serverFifty.WorkerCpuSeconds + std::max(0.0, serverFifty.ServerCpuSeconds)) / serverFifty.Calls;
        const double boundRate = QThread::idealThreadCount() / (serverFifty.Workers * cpuPerCall);
        std::printf(
            "at %d workers this machine's %d cores allow at most %.2f calls/s per worker (ratio at most "
            "%.3f), by the processor time of the workers%s\n",
            serverFifty.Workers, QThread::idealThreadCount(), boundRate, boundRate / serverOne.PerWorkerRate,
            serverFifty.ServerCpuSeconds >= 0 ? " and the server" : " alone");
    }
    std::printf("lost updates: %d\n", lost);
    std::printf("hung calls: %d\n", hung);
    std::printf("per-user throughput ratio: %.3f\n", serverFifty.PerWorkerRate / serverOne.PerWorkerRate);
    std::printf("postgres call ratio: %.3f\n", Median(serverOne.LaterCallMs) / Median(sqliteOne.LaterCallMs));
    return failures.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 7 && std::strcmp(argv[1], "--worker") == 0) {
        return runWorker(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(2, std::atoi(argv[1])) : kDefaultCalls;
    struct sigaction action = {};
    action.sa_handler = stopOnSignal;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    return runBench(calls);
}
