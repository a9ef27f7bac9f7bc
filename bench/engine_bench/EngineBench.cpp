// Opening a detail dataset for one taxpayer with ten lines, and the set-key search on the taxpayer table,
// on a database of 10^3 payment lines and on one of 10^6. The last line printed is the scale ratio: the
// larger of the two "big over small" time ratios; the engine's reads are keyed, so it should stay near 1.
#include "hostdb/HostDatabase.h"
#include "platform/db/DataSource.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Both databases use this figure, so their size differs only by the number of taxpayers: 100 * 10
// gives 10^3 lines and 100000 * 10 gives 10^6.
constexpr int linesPerTaxpayer = 10;

// Alias is used twice: as the section name in the alias file and as the base name of the SQLite
// file, so SMALL goes with SMALL.sqlite. A benchmark's argument is the index into the array of
// these.
struct Scale {
    const char* Alias;
    int Taxpayers;
};

// Index 0: 10^3 lines, index 1: 10^6 lines.
const Scale scales[] = {{"SMALL", 100}, {"LARGE", 100000}};

// Returns the table still closed and owned by the caller, who opens it once the fields are
// declared.
std::unique_ptr<TTable> taxpayers(const char* alias) {
    auto table = std::make_unique<TTable>(nullptr, QStringLiteral("Tbl_Belastingplichtige"));
    table->SetDatabaseName(QLatin1String(alias));
    table->SetTableName(QStringLiteral("Belplichtige.db"));
    table->AddField(QStringLiteral("ID"), TFieldType::AutoInc).SetReadOnly(true);
    table->AddField(QStringLiteral("CORRESP_NAAM"), TFieldType::String, 30);
    table->AddField(QStringLiteral("P_NAAM"), TFieldType::String, 30);
    table->AddField(QStringLiteral("FISCAAL_PARTNER"), TFieldType::String, 1);
    return table;
}

// The caller still has to link the table to a master before opening it; as returned here it has an
// index name but no master source.
std::unique_ptr<TTable> paymentLines(const char* alias) {
    auto table = std::make_unique<TTable>(nullptr, QStringLiteral("Tbl_Pga_Alimentatie"));
    table->SetDatabaseName(QLatin1String(alias));
    table->SetTableName(QStringLiteral("Pga_Alimentatie"));
    table->SetIndexName(QStringLiteral("Index_Pga_Alimentatie"));
    table->AddField(QStringLiteral("ID"), TFieldType::Integer);
    table->AddField(QStringLiteral("CAT"), TFieldType::String, 1);
    table->AddField(QStringLiteral("OMSCHRIJVING"), TFieldType::String, 70);
    table->AddField(QStringLiteral("BEDRAG"), TFieldType::Currency).SetDisplayFormat(QStringLiteral("#,0"));
    table->AddField(QStringLiteral("AANGEVER"), TFieldType::String, 1);
    return table;
}

// Taxpayer numbers spread over the whole table, the same sequence for every run.
std::vector<int> keySequence(int taxpayers) {
    QRandomGenerator random(20090101);
    std::vector<int> keys(4096);
    for (int& key : keys) {
        // The upper bound of bounded() is exclusive, hence the + 1: for 100 taxpayers the keys run
        // from 1 to 100. Keys may repeat.
        key = random.bounded(1, taxpayers + 1);
    }
    return keys;
}

// Times a whole open, read and close of the detail for one taxpayer. The detail is closed at the
// end of every iteration, so the next one pays for a full open again.
void OpenDetail(benchmark::State& state) {
    const Scale& scale = scales[state.range(0)];
    auto master = taxpayers(scale.Alias);
    TDataSource masterSource(nullptr, QStringLiteral("DtSrc_Belastingplichtige"));
    masterSource.SetDataSet(master.get());
    master->Open();
    auto detail = paymentLines(scale.Alias);
    detail->SetMasterSource(&masterSource);
    detail->SetMasterFields(QStringLiteral("ID"));
    const std::vector<int> keys = keySequence(scale.Taxpayers);
    size_t next = 0;
    Currency total;
    for (auto _ : state) {
        // Moving the master is left out of the time. The detail is closed at this point, and its
        // Open below follows the master's new position.
        state.PauseTiming();
        // The sequence wraps around: iteration 4096 takes keys[0] again.
        master->FindKey({keys[next++ % keys.size()]});
        state.ResumeTiming();
        detail->Open();
        for (detail->First(); !detail->Eof(); detail->Next()) {
            total = total + detail->FieldByName(QStringLiteral("BEDRAG")).AsCurrency();
        }
        detail->Close();
    }
    // The total is used nowhere else; this keeps the compiler from treating the sums as dead work.
    benchmark::DoNotOptimize(total);
}

void SetKeySearch(benchmark::State& state) {
    const Scale& scale = scales[state.range(0)];
    auto table = taxpayers(scale.Alias);
    table->Open();
    // Looked up once before the loop, so that the search by field name is not part of the measured
    // time.
    TField& id = table->FieldByName(QStringLiteral("ID"));
    const std::vector<int> keys = keySequence(scale.Taxpayers);
    size_t next = 0;
    int found = 0;
    for (auto _ : state) {
        // The order matters: SetKey comes first, so that the value assigned to ID is a search key
        // and not an edit of the record, and GotoKey then searches for it.
        table->SetKey();
        id.SetAsInteger(keys[next++ % keys.size()]);
        found += table->GotoKey() ? 1 : 0;
    }
    // Every key lies between 1 and the number of taxpayers, so each search should hit. A miss
    // marks the run as failed, and RatioReporter does not take failed runs.
    if (found != int(state.iterations())) {
        state.SkipWithError("a key search missed");
    }
}

// Each on both databases and measured five times; the ratio takes the medians, which other work on the
// machine disturbs least.
void onBothScales(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(0)
        ->Arg(1)
        ->ArgName("large")
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(OpenDetail)->Apply(onBothScales);
BENCHMARK(SetKeySearch)->Apply(onBothScales);

// Keeps each benchmark's median time per iteration, for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour codes are written only to a terminal; output sent to a file or pipe stays plain text.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                run.iterations > 0) {
                // The key looks like "OpenDetail/large:0"; the repetition count is not part of it.
                m_seconds[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
            }
        }
    }
    const std::map<std::string, double>& Seconds() const { return m_seconds; }

private:
    // The times are in the unit set at registration, microseconds here. Only ratios are made from
    // them, so the unit cancels out.
    std::map<std::string, double> m_seconds;
};

// Reads every page of a database once, so that both databases start from the system's file cache alike
// (the large one was just written).
void warmUp(const QString& file) {
    hostdb::WithDatabaseFile(file, [](QSqlDatabase& db) {
        QSqlQuery query(db);
        // Summing over the columns makes SQLite read the rows themselves, where a bare count could
        // be answered from an index.
        query.exec(QStringLiteral("SELECT sum(length(OMSCHRIJVING)), sum(BEDRAG) FROM Pga_Alimentatie"));
        // INDEXED BY forces the read through the index, whose pages the first query need not
        // touch.
        query.exec(QStringLiteral(
            "SELECT count(*) FROM Pga_Alimentatie INDEXED BY Pga_Alimentatie__Index_Pga_Alimentatie "
            "WHERE ID > 0"));
    });
}

} // namespace

// Builds and warms both databases, points the engine at them through an alias file, runs the
// benchmarks and prints the ratios.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("Aliases.ini"));
    QString aliases;
    try {
        for (const Scale& scale : scales) {
            const QString file = folder.filePath(QLatin1String(scale.Alias) + QLatin1String(".sqlite"));
            hostdb::WithDatabaseFile(file, [&](QSqlDatabase& db) {
                hostdb::GenerateLarge(db, scale.Taxpayers, linesPerTaxpayer);
            });
            warmUp(file);
            // Both sections name the same folder; the databases are told apart by the alias in the
            // file name.
            aliases += QStringLiteral("[%1]\nPath=\"%2\"\n").arg(QLatin1String(scale.Alias), folder.path());
        }
    } catch (const Exception& error) {
        std::fprintf(stderr, "cannot create the databases: %s\n", error.what());
        return 1;
    }
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly) || file.write(aliases.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(ini));
        return 1;
    }
    // Closing flushes the text to disk before a table is opened through it.
    file.close();
    // Must be set before the benchmarks run, since they open the first tables.
    qputenv("VAQ_ALIASES", ini.toUtf8());

    RatioReporter reporter;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const Exception& error) {
        std::fprintf(stderr, "engine error: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    // Closes the databases while their files still exist; the temporary folder is removed when
    // main returns.
    Session().CloseDatabases();

    double worst = 0;
    for (const char* name : {"OpenDetail", "SetKeySearch"}) {
        const auto small = reporter.Seconds().find(std::string(name) + "/large:0");
        const auto large = reporter.Seconds().find(std::string(name) + "/large:1");
        // A benchmark without both medians, for instance one left out by a filter on the command
        // line, is passed over. If that holds for both, the scale ratio printed is 0.00.
        if (small == reporter.Seconds().end() || large == reporter.Seconds().end() || small->second <= 0) {
            continue;
        }
        const double ratio = large->second / small->second;
        std::cout << name << ": 10^6 lines over 10^3 lines: " << std::fixed << std::setprecision(2) << ratio
                  << '\n';
        // With ratios of 1.10 and 1.30 the scale ratio is 1.30.
        worst = std::max(worst, ratio);
    }
    std::cout << "scale ratio: " << std::fixed << std::setprecision(2) << worst << std::endl;
    return 0;
}
