// The cost of recomputing one taxpayer's category totals: against one grouped aggregate over the same
// lines (what the six statements cannot beat by much), and on a small against a large database.
#include "../common/Figures.h"
#include "data/CallContext.h"
#include "data/DataModule.h"
#include "hostdb/HostDatabase.h"
#include "platform/db/DataSource.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// A database of `taxpayers` x `lines` payment lines behind the alias VAQ09.
class BenchDatabase {
public:
    BenchDatabase(int taxpayers, int lines) : m_taxpayer(taxpayers / 2 + 1) {
        const QString file = m_dir.filePath(QStringLiteral("VAQ09.sqlite"));
        hostdb::WithDatabaseFile(file,
                                 [&](QSqlDatabase& db) { hostdb::GenerateLarge(db, taxpayers, lines); });
        m_aliases = m_dir.filePath(QStringLiteral("Aliases.ini"));
        QFile ini(m_aliases);
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write(FileAlias(m_dir.path()));
        }
    }

    // Points the alias here and opens the data module's tables on one taxpayer.
    std::unique_ptr<TDataModule1> Open() {
        // Both bench databases use the alias VAQ09, so open connections are dropped before the
        // variable moves to this object's ini file.
        Session().CloseDatabases();
        qputenv("VAQ_ALIASES", m_aliases.toLocal8Bit());
        auto dm = std::make_unique<TDataModule1>();
        CallContext.BelplichtigeId = m_taxpayer;
        CallContext.DeclarantCode = 1;
        for (TTable* t : {dm->Tbl_Belastingplichtige, dm->Tbl_Pga_Alimentatie, dm->Tbl_Totalen}) {
            t->Open();
        }
        dm->Tbl_Belastingplichtige->SetKey();
        dm->Tbl_Belastingplichtige->FieldByName(QStringLiteral("ID")).SetAsInteger(m_taxpayer);
        dm->Tbl_Belastingplichtige->GotoKey();
        // Linked only after the master stands on the taxpayer, so the totals table follows that
        // record through ID.
        dm->Tbl_Totalen->SetIndexName(QStringLiteral("Index_Totalen"));
        dm->Tbl_Totalen->SetMasterSource(dm->DtSrc_Belastingplichtige);
        dm->Tbl_Totalen->SetMasterFields(QStringLiteral("ID"));
        return dm;
    }

    int Taxpayer() const { return m_taxpayer; }

private:
    // Removes the database and ini file with the object, so it must outlive every connection
    // opened on them.
    QTemporaryDir m_dir;
    QString m_aliases;
    int m_taxpayer;
};

// Built on first use and kept until exit, so a run that skips the large benchmarks never generates
// these lines.
BenchDatabase& largeDatabase() {
    static BenchDatabase db(1000, 1000); // 10^6 lines, 1 000 per taxpayer
    return db;
}

BenchDatabase& smallDatabase() {
    static BenchDatabase db(1, 1000); // 10^3 lines, all of one taxpayer
    return db;
}

// Opening and teardown stay outside the loop; only the flag reset and the computation are timed.
void recompute(benchmark::State& state, BenchDatabase& database) {
    auto dm = database.Open();
    for (auto _ : state) {
        // Reset on each pass, so every iteration starts from the same flag value whatever the
        // previous one left.
        TotalsCurrent = false;
        dm->ComputeCategoryTotals();
    }
    // The data module goes first because its tables were opened on the session's connection.
    dm.reset();
    Session().CloseDatabases();
}

void BM_RecomputeLarge(benchmark::State& state) {
    recompute(state, largeDatabase());
}

void BM_RecomputeSmall(benchmark::State& state) {
    recompute(state, smallDatabase());
}

// The baseline prepares its statement once, then binds, executes and reads all groups in each
// iteration.
void BM_GroupedAggregateLarge(benchmark::State& state) {
    auto dm = largeDatabase().Open();
    QSqlQuery query(Session().Database(QStringLiteral("VAQ09")));
    query.prepare(QStringLiteral("SELECT CAT, SUM(BEDRAG) FROM Pga_Alimentatie WHERE ID = ? GROUP BY CAT"));
    for (auto _ : state) {
        query.bindValue(0, largeDatabase().Taxpayer());
        query.exec();
        double sum = 0;
        while (query.next()) {
            sum += query.value(1).toDouble();
        }
        // Keeps the compiler from dropping the summing loop, whose result is otherwise unused.
        benchmark::DoNotOptimize(sum);
    }
    // Ends the active statement before its connection is closed below.
    query.finish();
    dm.reset();
    Session().CloseDatabases();
}

// The function names are the keys main looks up, and the shared unit lets the times be divided
// directly.
BENCHMARK(BM_RecomputeLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupedAggregateLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecomputeSmall)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Aggregate rows such as mean or deviation are skipped; if a name is reported again, the last
    // run wins.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    // Qt needs the application object before it loads SQL driver plugins.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double large = reporter.times["BM_RecomputeLarge"];
    const double aggregate = reporter.times["BM_GroupedAggregateLarge"];
    const double small = reporter.times["BM_RecomputeSmall"];
    // A benchmark left out by a filter reads as 0 from the map, so the ratios appear only when all
    // three ran. Times of 600 and 500 give a limit ratio of 1.20.
    if (large > 0 && aggregate > 0 && small > 0) {
        std::printf("limit ratio: %.2f\n", large / aggregate);
        std::printf("scale ratio: %.2f\n", large / small);
    }
    benchmark::Shutdown();
    return 0;
}
