#pragma once

#include "data/BankStatement.h"

#include <QList>

class TDataModule1;

// Adds each transfer as a payment line of the taxpayer the payments table is linked to: category
// `category` (1 to 5), the transfer's amount, and PaymentLineDescription as the description. Each line is
// appended, filled and posted through the payments dataset, so that the new-row, before-post and
// after-post events, and the post-error handler of a refused post, run as for a line typed in the grid;
// the category totals are then recomputed.
// All lines or none: a line being edited is finished first, then the lines are posted in one transaction.
// A failure takes the transaction back, leaves the table showing what is stored, and goes on as an error.
void AppendPaymentLines(TDataModule1& dm, const QList<BankTransfer>& transfers, int category);
