#include "platform/db/Query.h"

#include "platform/db/DriverError.h"
#include "platform/db/Session.h"
#include "platform/db/SqlDialect.h"
#include "platform/sys/Exception.h"

#include <QSqlQuery>

TQuery::TQuery(QObject* owner, const QString& name) : TDataSet(owner, name) {}

TQuery::~TQuery() = default;

TParam& TQuery::ParamByName(const QString& name) {
    const QString key = name.trimmed().toUpper();
    if (!SqlDialect::ParamNames(Text()).contains(key)) {
        throw EDatabaseError((objectName().isEmpty() ? QString() : objectName() + QLatin1String(": ")) +
                             QStringLiteral("Parameter '%1' not found").arg(name));
    }
    return m_params[key];
}

int TQuery::ExecSQL() {
    const QString prefix = objectName().isEmpty() ? QString() : objectName() + QLatin1String(": ");
    QSqlDatabase db = Session().Database(DatabaseName());
    const SqlDialect& dialect = Session().Dialect(DatabaseName());
    const SqlDialect::TranslatedSql statement = dialect.TranslateLocalSql(db, Text());
    QVariantList values;
    for (const QString& name : statement.ParamNames) {
        const auto it = m_params.find(name);
        if (it == m_params.end() || !it->second.Value().isValid()) {
            throw EDatabaseError(prefix + QStringLiteral("No value for parameter '%1'").arg(name));
        }
        values << it->second.Value(); // values travel bound, never inside the statement text
    }
    QSqlQuery query(db);
    ExecOrThrow(query, statement.Text, values, prefix + QLatin1String("Cannot execute the statement"));
    const int changed = query.numRowsAffected();
    query.finish();
    return changed;
}
