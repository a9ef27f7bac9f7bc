#pragma once

class QSqlDatabase;

namespace hostdb {

// One transaction on a plain connection that rolls back unless committed. Beginning and committing raise
// EDatabaseError with the driver's text when they fail.
class Transaction {
public:
    explicit Transaction(QSqlDatabase& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void Commit();

private:
    QSqlDatabase& m_db;
    bool m_done = false;
};

} // namespace hostdb
