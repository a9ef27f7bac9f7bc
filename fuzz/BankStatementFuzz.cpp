// A bank statement's bytes, as a user's file may hold them: the reader either refuses the whole file with
// its own error or gives transfers that can become payment lines (a real date, an amount that was paid,
// a description that fits the field), and grouping them loses none.
#include "data/BankStatement.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    BankStatement statement;
    try {
        statement = ReadBankStatement(bytes);
    } catch (const EBankStatementError&) {
        return 0;
    }
    for (const BankTransfer& transfer : statement.Outgoing) {
        if (!transfer.Date.isValid() || transfer.Amount < Currency() || transfer.Line < 2) {
            std::abort();
        }
        if (PaymentLineDescription(transfer, 70).size() > 70) {
            std::abort();
        }
    }
    qsizetype grouped = 0;
    for (const BankCounterparty& party : GroupByCounterparty(statement.Outgoing)) {
        grouped += party.Transfers.size();
    }
    if (grouped != statement.Outgoing.size()) {
        std::abort();
    }
    return 0;
}
