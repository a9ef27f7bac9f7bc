#include "platform/db/Query.h"

#include "platform/db/DriverError.h"
#include "platform/db/Session.h"
#include "platform/db/SqlDialect.h"
#include "platform/sys/Exception.h"

#include <QSqlError>
#include <QSqlQuery>

TQuery::TQuery(QObject* owner, const QString& name) : TDataSet(owner, name) {}

TQuery::~TQuery() = default;

TParam& TQuery::ParamByName(const QString& name) {
    // Trimming and upper-casing make " id " and "ID" reach the same entry.
    const QString key = name.trimmed().toUpper();
    if (!SqlDialect::ParamNames(Text()).contains(key)) {
        throw EDatabaseError((objectName().isEmpty() ? QString() : objectName() + QLatin1String(": ")) +
                             QStringLiteral("Parameter '%1' not found").arg(name));
    }
    return m_params[key];
}

const TQuery::TranslatedStatement& TQuery::translated(QSqlDatabase& db, const QString& text) {
    const SqlDialect& dialect = Session().Dialect(DatabaseName());
    const quint64 generation = Session().ConnectionGeneration();
    const QVariant stamp = Session().SchemaStamp(DatabaseName());
    TranslatedStatement& entry = m_translated[text];
    if (entry.Text.isEmpty() || entry.Generation != generation || entry.SchemaStamp != stamp) {
        // The entry is filled after the translation has succeeded: if it throws, the empty text or
        // old stamp remains and the next call tries again.
        const SqlDialect::TranslatedSql statement = dialect.TranslateLocalSql(db, text);
        entry.Generation = generation;
        entry.SchemaStamp = stamp;
        entry.Text = statement.Text;
        entry.ParamNames = statement.ParamNames;
    }
    return entry;
}

int TQuery::ExecSQL() {
    const QString prefix = objectName().isEmpty() ? QString() : objectName() + QLatin1String(": ");
    QSqlDatabase db = Session().Database(DatabaseName());
    const TranslatedStatement& statement = translated(db, Text());
    QVariantList values;
    for (const QString& name : statement.ParamNames) {
        const auto it = m_params.find(name);
        if (it == m_params.end() || !it->second.Value().isValid()) {
            throw EDatabaseError(prefix + QStringLiteral("No value for parameter '%1'").arg(name));
        }
        values << it->second.Value(); // values travel bound, never inside the statement text
    }
    QSqlQuery& query = Session().PreparedQuery(DatabaseName(), statement.Text);
    for (int i = 0; i < values.size(); ++i) {
        query.bindValue(i, values.at(i));
    }
    Session().BeginStatement(DatabaseName());
    const bool ok = query.exec();
    const QSqlError error = query.lastError();
    const int changed = ok ? query.numRowsAffected() : 0;
    query.finish();
    Session().EndStatement(DatabaseName(), ok);
    if (!ok) {
        ThrowDriverError(prefix + QLatin1String("Cannot execute the statement"), error);
    }
    return changed;
}
