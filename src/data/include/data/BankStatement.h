#pragma once

#include "platform/db/Currency.h"
#include "platform/sys/Exception.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// The two layouts in which Dutch banks commonly export a statement as CSV, told apart by the header line.
enum class BankLayout {
    // "Datum", "Naam / Omschrijving", "Rekening", "Tegenrekening", "Code", "Af Bij", "Bedrag (EUR)",
    // "Mutatiesoort", "Mededelingen": separated by ';' or ',', dates yyyymmdd, a positive amount with a
    // decimal comma, "Af" for money going out.
    AfBij,
    // "IBAN/BBAN", "Munt", "BIC", "Volgnr", "Datum", "Rentedatum", "Bedrag", "Saldo na trn",
    // "Tegenrekening IBAN/BBAN", "Naam tegenpartij", "Omschrijving-1" to "-3": separated by ',', dates
    // yyyy-mm-dd, an amount with a decimal comma that is negative for money going out.
    SignedAmount,
};

// One transfer that left the account.
struct BankTransfer {
    int Line = 0; // where it starts in the file; the header is line 1
    QDate Date;
    QString Name;    // the counter-party
    QString Account; // the counter-party's account
    Currency Amount; // what was paid: never negative
    QString Description;
};

struct BankStatement {
    BankLayout Layout = BankLayout::AfBij;
    QList<BankTransfer> Outgoing; // in the order of the file; money coming in is left out
};

// A file that cannot be read as a statement. The message tells the user why, in Dutch, and that nothing
// was imported.
class EBankStatementError : public Exception {
public:
    using Exception::Exception;
};

// Reads a statement from the bytes of a file in UTF-8 or, where they are no valid UTF-8, Windows-1252.
// The whole file or nothing: an unknown layout, any line that does not parse, another encoding or an
// empty file raises EBankStatementError.
BankStatement ReadBankStatement(const QByteArray& bytes);

// The transfers to one counter-party: one name and one account (spaces and letter case aside).
struct BankCounterparty {
    QString Name;
    QString Account;
    QList<BankTransfer> Transfers; // by date, then by their place in the file
};

// The transfers by counter-party, counter-parties in the order of their names, then their accounts.
QList<BankCounterparty> GroupByCounterparty(const QList<BankTransfer>& transfers);

// The payment line's description for a transfer: its date in the module's long date format and the
// counter-party's name (its account where the name is empty), cut to `size` characters.
QString PaymentLineDescription(const BankTransfer& transfer, int size);
