#include "KillRounds.h"

#include "hostdb/HostDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The lines of this ID are matched by description against what the child said; rows with another
// ID only have to stay as they were.
constexpr int kTaxpayer = 1;
constexpr qint64 kScale = 10000; // money in 1/10 000, as the engine keeps it

// Holds the product of a scaled share and a scaled total: a share of 100% is already 1 000 000, so
// in 64 bits the product would overflow for totals above roughly 9.2e12 scaled units. The
// __extension__ keeps pedantic builds from complaining about a type outside the standard.
__extension__ typedef __int128 Wide;

// Rounds to the nearest unit instead of truncating, because a decimal amount read as a double can
// lie just below its true value: 12.34 must give 123400, not 123399.
qint64 scaled(const QVariant& value) {
    return qint64(std::llround(value.toDouble() * double(kScale)));
}

// The whole number nearest to numerator / denominator away from zero, where it is not whole already: the
// final totals are rounded up.
qint64 roundedUp(Wide numerator, Wide denominator) {
    // Integer division cuts towards zero, so any remainder moves the quotient one step further
    // from zero: 7 / 2 gives 3 and then 4, -7 / 2 gives -3 and then -4. The sign is taken from the
    // numerator alone, which requires a positive denominator.
    Wide quotient = numerator / denominator;
    if (numerator % denominator != 0) {
        quotient += numerator > 0 ? 1 : -1;
    }
    return qint64(quotient);
}

// Four decimals show each scaled unit, so two amounts that differ by one unit also look different
// in a message: 123400 becomes "12.3400".
QString money(qint64 value) {
    return QString::number(double(value) / double(kScale), 'f', 4);
}

// Opens a plain connection on the file for one check and removes it again.
class CheckConnection {
public:
    // The name must not be in use by another live connection, since Qt keeps connections in a
    // registry by name and adding a name again replaces the earlier one. A failed open does not
    // throw; callers test IsOpen() before they query.
    CheckConnection(const QString& name, const QString& path) : m_name(name) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // Waits up to five seconds for a lock to clear before a statement fails as busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        m_open = db.open();
        if (!m_open) {
            m_error = db.lastError().text();
        }
    }
    ~CheckConnection() {
        // The handle here is a temporary that is gone before the next statement, as Qt wants no
        // handle or query left when a connection is removed. Queries made on this connection must
        // therefore end before this object does. The false stops Qt from opening the connection
        // just to close it.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would carry the same name, and the first of the two to be destroyed would remove the
    // connection under the other.
    CheckConnection(const CheckConnection&) = delete;
    CheckConnection& operator=(const CheckConnection&) = delete;

    bool IsOpen() const { return m_open; }
    QString Error() const { return m_error; }
    QSqlDatabase Database() const { return QSqlDatabase::database(m_name, false); }

    // The first column of every row of a statement; false with `error` set when it fails.
    bool Column(const QString& sql, const QVariantList& values, QVariantList& result, QString& error) const {
        // The query is local, so it is finished before the caller can destroy the connection.
        QSqlQuery query(Database());
        if (!query.prepare(sql)) {
            error = sql + QLatin1String(": ") + query.lastError().text();
            return false;
        }
        // Values are bound by position, so their order must follow the question marks in the
        // statement.
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        if (!query.exec()) {
            error = sql + QLatin1String(": ") + query.lastError().text();
            return false;
        }
        while (query.next()) {
            // Rows are appended to what the list already holds; callers pass an empty list when
            // they want to count the rows of one statement.
            result << query.value(0);
        }
        return true;
    }

private:
    QString m_name;
    bool m_open = false;
    QString m_error;
};

} // namespace

// Starts with the numbers needed to recognise the round and adds a clause for each field that
// differs from its default, so an uneventful round stays short.
QString KillRounds::Outcome::Summary() const {
    QString text = QStringLiteral("round %1 (child seed %2, kill %3 ms after line %4): %5 posted, %6 closed")
                       .arg(Round)
                       .arg(ChildSeed)
                       .arg(DelayMs)
                       .arg(KillAfterLines)
                       .arg(Posted)
                       .arg(Closed);
    text += Killed ? QStringLiteral(", killed") : QStringLiteral(", not killed");
    if (KilledWhilePosting == InFlight::Stored) {
        text += QStringLiteral(", killed while posting a line that was stored");
    } else if (KilledWhilePosting == InFlight::NotStored) {
        text += QStringLiteral(", killed while posting a line that was not stored");
    }
    if (TotalsChecked) {
        text += QStringLiteral(", totals checked");
    }
    if (TornSplit) {
        text += QStringLiteral(", killed inside the close with one final total written and the other not");
    }
    if (!ChildFailure.isEmpty()) {
        text += QStringLiteral("; the child stopped by itself: ") + ChildFailure;
    }
    if (!Corruption.isEmpty()) {
        text += QStringLiteral("; integrity check: ") + Corruption;
    }
    for (const QString& lost : Lost) {
        text += QStringLiteral("; lost: ") + lost;
    }
    return text;
}

QString KillRounds::StoredRow::Key() const {
    // The four strings go into one arg() call, which replaces them in a single pass. Chained calls
    // would treat a "%4" inside a description as a place to fill in.
    return QStringLiteral("%1|%2|%3|%4|%5").arg(Id).arg(Category, Description, money(Amount), Aangever);
}

KillRounds::KillRounds(QString childPath, quint64 seed, int maxLines, int maxDelayMs)
    : m_childPath(std::move(childPath)), m_random(seed), m_maxLines(maxLines), m_maxDelayMs(maxDelayMs),
      m_world({QStringLiteral("VAQ09"), QStringLiteral("VAQ09.sqlite"), false, true},
              TestWorld::Where::File) {}

QString KillRounds::DatabasePath() const {
    return m_world.DatabasePath();
}

bool KillRounds::Prepare() {
    try {
        hostdb::CreateDemoDatabaseFile(DatabasePath());
    } catch (const std::exception& error) {
        m_error = QString::fromUtf8(error.what());
        return false;
    }
    QDir().mkpath(QDir(m_world.Dir()).filePath(QStringLiteral("home/.config")));
    // Qt wants a runtime folder only its user can enter, for a child started outside the test runner.
    QDir().mkpath(QDir(m_world.Dir()).filePath(QStringLiteral("runtime")));
    QFile::setPermissions(QDir(m_world.Dir()).filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // What the demo holds is what the database must hold, plus what the children post.
    const QList<StoredRow> rows = readRows(QStringLiteral("kill_rounds_prepare"), m_error);
    if (!m_error.isEmpty()) {
        return false;
    }
    for (const StoredRow& row : rows) {
        if (row.Id == kTaxpayer) {
            m_posted.insert(row.Description, Line{row.Category, row.Amount});
        } else {
            m_otherRows << row.Key();
        }
    }
    std::sort(m_otherRows.begin(), m_otherRows.end());
    return true;
}

KillRounds::Outcome KillRounds::RunRound() {
    Outcome outcome;
    outcome.Round = ++m_round;
    outcome.ChildSeed = m_random();
    outcome.KillAfterLines = std::uniform_int_distribution<int>(0, m_maxLines)(m_random);
    outcome.DelayMs = std::uniform_int_distribution<int>(0, m_maxDelayMs)(m_random);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR"))) {
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           QDir(m_world.Dir()).filePath(QStringLiteral("runtime")));
    }
    child.setProcessEnvironment(environment);
    child.start(m_childPath,
                {m_world.Dir(), QString::number(outcome.ChildSeed), QString::number(outcome.Round)});
    if (!child.waitForStarted(-1)) {
        outcome.ChildFailure = QStringLiteral("did not start: ") + child.errorString();
        return outcome;
    }
    // The kill comes a moment after the child's n-th line, so it lands as far into the run on a slow
    // build as on a fast one. A child that ends before it has failed.
    QByteArray output;
    bool endedByItself = false;
    while (output.count('\n') < outcome.KillAfterLines) {
        if (!child.waitForReadyRead(-1)) {
            endedByItself = true;
            break;
        }
        output += child.readAllStandardOutput();
    }
    if (!endedByItself) {
        endedByItself = child.waitForFinished(outcome.DelayMs);
    }
    if (!endedByItself) {
        child.kill(); // SIGKILL
        child.waitForFinished(-1);
        outcome.Killed = child.exitStatus() == QProcess::CrashExit;
    }
    output += child.readAllStandardOutput();

    // A line cut off by the kill was never said.
    output.truncate(output.lastIndexOf('\n') + 1);
    const QStringList said = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!outcome.Killed) {
        const QString errors = QString::fromUtf8(child.readAllStandardError()).trimmed();
        outcome.ChildFailure =
            QStringLiteral("exit status %1, last words \"%2\"%3")
                .arg(child.exitCode())
                .arg(said.isEmpty() ? QString() : said.last())
                .arg(errors.isEmpty() ? QString() : QStringLiteral(", stderr: ") + errors.right(600));
    }
    check(outcome, said);
    return outcome;
}

// On failure the list is empty, just as for an empty table, so callers must look at the error to
// tell the two apart.
QList<KillRounds::StoredRow> KillRounds::readRows(const QString& connection, QString& error) const {
    QList<StoredRow> rows;
    CheckConnection db(connection, DatabasePath());
    if (!db.IsOpen()) {
        error = db.Error();
        return rows;
    }
    // Declared after the connection object and so destroyed before it, which the removal of the
    // connection requires.
    QSqlQuery query(db.Database());
    if (!query.exec(QStringLiteral("SELECT ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER FROM Pga_Alimentatie"))) {
        error = query.lastError().text();
        return rows;
    }
    while (query.next()) {
        rows << StoredRow{query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                          scaled(query.value(3)), query.value(4).toString()};
    }
    return rows;
}

// Works in stages: integrity, the child's words, the payment lines, then the totals. Damage found
// by the integrity check does not stop the later stages, but a file that cannot be opened or read
// does.
void KillRounds::check(Outcome& outcome, const QStringList& said) {
    const QString connection = QStringLiteral("kill_rounds_check_%1").arg(++m_connectionSerial);
    {
        // The block ends this connection before readRows opens another under the same name.
        CheckConnection db(connection, DatabasePath());
        if (!db.IsOpen()) {
            outcome.Corruption = QStringLiteral("cannot open the database: ") + db.Error();
            return;
        }
        QVariantList result;
        QString error;
        if (!db.Column(QStringLiteral("PRAGMA integrity_check"), {}, result, error)) {
            outcome.Corruption = error;
            return;
        }
        QStringList messages;
        for (const QVariant& message : result) {
            messages << message.toString();
        }
        // SQLite answers a sound file with the single row "ok" and otherwise with one row per
        // problem, so the whole list is compared.
        if (messages != QStringList{QStringLiteral("ok")}) {
            // Line breaks inside a message become spaces to keep the summary on one line.
            outcome.Corruption =
                messages.join(QLatin1String("; ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
    }

    // What the child said, in order. A line it was posting when it died may or may not have reached the
    // database; lines started after its last acknowledged close do not count in that close's split.
    QHash<QString, Line> pending;
    QSet<QString> startedAfterClose;
    bool closeAcknowledged = false;
    bool closingAfterThat = false;
    for (const QString& line : said) {
        const bool posting = line.startsWith(QLatin1String("posting "));
        const bool posted = line.startsWith(QLatin1String("posted "));
        if (posting || posted) {
            const QStringList parts = line.split(QLatin1Char(' '));
            // An announcement is a word, a category, an amount and a description, split at single
            // spaces, so a description with a space in it would give five parts and be reported.
            if (parts.size() != 4) {
                outcome.Lost << QStringLiteral("the child said something unreadable: ") + line;
                continue;
            }
            const QString& description = parts[3];
            // The child names whole amounts: 50 becomes 500000, the unit of the stored rows.
            const Line entry{parts[1], parts[2].toLongLong() * kScale};
            if (posting) {
                pending.insert(description, entry);
                startedAfterClose.insert(description);
            } else {
                // Only pending is cleared here. The line stays in startedAfterClose, because an
                // acknowledged line typed after a close is still outside that close's split.
                pending.remove(description);
                m_posted.insert(description, entry);
                ++outcome.Posted;
            }
        } else if (line == QLatin1String("closing")) {
            closingAfterThat = true;
        } else if (line == QLatin1String("closed")) {
            ++outcome.Closed;
            closeAcknowledged = true;
            closingAfterThat = false;
            // Everything started up to this point belongs to the close just acknowledged, so the
            // set begins again.
            startedAfterClose.clear();
        }
    }

    QString error;
    const QList<StoredRow> rows = readRows(connection, error);
    if (!error.isEmpty()) {
        outcome.Lost << QStringLiteral("the payment lines cannot be read: ") + error;
        return;
    }
    // Rows are kept in a list per description so that a line stored twice shows up as two rows
    // instead of hiding behind one key.
    QHash<QString, QList<StoredRow>> byDescription;
    QStringList otherRows;
    for (const StoredRow& row : rows) {
        if (row.Id == kTaxpayer) {
            byDescription[row.Description] << row;
        } else {
            otherRows << row.Key();
        }
    }
    const auto holds = [&](const QString& description, const Line& line) {
        // A description that is not stored yields an empty list, so missing, doubled and altered
        // lines all fail the same test.
        const QList<StoredRow> found = byDescription.value(description);
        return found.size() == 1 && found.first().Category == line.Category &&
               found.first().Amount == line.Amount;
    };
    const auto describe = [&](const QString& description, const Line& line) {
        QStringList stored;
        for (const StoredRow& row : byDescription.value(description)) {
            stored << QStringLiteral("category %1 amount %2").arg(row.Category, money(row.Amount));
        }
        return QStringLiteral("\"%1\" (category %2 amount %3) stored as [%4]")
            .arg(description, line.Category, money(line.Amount), stored.join(QLatin1String(", ")));
    };

    for (auto line = pending.cbegin(); line != pending.cend(); ++line) {
        // The line is left out of m_posted, so if it turned up in a later round without being
        // announced again it would be reported as a line nobody posted.
        if (!byDescription.contains(line.key())) {
            outcome.KilledWhilePosting = Outcome::InFlight::NotStored;
            continue; // the kill came before the post: it never happened, and must not happen later
        }
        if (holds(line.key(), line.value())) {
            outcome.KilledWhilePosting = Outcome::InFlight::Stored;
            // From now on the line counts as posted and must survive the following rounds as well.
            m_posted.insert(line.key(), line.value()); // the kill came after the post
        } else {
            outcome.Lost << QStringLiteral("half a post: ") + describe(line.key(), line.value());
        }
    }
    // Covers the demo's own lines and those of earlier rounds, not just what this child posted.
    for (auto line = m_posted.cbegin(); line != m_posted.cend(); ++line) {
        if (!holds(line.key(), line.value())) {
            outcome.Lost << QStringLiteral("acknowledged line: ") + describe(line.key(), line.value());
        }
    }
    for (auto found = byDescription.cbegin(); found != byDescription.cend(); ++found) {
        // Pending lines are passed over because the loop above has already judged them.
        if (!m_posted.contains(found.key()) && !pending.contains(found.key())) {
            outcome.Lost << QStringLiteral("a line nobody posted: \"%1\"").arg(found.key());
        }
    }
    std::sort(otherRows.begin(), otherRows.end());
    // Comparing the sorted lists whole catches a removed, added, doubled or altered row alike.
    if (otherRows != m_otherRows) {
        outcome.Lost << QStringLiteral("the other taxpayers' lines changed");
    }

    // A kill inside a close proves nothing about that close; it may still leave the two parts written from
    // different totals, which is worth knowing.
    const bool killedInClose = closingAfterThat && said.last() == QLatin1String("closing");
    // The totals are compared after "closed" with no later "closing", or when "closing" was the
    // child's last word. A round without either has no split to compare.
    if (!(closeAcknowledged && !closingAfterThat) && !killedInClose) {
        return;
    }
    // The split of the close: the stored lines' total, without the lines started after it. Inside a close
    // no line is started, so all stored lines count.
    qint64 total = 0;
    for (const StoredRow& row : rows) {
        // Only categories 1 to 5 enter the total; a stored line of another category is left out.
        // After "closed", "posting 2 50 x", the line x is left out too, even if it was stored.
        if (row.Id == kTaxpayer && !startedAfterClose.contains(row.Description) &&
            QStringList({"1", "2", "3", "4", "5"}).contains(row.Category)) {
            total += row.Amount;
        }
    }
    CheckConnection db(connection, DatabasePath());
    QVariantList share, own, partner;
    // The tests stop at the first failure, so the error text belongs to the statement that failed,
    // or the connection's own error is used when it did not open.
    if (!db.IsOpen() ||
        !db.Column(QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = ?"), {kTaxpayer},
                   share, error) ||
        !db.Column(QStringLiteral("SELECT PGA_ALIMENTATIE FROM B_Totalen WHERE ID = ?"), {kTaxpayer}, own,
                   error) ||
        !db.Column(QStringLiteral("SELECT PGA_ALIMENTATIE FROM P_Totalen WHERE ID = ?"), {kTaxpayer}, partner,
                   error)) {
        outcome.Lost << QStringLiteral("the final totals cannot be read: ") +
                            (db.IsOpen() ? error : db.Error());
        return;
    }
    // Exactly one row is needed from each table before first() may be used below; none or several
    // is reported as a result of the close.
    if (share.size() != 1 || own.size() != 1 || partner.size() != 1) {
        outcome.Lost << QStringLiteral(
                            "the close left %1 general rows, %2 rows in B_Totalen, %3 in P_Totalen")
                            .arg(share.size())
                            .arg(own.size())
                            .arg(partner.size());
        return;
    }
    const qint64 partnerShare = scaled(share.first());
    // A share in percent: part = share / 100 * total, with share and total both scaled.
    const Wide denominator = Wide(100) * kScale * kScale;
    // Each part is rounded on its own, so together they can exceed the total. A total of 250.50
    // (2505000) at a share of 40 (400000) gives 150.3, so 151, here and 100.2, so 101, for the
    // partner. The cast comes before the multiplication by the total so that it runs in 128 bits.
    const qint64 expectedOwn = roundedUp(Wide(100 * kScale - partnerShare) * total, denominator);
    const qint64 expectedPartner = roundedUp(Wide(partnerShare) * total, denominator);
    // The expected part is a whole amount and is scaled up for the comparison: 151 becomes
    // 1510000.
    const bool ownMatches = scaled(own.first()) == expectedOwn * kScale;
    const bool partnerMatches = scaled(partner.first()) == expectedPartner * kScale;
    if (killedInClose) {
        // The close was not acknowledged, so either split may stand, but only both parts of one of them.
        outcome.TornSplit = ownMatches != partnerMatches;
        if (outcome.TornSplit) {
            outcome.Lost << QStringLiteral("killed inside the close: B_Totalen %1 and P_Totalen %2 belong to "
                                           "different splits (the lines' total %3 gives %4 and %5)")
                                .arg(money(scaled(own.first())), money(scaled(partner.first())), money(total))
                                .arg(expectedOwn)
                                .arg(expectedPartner);
        }
        return;
    }
    // Set before the comparison, so the summary also mentions the check when it fails.
    outcome.TotalsChecked = true;
    if (!ownMatches || !partnerMatches) {
        outcome.Lost << QStringLiteral(
                            "the close: B_Totalen %1, P_Totalen %2; the lines' total %3 at a share "
                            "of %4 gives %5 and %6")
                            .arg(money(scaled(own.first())), money(scaled(partner.first())), money(total),
                                 money(partnerShare))
                            .arg(expectedOwn)
                            .arg(expectedPartner);
    }
}
