// The category totals of Tot_Pga and the split of the grand total between taxpayer and partner.
#include "data/CallContext.h"
#include "data/DataModule.h"
#include "data/FailureText.h"
#include "platform/db/DriverError.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"
#include "platform/ui/MessageBox.h"
#include "support/RoundUp.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <limits>

namespace {

// One UPDATE per target: the sum of the taxpayer's amounts whose category meets the condition.
struct CategoryStatement {
    const char* target;
    const char* summed;
    const char* condition;
};

constexpr CategoryStatement kCategoryStatements[] = {
    {"Alimen_Cat1", "BEDRAG", "CAT = \"1\""}, {"Alimen_Cat2", "BEDRAG", "CAT = \"2\""},
    {"Alimen_Cat3", "BEDRAG", "CAT = \"3\""}, {"Alimen_Cat4", "BEDRAG", "CAT = \"4\""},
    {"Alimen_Cat5", "BEDRAG", "CAT = \"5\""}, {"Alimentatie", "BEDRAG", "CAT <> \"0\""},
};

// Compile-time constants: the module object that uses them may be built before other static data.
constexpr QLatin1StringView kPieceA("UPDATE \"Tot_Pga.db\" SET ");
constexpr QLatin1StringView kPieceB(" = (SELECT SUM (");
constexpr QLatin1StringView kPieceC(") FROM \"Pga_Alimentatie.db\"");
constexpr QLatin1StringView kPieceD("WHERE ");
constexpr QLatin1StringView kPieceE(" AND ID = :IDD) WHERE ID = :IDD");

// A host makes a Tot_Pga row for every taxpayer, but not every host did.
constexpr QLatin1StringView kInsertTotalsRow("INSERT INTO \"Tot_Pga.db\" (ID) VALUES (:IDD)");

// The taxpayer has no Tot_Pga row; a closed totals table tells nothing.
bool totalsRowMissing(const TDataSet& totals) {
    return totals.Active() && totals.IsEmpty();
}

QString firstLine(const CategoryStatement& s) {
    return QString(kPieceA) + QLatin1String(s.target) + kPieceB + QLatin1String(s.summed) + kPieceC;
}

QString secondLine(const CategoryStatement& s) {
    return QString(kPieceD) + QLatin1String(s.condition) + kPieceE;
}

// The value of a field of a dataset's current row; a closed or empty dataset or a null field gives 0.
Currency currentAmount(const TDataSet& dataSet, const char* fieldName) {
    if (!dataSet.Active() || dataSet.IsEmpty()) {
        return Currency();
    }
    return dataSet.FieldByName(QString::fromLatin1(fieldName)).AsCurrency();
}

// Writes one whole-number part into PGA_ALIMENTATIE of a final-totals table; the caller saves it.
void writePart(TTable& table, qint64 part) {
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / Currency::Scale;
    if (part > limit || part < -limit) {
        throw EOverflow(QStringLiteral("Integer overflow"));
    }
    table.Edit();
    table.FieldByName(QStringLiteral("PGA_ALIMENTATIE")).SetAsCurrency(Currency::FromWhole(part));
    table.Post();
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef __int128 Wide;

// RoundUp of an exact quotient, for targets whose long double has no 64-bit mantissa.
[[maybe_unused]] qint64 roundUpRatio(Wide numerator, Wide denominator) {
    Wide quotient = numerator / denominator;
    if (numerator % denominator != 0) {
        quotient += numerator > 0 ? 1 : -1;
    }
    if (quotient > std::numeric_limits<qint64>::max() || quotient < std::numeric_limits<qint64>::min()) {
        throw EOverflow(QStringLiteral("Integer overflow"));
    }
    return qint64(quotient);
}

// A percentage in Currency's scaled units, in a type that holds 100 % less any share exactly.
using ScaledShare = Wide;
#else
using ScaledShare = long double;
#endif

// The part of `total` that a percentage gives, rounded up to a whole amount. The argument of RoundUp is
// built in extended precision from the scaled integers, in a fixed order, so a share with at most two
// decimals gives exact intermediates and a whole quotient is never pushed up.
qint64 partOf(ScaledShare share, Currency total) {
    const long double s = static_cast<long double>(share);
    const long double t = static_cast<long double>(total.Scaled());
    if constexpr (std::numeric_limits<long double>::digits >= 64) {
        return RoundUp(s / 100.0L * t / 100000000.0L);
    } else {
#if defined(__SIZEOF_INT128__)
        return roundUpRatio(share * Wide(total.Scaled()), Wide(10000000000LL));
#else
        return RoundUp(s / 100.0L * t / 100000000.0L);
#endif
    }
}

} // namespace

qint64 TaxpayerPart(Currency share, Currency total) {
    return partOf(ScaledShare(1000000) - ScaledShare(share.Scaled()), total);
}

qint64 PartnerPart(Currency share, Currency total) {
    return partOf(ScaledShare(share.Scaled()), total);
}

QStringList TDataModule1::CategoryTotalStatements() {
    QStringList statements;
    for (const CategoryStatement& s : kCategoryStatements) {
        statements << firstLine(s) + QLatin1Char('\n') + secondLine(s);
    }
    return statements;
}

void TDataModule1::ComputeCategoryTotals() {
    // A database that may only be read keeps the totals it has.
    if (!Tbl_Totalen->CanModify()) {
        return;
    }
    // Without a row there are no stored totals to be current: the lines are summed into a new one.
    const bool rowMissing = totalsRowMissing(*Tbl_Totalen);
    if (TotalsCurrent && !rowMissing) {
        return;
    }
    // One transaction: other users see the six totals change together, and the database syncs once. A
    // statement that fails takes back only itself, so those before it are committed all the same; the
    // error is shown once the transaction is over, so that no lock is held while the box is up.
    const QString database = Qry_Totalen->DatabaseName();
    QSqlError transactionError;
    const bool together = Session().StartTransaction(database, transactionError);
    QString failure;
    try {
        if (m_view) {
            m_view->SetProgressMaximum(int(std::size(kCategoryStatements)));
            m_view->SetProgressPosition(0);
        }
        if (rowMissing) {
            // The statements only update the taxpayer's row, so it has to exist first.
            Qry_Totalen->SQL().clear();
            Qry_Totalen->SQL().append(QString(kInsertTotalsRow));
            Qry_Totalen->ParamByName(QStringLiteral("IDD")).SetAsInteger(CallContext.BelplichtigeId);
            Qry_Totalen->ExecSQL();
        }
        for (const CategoryStatement& s : kCategoryStatements) {
            Qry_Totalen->SQL().clear();
            Qry_Totalen->SQL().append(firstLine(s));
            Qry_Totalen->SQL().append(secondLine(s));
            Qry_Totalen->ParamByName(QStringLiteral("IDD")).SetAsInteger(CallContext.BelplichtigeId);
            Qry_Totalen->ExecSQL();
            if (m_view) {
                m_view->StepProgress();
            }
        }
    } catch (const EAbort&) {
        if (together) {
            Session().Commit(database,
                             transactionError); // what was done stays done, as after any other failure
        }
        throw;
    } catch (const Exception& error) {
        if (!error.Reported()) {
            failure = ExplainedFailure(error, TUndone::TotalsNotUpdated);
        }
    } catch (...) {
        if (together) {
            Session().Commit(database, transactionError);
        }
        throw;
    }
    if (together && !Session().Commit(database, transactionError)) {
        Session().Rollback(database);
        if (failure.isEmpty()) {
            failure = QStringLiteral("Cannot save changes: ") + DriverText(transactionError);
        }
    }
    if (!failure.isEmpty()) {
        ShowMessageBox(TMsgKind::Error, QStringLiteral("Fout in berekening Alimentatie\n") + failure);
    }
    // Also after a failure: show what is stored now, and do not retry until the lines change again.
    Tbl_Totalen->Refresh();
    if (m_view) {
        m_view->SetProgressPosition(0);
    }
    TotalsCurrent = true;
}

void TDataModule1::WriteFinalTotals() {
    Tbl_Pga_Alimentatie->Refresh();
    // The split is made from totals that match the stored lines: a line posted just now, or one changed
    // on a path that did not recompute, is counted first.
    ComputeCategoryTotals();
    const Currency share = currentAmount(*Tbl_Pga_AlimentatieAlg, "AANDEELPARTNER");
    const Currency total = currentAmount(*Tbl_Totalen, "CALC_TOTAAL");
    // Both parts or neither: a host must never read the new taxpayer's part beside the old partner's part,
    // not even after the program died between the two writes.
    const QString database = Tbl_B_EindTotalen->DatabaseName();
    QSqlError transactionError;
    const bool together = Session().StartTransaction(database, transactionError);
    try {
        writePart(*Tbl_B_EindTotalen, TaxpayerPart(share, total));
        writePart(*Tbl_P_EindTotalen, PartnerPart(share, total));
        if (together && !Session().Commit(database, transactionError)) {
            ThrowDriverError(QStringLiteral("Cannot save changes"), transactionError);
        }
    } catch (...) {
        if (together) {
            Session().Rollback(database);
            // The tables show what is stored again, so that a later close writes over the old parts.
            for (TTable* table : {Tbl_B_EindTotalen, Tbl_P_EindTotalen}) {
                try {
                    table->Cancel();
                    table->Refresh();
                } catch (...) {
                    // the first error is the one reported
                }
            }
        }
        throw;
    }
    // One save covers both writes where both tables live in one database, as they do.
    Tbl_B_EindTotalen->FlushBuffers();
    if (Tbl_P_EindTotalen->DatabaseName().compare(Tbl_B_EindTotalen->DatabaseName(), Qt::CaseInsensitive) !=
        0) {
        Tbl_P_EindTotalen->FlushBuffers();
    }
}
