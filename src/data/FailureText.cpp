#include "data/FailureText.h"

#include "platform/sys/Exception.h"

namespace {

// An empty result means the cause is not known, and FailureText then leaves that half out, so a
// recognised kind must return some text.
QString happened(const std::exception& error) {
    if (dynamic_cast<const ERangeError*>(&error) != nullptr ||
        dynamic_cast<const EOverflow*>(&error) != nullptr) {
        return QStringLiteral("Een bedrag of totaal valt buiten het bereik van een geldbedrag");
    }
    const auto* database = dynamic_cast<const EDatabaseError*>(&error);
    if (database == nullptr) {
        return QString();
    }
    switch (database->Failure()) {
    case TDbFailure::Busy:
        return QStringLiteral("De database wordt door een andere gebruiker bijgewerkt");
    case TDbFailure::ReadOnly:
        return QStringLiteral("De database kan alleen worden gelezen");
    case TDbFailure::Full:
        return QStringLiteral("De schijf is vol of het databasebestand mag niet groter worden");
    case TDbFailure::WriteFailed:
        return QStringLiteral("De database kan niet worden gelezen of geschreven");
    case TDbFailure::Corrupt:
        return QStringLiteral("Het databasebestand is beschadigd");
    case TDbFailure::ChangedByOther:
        return QStringLiteral("Een andere gebruiker heeft de regel intussen gewijzigd");
    case TDbFailure::DeletedByOther:
        return QStringLiteral("Een andere gebruiker heeft de regel intussen verwijderd");
    case TDbFailure::Other:
        break;
    }
    // Other lands here: it is known to be a database error, so the cause is still named in general
    // terms.
    return QStringLiteral("De database meldt een fout");
}

QString undoneText(TUndone undone) {
    switch (undone) {
    case TUndone::RowNotSaved:
        return QStringLiteral("de regel is niet opgeslagen");
    case TUndone::RowNotEditable:
        return QStringLiteral("de regel kan nu niet worden gewijzigd");
    case TUndone::TotalsNotUpdated:
        return QStringLiteral("de totalen zijn niet bijgewerkt");
    case TUndone::NotClosed:
        return QStringLiteral("het venster blijft open en de eindtotalen zijn niet opgeslagen");
    case TUndone::ChangeNotSaved:
        break;
    }
    return QStringLiteral("de wijziging is niet opgeslagen");
}

} // namespace

QString FailureText(const std::exception& error, TUndone undone) {
    const QString what = happened(error);
    QString rest = undoneText(undone);
    if (what.isEmpty()) {
        // Without a cause the consequence opens the sentence: RowNotSaved gives "De regel is niet
        // opgeslagen." Indexing the first character relies on undoneText returning text for each
        // value.
        rest[0] = rest[0].toUpper();
        return rest + QLatin1Char('.');
    }
    return what + QLatin1String("; ") + rest + QLatin1Char('.');
}

QString ExplainedFailure(const std::exception& error, TUndone undone) {
    const auto* exception = dynamic_cast<const Exception*>(&error);
    // An error outside the Exception hierarchy has only what(), whose bytes are read as UTF-8.
    const QString own = exception != nullptr ? exception->Message() : QString::fromUtf8(error.what());
    return FailureText(error, undone) + QLatin1Char('\n') + own;
}
