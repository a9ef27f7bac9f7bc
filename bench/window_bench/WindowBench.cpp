// window_bench: the whole call of the module, as a host makes it: the built library is loaded with
// QLibrary and GetPga_Alimentatie is called for one taxpayer with ten payment lines; the window is created,
// shown with its tables opened and linked, and closed by an F12 sent from the event loop once the grid has
// the focus, which writes the final totals. Once on a database of 10^3 payment lines and once on one of
// 10^6.
//
// Timing runs here under Google Benchmark. Memory is measured in child processes of this program, one
// per database, so that neither the generation of the databases nor the other scale's run counts:
//  - peak resident memory (VmHWM) after 20 calls, on each database;
//  - resident memory (VmRSS) after 10 warm-up calls and again after 200 more, on the small database, with
//    freed heap handed back to the system before each reading. Most of that growth is Qt's pixmap cache,
//    which the style fills with the pictures drawn for each new window up to its limit (10 MB by default);
//    a second child repeats the measurement with that cache emptied before each reading, for the line
//    before the figures.
// The last three lines of the output are the figures: scale ratio (time per call, 10^6 over 10^3), rss
// growth MB (peak, 10^6 over 10^3) and leak MB per 100 calls.
#include "hostdb/HostDatabase.h"
#include "pga_alimentatie.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QPixmapCache>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int kLinesPerTaxpayer = 10;
constexpr int kPeakCalls = 20;
constexpr int kLeakWarmUpCalls = 10;
constexpr int kLeakCalls = 200;

struct Scale {
    const char* label;
    int taxpayers;
    QString aliases; // the alias file pointing at its database
    int taxpayer = 0;
    const QWidget* host = nullptr;
};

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

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// The module as a host holds it.
class LoadedModule {
public:
    LoadedModule() : m_library(QStringLiteral(PGA_MODULE_PATH)) {
        if (m_library.load()) {
            m_entry = reinterpret_cast<TGetPga_Alimentatie>(m_library.resolve("GetPga_Alimentatie"));
        }
    }
    ~LoadedModule() {
        m_entry = nullptr;
        m_library.unload();
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool Usable() const { return m_entry != nullptr; }
    QString Error() const { return m_library.errorString(); }

    // One whole call, closed with F12 as soon as the window is up with the focus in its grid. Returns
    // whether the window was seen and closed that way.
    bool Call(int taxpayer, const QWidget& host) {
        m_closed = false;
        QTimer::singleShot(0, [this] { closeWhenReady(); });
        const QRect frame = host.frameGeometry();
        qint32 declarant = 0;
        m_entry(0, taxpayer, TPgaWindowHandle(host.winId()),
                TPgaPlacement{frame.left(), frame.top(), frame.width(), frame.height()}, &declarant);
        return m_closed && declarant == 1;
    }

private:
    void closeWhenReady() {
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* focus = QApplication::focusWidget();
        if (modal != nullptr && modal->objectName() == QLatin1String("Frm_Hoofd") && focus != nullptr &&
            modal->isAncestorOf(focus)) {
            m_closed = true;
            QTest::keyClick(focus, Qt::Key_F12);
            return;
        }
        QTimer::singleShot(0, [this] { closeWhenReady(); });
    }

    QLibrary m_library;
    TGetPga_Alimentatie m_entry = nullptr;
    bool m_closed = false;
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

void wholeCall(benchmark::State& state, const Scale* scale) {
    useAliases(scale->aliases);
    LoadedModule module; // fresh per run: the module keeps one connection to the alias it first used
    if (!module.Usable()) {
        state.SkipWithError(qPrintable(module.Error()));
        return;
    }
    const QWidget& host = *scale->host;
    if (!module.Call(scale->taxpayer, host)) { // opens the connection; not timed
        state.SkipWithError("the window did not close as expected");
        return;
    }
    for (auto _ : state) {
        if (!module.Call(scale->taxpayer, host)) {
            state.SkipWithError("the window did not close as expected");
            break;
        }
    }
    state.counters["lines"] = double(scale->taxpayers) * kLinesPerTaxpayer;
}

// Keeps the mean real time of each benchmark, in milliseconds, besides printing as usual.
class CapturingReporter : public benchmark::ConsoleReporter {
public:
    explicit CapturingReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                const double seconds = run.real_accumulated_time / double(run.iterations);
                m_milliseconds[run.run_name.function_name] = seconds * 1000.0;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::optional<double> Milliseconds(const std::string& name) const {
        const auto it = m_milliseconds.find(name);
        return it != m_milliseconds.end() ? std::optional<double>(it->second) : std::nullopt;
    }

private:
    std::map<std::string, double> m_milliseconds;
};

// Child process: runs the calls of one measurement and prints its figures as "key value" lines.
int runChild(const QString& mode, const QString& aliases, int taxpayer) {
    useAliases(aliases);
    LoadedModule module;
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
    if (!calls(kLeakCalls)) {
        return 1;
    }
    std::printf("rss_before_kb %ld\nrss_after_kb %ld\n", before, residentKb());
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
        aliases.write(QByteArrayLiteral("[VAQ09]\nDriver=QSQLITE\nPath=\"") + QFile::encodeName(folder) +
                      QByteArrayLiteral("\"\nDatabase=VAQ09.sqlite\n"));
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
    Scale scales[] = {{"1e3 lines", 100, {}, 0, &host}, {"1e6 lines", 100000, {}, 0, &host}};
    for (Scale& scale : scales) {
        const QString folder =
            work.filePath(QString::fromLatin1(scale.label).replace(QLatin1Char(' '), QLatin1Char('_')));
        QDir().mkpath(folder);
        try {
            hostdb::WithDatabaseFile(
                QDir(folder).filePath(QStringLiteral("VAQ09.sqlite")),
                [&](QSqlDatabase& db) { hostdb::GenerateLarge(db, scale.taxpayers, kLinesPerTaxpayer); });
        } catch (const std::exception& error) {
            std::fprintf(stderr, "window_bench: cannot generate the database: %s\n", error.what());
            return 1;
        }
        scale.aliases = QDir(folder).filePath(QStringLiteral("Aliases.ini"));
        writeAliases(scale.aliases, folder);
        scale.taxpayer = scale.taxpayers / 2 + 1; // one in the middle of the table
    }

    for (const Scale& scale : scales) {
        benchmark::RegisterBenchmark((std::string("WholeCall/") + scale.label).c_str(), wholeCall, &scale)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    CapturingReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                      : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::optional<double> small = reporter.Milliseconds(std::string("WholeCall/") + scales[0].label);
    const std::optional<double> large = reporter.Milliseconds(std::string("WholeCall/") + scales[1].label);
    const std::map<QString, long> smallPeak = measureInChild(QStringLiteral("peak"), scales[0]);
    const std::map<QString, long> largePeak = measureInChild(QStringLiteral("peak"), scales[1]);
    const std::map<QString, long> leak = measureInChild(QStringLiteral("leak"), scales[0]);
    const std::map<QString, long> leakWithoutPixmaps =
        measureInChild(QStringLiteral("cached-pixmaps-emptied"), scales[0]);
    if (!small || !large || smallPeak.empty() || largePeak.empty() || leak.empty() ||
        leakWithoutPixmaps.empty()) {
        std::fprintf(stderr, "window_bench: a measurement failed\n");
        return 1;
    }

    const double peakSmallMb = double(smallPeak.at(QStringLiteral("peak_kb"))) / 1024.0;
    const double peakLargeMb = double(largePeak.at(QStringLiteral("peak_kb"))) / 1024.0;
    const auto growthMb = [](const std::map<QString, long>& figures) {
        return double(figures.at(QStringLiteral("rss_after_kb")) -
                      figures.at(QStringLiteral("rss_before_kb"))) /
               1024.0;
    };
    const double leakMb = growthMb(leak);
    std::printf("time per call: %.2f ms (%s), %.2f ms (%s)\n", *small, scales[0].label, *large,
                scales[1].label);
    std::printf("peak resident memory: %.1f MB (%s), %.1f MB (%s)\n", peakSmallMb, scales[0].label,
                peakLargeMb, scales[1].label);
    std::printf("resident memory growth with Qt's pixmap cache emptied: %.3f MB per 100 calls\n",
                growthMb(leakWithoutPixmaps) * 100.0 / double(kLeakCalls));
    std::printf("scale ratio: %.3f\n", *large / *small);
    std::printf("rss growth MB: %.2f\n", peakLargeMb - peakSmallMb);
    std::printf("leak MB per 100 calls: %.3f\n", leakMb * 100.0 / double(kLeakCalls));
    return 0;
}
