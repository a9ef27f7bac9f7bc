#pragma once

#include <QString>

class QWidget;

// The ways the window commits what the user typed, used when pages change, on system commands and when
// the window closes.

// Drops the grid's row being added or edited when every column of it is empty. Errors are reported with a
// warning and end the caller's action silently (EAbort).
void NoEmptyRecord(QWidget* control);

// Brings the dataset behind a data-aware grid or edit field into a committed state, posting and saving it
// when `post` is set; `name` receives the dataset's component name when the dataset was being edited.
// Errors are reported with a warning and the caller goes on.
void CommitControlDataSet(QWidget* control, bool post, QString& name);

// CommitControlDataSet with posting, and the totals recomputed when the payments table was committed.
void CommitAndRecalculate(QWidget* control);

// Posts and saves whatever the payments, general and totals tables still have pending.
void PostPendingTables();
