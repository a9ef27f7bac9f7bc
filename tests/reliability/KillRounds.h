#pragma once

#include "fixtures/TestWorld.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <random>

// Rounds of "type payment lines, get killed": each round starts the typing child (kill_child) on one demo
// database, kills it with SIGKILL at a random moment and then checks the database through a plain
// connection of its own:
//  - PRAGMA integrity_check says "ok";
//  - every line the child said it posted is there once, with its category and amount; a line it was
//    posting when it died is there whole or not at all; no other line appeared and no other taxpayer's
//    line changed;
//  - when a close returned in the round and no close was started after it, B_Totalen and P_Totalen hold
//    the split of the stored lines' total by the partner's share (each part rounded up to a whole amount,
//    away from zero), leaving out only lines started after that close.
// The rounds share the database, so each child opens what the previous one left behind when it died.
class KillRounds {
public:
    struct Outcome {
        int Round = 0;
        quint64 ChildSeed = 0;
        int KillAfterLines = 0; // the kill comes DelayMs after the child said this many lines
        int DelayMs = 0;
        bool Killed = false;  // the child was still running and died of our SIGKILL
        QString ChildFailure; // the child stopped by itself, with its last words; empty when it did not
        QString Corruption;   // what the integrity check said, when not "ok"; empty otherwise
        QStringList Lost;     // one entry per acknowledged post or close the database does not hold
        int Posted = 0;       // lines acknowledged in this round
        int Closed = 0;       // closes acknowledged in this round
        bool TotalsChecked = false;
        // Whether the kill came between "posting" and "posted", and whether that line reached the database.
        enum class InFlight { No, Stored, NotStored };
        InFlight KilledWhilePosting = InFlight::No;
        // Killed inside a close (after "closing") with one of B_Totalen and P_Totalen holding the new
        // lines' split and the other not: the two parts are written together, so this counts as lost too.
        bool TornSplit = false;

        // One line for a log: round, seed, delay, what the child did and anything wrong.
        QString Summary() const;
    };

    // `childPath` is the kill_child executable; `seed` fixes every child's script and every kill moment, so
    // a failing run can be repeated with the same seed. A round's kill comes up to maxDelayMs after the
    // child said up to maxLines lines.
    KillRounds(QString childPath, quint64 seed, int maxLines, int maxDelayMs);

    // Makes the demo database in the folder its aliases file names; false with Error() set on failure.
    bool Prepare();
    QString Error() const { return m_error; }
    QString DatabasePath() const;

    Outcome RunRound();

private:
    struct Line {
        QString Category;
        qint64 Amount = 0; // in 1/10 000
    };
    struct StoredRow {
        int Id = 0;
        QString Category;
        QString Description;
        qint64 Amount = 0;
        QString Aangever;
        QString Key() const;
    };

    void check(Outcome& outcome, const QStringList& said);
    QList<StoredRow> readRows(const QString& connection, QString& error) const;

    QString m_childPath;
    std::mt19937_64 m_random;
    int m_maxLines;
    int m_maxDelayMs;
    TestWorld m_world; // the folder, its aliases file and the database the children share
    QString m_error;
    int m_round = 0;
    QHash<QString, Line> m_posted; // every line of taxpayer 1 the database must hold, by description
    QStringList m_otherRows;       // the other taxpayers' lines, which nobody touches
    int m_connectionSerial = 0;
};
