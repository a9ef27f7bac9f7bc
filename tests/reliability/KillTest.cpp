// Kills the typing child at random moments while it posts payment lines and closes the window, and checks
// after each kill that the database is whole and holds everything the child saw done. The seed is printed;
// PGA_KILL_SEED=<seed> repeats a run's scripts and kill moments.
#include "KillRounds.h"

#include <QtTest>
#include <random>

class KillTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedChildLeavesEveryAcknowledgedLineAndSplit();
};

void KillTest::killedChildLeavesEveryAcknowledgedLineAndSplit() {
    bool seeded = false;
    quint64 seed = qEnvironmentVariable("PGA_KILL_SEED").toULongLong(&seeded);
    if (!seeded) {
        seed = std::random_device()();
    }
    qInfo("kill rounds seed: %llu (PGA_KILL_SEED=%llu repeats it)", seed, seed);

    KillRounds rounds(QStringLiteral(PGA_KILL_CHILD_PATH), seed, 30, 40);
    QVERIFY2(rounds.Prepare(), qPrintable(rounds.Error()));
    for (int round = 0; round < 5; ++round) {
        const KillRounds::Outcome outcome = rounds.RunRound();
        qInfo("%s", qPrintable(outcome.Summary()));
        QVERIFY2(outcome.ChildFailure.isEmpty(), qPrintable(outcome.Summary()));
        QVERIFY2(outcome.Killed, qPrintable(outcome.Summary()));
        QVERIFY2(outcome.Corruption.isEmpty(), qPrintable(outcome.Summary()));
        QVERIFY2(outcome.Lost.isEmpty(), qPrintable(outcome.Summary()));
    }
}

QTEST_GUILESS_MAIN(KillTest)
#include "KillTest.moc"
