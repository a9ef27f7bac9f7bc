#include "hostdb/Transaction.h"

#include "platform/sys/Exception.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace hostdb {

Transaction::Transaction(QSqlDatabase& db) : m_db(db) {
    if (!m_db.transaction()) {
        throw EDatabaseError(QStringLiteral("Begin transaction: ") + m_db.lastError().text());
    }
}

Transaction::~Transaction() {
    if (!m_done) {
        m_db.rollback();
    }
}

void Transaction::Commit() {
    if (!m_db.commit()) {
        throw EDatabaseError(QStringLiteral("Commit: ") + m_db.lastError().text());
    }
    m_done = true;
}

} // namespace hostdb
