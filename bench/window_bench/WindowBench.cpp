// window_bench: the whole call of the module, as a host makes it, beside a plain dialog written with Qt's
// own SQL widgets for the same job (BareDialog). The built library is loaded with QLibrary and
// GetPga_Alimentatie is called for one taxpayer with ten payment lines; the window is created, shown with
// its tables opened and linked, and closed by an F12 sent from the event loop once the grid has the focus,
// which writes the final totals. The plain dialog is shown and closed the same way. Once on a database of
// 10^3 payment lines and once on one of 10^6.
//
// Time: in one process, the module's call and the plain dialog's take turns, kTimedCalls of each per
// database after one untimed call each; the figure is the median of each. The plain dialog is timed at its
// own size, which the ratio uses, and once more at the size of the module's window, for comparison.
//
// Statements: this program stands in for the SQLite library's prepare and step entry points, counts the
// calls and hands them on, so that every statement the driver prepares while a call runs is counted:
// those of the first call of the freshly loaded module, and the median of the later calls.
//
// Memory is measured in child processes of this program, one per database, so that neither the
// generation of the databases nor the other scale's run counts:
//  - peak resident memory (VmHWM) after 20 calls, on each database;
//  - resident memory (VmRSS) after 10 warm-up calls and again after 200 more, on the small database, with
//    freed heap handed back to the system before each reading, and the bytes the heap has in use then. A
//    second child repeats the measurement with Qt's pixmap cache emptied before each reading, for a line
//    before the figures.
// The last six lines of the output are the figures: bare ratio (module over plain dialog, 10^3 lines),
// scale ratio (module, 10^6 over 10^3), prepares per call (a later call), first call prepares, rss growth
// MB (peak, 10^6 over 10^3) and leak MB per 100 calls.
#include "../common/Figures.h"
#include "../common/LoadedModule.h"
#include "BareDialog.h"
#include "hostdb/HostDatabase.h"
#include "pga_alimentatie.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmapCache>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The statement counters. The SQL driver calls these instead of the library's own functions, which they
// call in turn: the executable's exported definitions come first in the dynamic linker's search.
namespace {

long long g_prepares = 0;
long long g_steps = 0;
long long g_syncs = 0;
long long g_syncNanoseconds = 0;

long long nowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void* sqliteSymbol(const char* name) {
    static void* library = [] {
        void* loaded = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        return loaded != nullptr ? loaded : dlopen("libsqlite3.so.0", RTLD_NOW);
    }();
    void* symbol = library != nullptr ? dlsym(library, name) : nullptr;
    if (symbol == nullptr) {
        std::fprintf(stderr, "window_bench: no %s in the SQLite library\n", name);
        std::abort();
    }
    return symbol;
}

using Sync = int (*)(int);

// One sync to disk by the system's own function, counted and timed.
int timedSync(Sync real, int fd) {
    const long long start = nowNanoseconds();
    const int result = real(fd);
    ++g_syncs;
    g_syncNanoseconds += nowNanoseconds() - start;
    return result;
}

} // namespace

extern "C" {
struct sqlite3;
struct sqlite3_stmt;

__attribute__((visibility("default"))) int sqlite3_prepare16_v2(sqlite3* db, const void* sql, int bytes,
                                                                sqlite3_stmt** statement, const void** tail) {
    using Prepare = int (*)(sqlite3*, const void*, int, sqlite3_stmt**, const void**);
    static const auto real = reinterpret_cast<Prepare>(sqliteSymbol("sqlite3_prepare16_v2"));
    ++g_prepares;
    return real(db, sql, bytes, statement, tail);
}

__attribute__((visibility("default"))) int sqlite3_step(sqlite3_stmt* statement) {
    using Step = int (*)(sqlite3_stmt*);
    static const auto real = reinterpret_cast<Step>(sqliteSymbol("sqlite3_step"));
    ++g_steps;
    return real(statement);
}

// The database's syncs to disk, counted and timed: their time depends on the disk, not on the program.
__attribute__((visibility("default"))) int fdatasync(int fd) {
    static const auto real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fdatasync"));
    return timedSync(real, fd);
}

__attribute__((visibility("default"))) int fsync(int fd) {
    static const auto real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    return timedSync(real, fd);
}
}

namespace {

constexpr int kLinesPerTaxpayer = 10;
constexpr int kTimedCalls = 100;
constexpr int kPeakCalls = 20;
constexpr int kLeakWarmUpCalls = 10;
constexpr int kLeakCalls = 200;

struct Scale {
    const char* label;
    int taxpayers;
    QString folder;
    QString aliases; // the alias file pointing at its database
    int taxpayer = 0;
};

// What one call cost.
struct CallCost {
    double Milliseconds = 0;
    long long Prepares = 0;
    long long Steps = 0;
    long long Syncs = 0;
    double SyncMilliseconds = 0;
};

// The figures of one database.
struct ScaleFigures {
    CallCost ModuleFirst;
    std::vector<CallCost> Module;
    std::vector<CallCost> Bare;
    std::vector<CallCost> BareSized; // the plain dialog at the module window's size
    QSize WindowSize;
};

template <typename Member> auto medianOf(const std::vector<CallCost>& costs, Member member) {
    std::vector<std::remove_cvref_t<decltype(CallCost().*member)>> values;
    for (const CallCost& cost : costs) {
        values.push_back(cost.*member);
    }
    return Median(values);
}

// The resident-memory figure of this process, in kB ("VmRSS" or "VmHWM").
long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// The bytes the heap has handed out and not got back: apart from resident memory, which also holds the
// heap's free pieces.
long long heapInUseBytes() {
#if defined(__GLIBC__)
    return static_cast<long long>(mallinfo2().uordblks);
#else
    return -1;
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Sends F12 to the modal window of the given name as soon as it is up with the focus inside it; returns
// whether it was sent.
class CloserWithF12 {
public:
    explicit CloserWithF12(const char* windowName) : m_windowName(QLatin1String(windowName)) {
        QTimer::singleShot(0, [this] { closeWhenReady(); });
    }
    bool Closed() const { return m_closed; }
    // The window's size when it was closed.
    QSize WindowSize() const { return m_size; }

private:
    void closeWhenReady() {
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* focus = QApplication::focusWidget();
        if (modal != nullptr && modal->objectName() == m_windowName && focus != nullptr &&
            modal->isAncestorOf(focus)) {
            m_closed = true;
            m_size = modal->size();
            QTest::keyClick(focus, Qt::Key_F12);
            return;
        }
        QTimer::singleShot(0, [this] { closeWhenReady(); });
    }

    QString m_windowName;
    bool m_closed = false;
    QSize m_size;
};

// Times and counts one call; nullopt when it did not end as expected.
std::optional<CallCost> measured(const std::function<bool()>& call) {
    const long long prepares = g_prepares;
    const long long steps = g_steps;
    const long long syncs = g_syncs;
    const long long syncNanoseconds = g_syncNanoseconds;
    QElapsedTimer timer;
    timer.start();
    const bool ok = call();
    CallCost cost;
    cost.Milliseconds = double(timer.nsecsElapsed()) / 1e6;
    cost.Prepares = g_prepares - prepares;
    cost.Steps = g_steps - steps;
    cost.Syncs = g_syncs - syncs;
    cost.SyncMilliseconds = double(g_syncNanoseconds - syncNanoseconds) / 1e6;
    return ok ? std::optional<CallCost>(cost) : std::nullopt;
}

// The module as the bench calls it: each call closed with F12 once the window is up.
class ClosedByF12 {
public:
    ClosedByF12() : m_module(QStringLiteral(PGA_MODULE_PATH)) {}

    bool Usable() const { return m_module.Usable(); }
    QString Error() const { return m_module.Error(); }

    // One whole call, closed with F12 as soon as the window is up with the focus in its grid. Returns
    // whether the window was seen and closed that way.
    bool Call(int taxpayer, const QWidget& host) {
        const CloserWithF12 closer("Frm_Hoofd");
        const qint32 declarant = m_module.Call(taxpayer, host);
        m_windowSize = closer.WindowSize();
        return closer.Closed() && declarant == 1;
    }
    // The size of the window at the end of the last call.
    QSize WindowSize() const { return m_windowSize; }

private:
    LoadedModule m_module;
    QSize m_windowSize;
};

// The plain dialog's own connection, set up as the module sets up its own.
class BareConnection {
public:
    BareConnection(const QString& name, const QString& file) : m_name(name) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery pragma(db);
            m_open = pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
                     pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        }
    }
    ~BareConnection() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;

    bool Open() const { return m_open; }
    // One whole call of the plain dialog, closed with F12 as the module's window is; at its own size, or
    // at the given one.
    bool Call(int taxpayer, QSize size = QSize()) const {
        const CloserWithF12 closer("BareDialog");
        BareDialog dialog(QSqlDatabase::database(m_name, false), taxpayer);
        if (size.isValid()) {
            dialog.resize(size);
        }
        dialog.exec();
        return closer.Closed() && dialog.Stored();
    }

private:
    QString m_name;
    bool m_open = false;
};

// The host's main window, which the module hides during each call.
void showHost(QWidget& host) {
    host.setWindowTitle(QStringLiteral("window_bench host"));
    host.setGeometry(10, 10, 640, 480);
    host.show();
}

void useAliases(const QString& aliases) {
    qputenv("VAQ_ALIASES", QFile::encodeName(aliases));
}

QString databaseFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("VAQ09.sqlite"));
}

// The timed calls on one database: the module's, the plain dialog's at its own size and the plain dialog's
// at the size of the module's window, in turn (the order rotating from round to round, so that none always
// finds the caches as another left them).
std::optional<ScaleFigures> timeScale(const Scale& scale, const QWidget& host) {
    useAliases(scale.aliases);
    ClosedByF12 module; // fresh per database: the module keeps one connection to the alias it first used
    if (!module.Usable()) {
        std::fprintf(stderr, "window_bench: %s\n", qPrintable(module.Error()));
        return std::nullopt;
    }
    const BareConnection bare(QStringLiteral("bare_") + QString::number(scale.taxpayers),
                              databaseFile(scale.folder));
    if (!bare.Open()) {
        std::fprintf(stderr, "window_bench: the plain dialog cannot open the database\n");
        return std::nullopt;
    }
    const std::function<bool()> moduleCall = [&] { return module.Call(scale.taxpayer, host); };
    const std::function<bool()> bareCall = [&] { return bare.Call(scale.taxpayer); };
    const std::function<bool()> bareSizedCall = [&] {
        return bare.Call(scale.taxpayer, module.WindowSize());
    };
    ScaleFigures figures;
    const std::optional<CallCost> first = measured(moduleCall); // opens the connection; not timed
    if (!first || !measured(bareCall)) {
        std::fprintf(stderr, "window_bench: a window did not close as expected (%s)\n", scale.label);
        return std::nullopt;
    }
    figures.ModuleFirst = *first;
    figures.WindowSize = module.WindowSize();
    const std::function<bool()>* calls[] = {&moduleCall, &bareCall, &bareSizedCall};
    std::vector<CallCost>* costs[] = {&figures.Module, &figures.Bare, &figures.BareSized};
    for (int round = 0; round < kTimedCalls; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            const int which = (round + turn) % 3;
            const std::optional<CallCost> cost = measured(*calls[which]);
            if (!cost) {
                std::fprintf(stderr, "window_bench: a window did not close as expected (%s)\n", scale.label);
                return std::nullopt;
            }
            costs[which]->push_back(*cost);
        }
    }
    return figures;
}

// Child process: runs the calls of one measurement and prints its figures as "key value" lines.
int runChild(const QString& mode, const QString& aliases, int taxpayer) {
    useAliases(aliases);
    ClosedByF12 module;
    if (!module.Usable()) {
        std::fprintf(stderr, "window_bench: %s\n", qPrintable(module.Error()));
        return 1;
    }
    QWidget host;
    showHost(host);
    const auto calls = [&](int count) {
        for (int i = 0; i < count; ++i) {
            if (!module.Call(taxpayer, host)) {
                return false;
            }
        }
        return true;
    };
    if (mode == QLatin1String("peak")) {
        if (!calls(kPeakCalls)) {
            return 1;
        }
        std::printf("peak_kb %ld\n", statusKb("VmHWM:"));
        return 0;
    }
    // "leak": resident memory as the host sees it; "cached-pixmaps-emptied": the same with Qt's pixmap
    // cache emptied before each reading.
    const bool emptyPixmapCache = mode == QLatin1String("cached-pixmaps-emptied");
    const auto residentKb = [emptyPixmapCache] {
        if (emptyPixmapCache) {
            QPixmapCache::clear();
        }
        returnFreedMemory();
        return statusKb("VmRSS:");
    };
    if (!calls(kLeakWarmUpCalls)) {
        return 1;
    }
    const long before = residentKb();
    const long long heapBefore = heapInUseBytes();
    if (!calls(kLeakCalls)) {
        return 1;
    }
    const long after = residentKb();
    std::printf("rss_before_kb %ld\nrss_after_kb %ld\nheap_before_b %lld\nheap_after_b %lld\n", before, after,
                heapBefore, heapInUseBytes());
    return 0;
}

// Runs a child measurement and returns its figures.
std::map<QString, long> measureInChild(const QString& mode, const Scale& scale) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), mode, scale.aliases, QString::number(scale.taxpayer)});
    std::map<QString, long> figures;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "window_bench: the %s measurement on %s failed\n", qPrintable(mode),
                     scale.label);
        return figures;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) {
            figures[QString::fromLatin1(parts.at(0))] = parts.at(1).toLong();
        }
    }
    return figures;
}

void writeAliases(const QString& file, const QString& folder) {
    QFile aliases(file);
    if (aliases.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        aliases.write(FileAlias(folder));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    // Headless unless the caller chose a platform: the window only has to exist, not to be seen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    }

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "window_bench: no temporary folder\n");
        return 1;
    }
    QWidget host;
    showHost(host);
    Scale scales[] = {{"1e3 lines", 100, {}, {}, 0}, {"1e6 lines", 100000, {}, {}, 0}};
    for (Scale& scale : scales) {
        scale.folder =
            work.filePath(QString::fromLatin1(scale.label).replace(QLatin1Char(' '), QLatin1Char('_')));
        QDir().mkpath(scale.folder);
        try {
            hostdb::WithDatabaseFile(databaseFile(scale.folder), [&](QSqlDatabase& db) {
                hostdb::GenerateLarge(db, scale.taxpayers, kLinesPerTaxpayer);
            });
        } catch (const std::exception& error) {
            std::fprintf(stderr, "window_bench: cannot generate the database: %s\n", error.what());
            return 1;
        }
        scale.aliases = QDir(scale.folder).filePath(QStringLiteral("Aliases.ini"));
        writeAliases(scale.aliases, scale.folder);
        scale.taxpayer = scale.taxpayers / 2 + 1; // one in the middle of the table
    }

    std::vector<ScaleFigures> timed;
    for (const Scale& scale : scales) {
        std::optional<ScaleFigures> figures = timeScale(scale, host);
        if (!figures) {
            return 1;
        }
        timed.push_back(std::move(*figures));
    }
    const std::map<QString, long> smallPeak = measureInChild(QStringLiteral("peak"), scales[0]);
    const std::map<QString, long> largePeak = measureInChild(QStringLiteral("peak"), scales[1]);
    const std::map<QString, long> leak = measureInChild(QStringLiteral("leak"), scales[0]);
    const std::map<QString, long> leakWithoutPixmaps =
        measureInChild(QStringLiteral("cached-pixmaps-emptied"), scales[0]);
    if (smallPeak.empty() || largePeak.empty() || leak.empty() || leakWithoutPixmaps.empty()) {
        std::fprintf(stderr, "window_bench: a measurement failed\n");
        return 1;
    }

    for (std::size_t i = 0; i < timed.size(); ++i) {
        const ScaleFigures& f = timed[i];
        std::printf("median time per call (%s, %d calls each): module %.2f ms, plain dialog %.2f ms\n",
                    scales[i].label, kTimedCalls, medianOf(f.Module, &CallCost::Milliseconds),
                    medianOf(f.Bare, &CallCost::Milliseconds));
        std::printf("statements prepared / steps per later call (%s): module %lld / %lld, plain dialog "
                    "%lld / %lld\n",
                    scales[i].label, medianOf(f.Module, &CallCost::Prepares),
                    medianOf(f.Module, &CallCost::Steps), medianOf(f.Bare, &CallCost::Prepares),
                    medianOf(f.Bare, &CallCost::Steps));
        std::printf("statements prepared / steps in the module's first call (%s): %lld / %lld\n",
                    scales[i].label, f.ModuleFirst.Prepares, f.ModuleFirst.Steps);
        std::printf("syncs to disk per call and median time in them (%s): module %lld, %.2f ms; plain dialog "
                    "%lld, %.2f ms\n",
                    scales[i].label, medianOf(f.Module, &CallCost::Syncs),
                    medianOf(f.Module, &CallCost::SyncMilliseconds), medianOf(f.Bare, &CallCost::Syncs),
                    medianOf(f.Bare, &CallCost::SyncMilliseconds));
    }
    const double peakSmallMb = double(smallPeak.at(QStringLiteral("peak_kb"))) / 1024.0;
    const double peakLargeMb = double(largePeak.at(QStringLiteral("peak_kb"))) / 1024.0;
    const auto growthMb = [](const std::map<QString, long>& figures) {
        return double(figures.at(QStringLiteral("rss_after_kb")) -
                      figures.at(QStringLiteral("rss_before_kb"))) /
               1024.0;
    };
    std::printf("peak resident memory: %.1f MB (%s), %.1f MB (%s)\n", peakSmallMb, scales[0].label,
                peakLargeMb, scales[1].label);
    std::printf("resident memory growth with Qt's pixmap cache emptied: %.3f MB per 100 calls\n",
                growthMb(leakWithoutPixmaps) * 100.0 / double(kLeakCalls));
    // What the heap holds, apart from the free pieces that resident memory also counts.
    std::printf("heap in use growth: %.3f MB per 100 calls\n",
                double(leak.at(QStringLiteral("heap_after_b")) - leak.at(QStringLiteral("heap_before_b"))) /
                    (1024.0 * 1024.0) * 100.0 / double(kLeakCalls));
    // Painting and the window's backing store grow with its area: the same plain dialog at the size the
    // module's window takes.
    std::printf("plain dialog at the module window's size (%dx%d, %s): %.2f ms; module over it: %.3f\n",
                timed[0].WindowSize.width(), timed[0].WindowSize.height(), scales[0].label,
                medianOf(timed[0].BareSized, &CallCost::Milliseconds),
                medianOf(timed[0].Module, &CallCost::Milliseconds) /
                    medianOf(timed[0].BareSized, &CallCost::Milliseconds));

    const double moduleSmall = medianOf(timed[0].Module, &CallCost::Milliseconds);
    const double moduleLarge = medianOf(timed[1].Module, &CallCost::Milliseconds);
    const double bareSmall = medianOf(timed[0].Bare, &CallCost::Milliseconds);
    std::printf("bare ratio: %.3f\n", moduleSmall / bareSmall);
    std::printf("scale ratio: %.3f\n", moduleLarge / moduleSmall);
    std::printf("prepares per call: %lld\n", medianOf(timed[0].Module, &CallCost::Prepares));
    std::printf("first call prepares: %lld\n", timed[0].ModuleFirst.Prepares);
    std::printf("rss growth MB: %.2f\n", peakLargeMb - peakSmallMb);
    std::printf("leak MB per 100 calls: %.3f\n", growthMb(leak) * 100.0 / double(kLeakCalls));
    return 0;
}
