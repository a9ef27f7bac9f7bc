#pragma once

#include <QString>
#include <exception>

// What a failure left undone, as the user is told it.
enum class TUndone {
    RowNotSaved,      // the post of a line or row failed
    RowNotEditable,   // the row could not be taken into editing
    TotalsNotUpdated, // the category totals were not recomputed
    ChangeNotSaved,   // whatever the user was changing
    NotClosed,        // the close stopped before the split was written
};

// One line for the user: what happened, in the module's words, and what was not saved, such as "De
// database wordt door een andere gebruiker bijgewerkt; de regel is niet opgeslagen." The engine's own text
// is for the caller to put after it.
QString FailureText(const std::exception& error, TUndone undone);

// The line above, a line break and the error's own text.
QString ExplainedFailure(const std::exception& error, TUndone undone);
