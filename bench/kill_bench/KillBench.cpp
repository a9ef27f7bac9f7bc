// 200 rounds of typing payment lines into the window in a child process and killing it at a random
// moment. Prints how many kills there were, after how many the database failed its integrity check, and how
// many acknowledged posts and closes the database did not hold; the details of every failure go to
// standard error with the round's seed.
//
// Usage: kill_bench [rounds] [seed]
#include "KillRounds.h"

#include <QCoreApplication>
#include <cstdio>
#include <random>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int roundCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    const quint64 seed = argc > 2 ? QString::fromLocal8Bit(argv[2]).toULongLong() : std::random_device()();
    std::fprintf(stderr, "kill_bench: %d rounds, seed %llu\n", roundCount,
                 static_cast<unsigned long long>(seed));

    KillRounds rounds(QStringLiteral(PGA_KILL_CHILD_PATH), seed, 30, 40);
    if (!rounds.Prepare()) {
        std::fprintf(stderr, "kill_bench: %s\n", qPrintable(rounds.Error()));
        return 1;
    }
    int kills = 0;
    int corrupt = 0;
    int lost = 0;
    int childFailures = 0;
    int duringPost = 0;
    int duringPostStored = 0;
    int totalsChecked = 0;
    int tornSplits = 0;
    for (int round = 0; round < roundCount; ++round) {
        const KillRounds::Outcome outcome = rounds.RunRound();
        kills += outcome.Killed ? 1 : 0;
        corrupt += outcome.Corruption.isEmpty() ? 0 : 1;
        lost += int(outcome.Lost.size());
        childFailures += outcome.ChildFailure.isEmpty() ? 0 : 1;
        duringPost += outcome.KilledWhilePosting != KillRounds::Outcome::InFlight::No ? 1 : 0;
        duringPostStored += outcome.KilledWhilePosting == KillRounds::Outcome::InFlight::Stored ? 1 : 0;
        totalsChecked += outcome.TotalsChecked ? 1 : 0;
        tornSplits += outcome.TornSplit ? 1 : 0;
        if (!outcome.Killed || !outcome.Corruption.isEmpty() || !outcome.Lost.isEmpty() ||
            outcome.TornSplit) {
            std::fprintf(stderr, "%s\n", qPrintable(outcome.Summary()));
        }
    }
    std::fprintf(stderr,
                 "kill_bench: %d kills between \"posting\" and \"posted\" (%d of those lines stored), "
                 "%d rounds ended after an acknowledged close, %d kills inside a close left one final total "
                 "written and the other not, %d children stopped by themselves\n",
                 duringPost, duringPostStored, totalsChecked, tornSplits, childFailures);
    std::printf("kills: %d\ncorrupt: %d\nlost: %d\n", kills, corrupt, lost);
    return corrupt == 0 && lost == 0 && childFailures == 0 ? 0 : 1;
}
