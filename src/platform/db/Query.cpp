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
    const QString key = name.trimmed().toUpper();
    if (!SqlDialect::ParamNames(Text()).contains(key)) {
        throw EDatabaseError((objectName().isEmpty() ? QString() : objectName() + QLatin1String(": ")) +
                             QStringLiteral("Parameter '%1' not found").arg(name));
    }
    return m_params[key];
}

TQuery::PreparedStatement& TQuery::prepared(const QString& text, const QString& context) {
    QSqlDatabase db = Session().Database(DatabaseName());
    const SqlDialect& dialect = Session().Dialect(DatabaseName());
    const quint64 generation = Session().ConnectionGeneration();
    const QVariant stamp = dialect.SchemaStamp(db);
    PreparedStatement& entry = m_prepared[text];
    if (entry.Query && entry.Generation == generation && entry.SchemaStamp == stamp) {
        return entry;
    }
    const SqlDialect::TranslatedSql statement = dialect.TranslateLocalSql(db, text);
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(statement.Text)) {
        m_prepared.erase(text);
        ThrowDriverError(context, query->lastError());
    }
    entry.Generation = generation;
    entry.SchemaStamp = stamp;
    entry.ParamNames = statement.ParamNames;
    entry.Query = std::move(query);
    return entry;
}

int TQuery::ExecSQL() {
    const QString prefix = objectName().isEmpty() ? QString() : objectName() + QLatin1String(": ");
    const QString context = prefix + QLatin1String("Cannot execute the statement");
    PreparedStatement& statement = prepared(Text(), context);
    QSqlQuery& query = *statement.Query;
    for (int i = 0; i < statement.ParamNames.size(); ++i) {
        const auto it = m_params.find(statement.ParamNames.at(i));
        if (it == m_params.end() || !it->second.Value().isValid()) {
            throw EDatabaseError(
                prefix + QStringLiteral("No value for parameter '%1'").arg(statement.ParamNames.at(i)));
        }
        query.bindValue(i, it->second.Value()); // values travel bound, never inside the statement text
    }
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        ThrowDriverError(context, error);
    }
    const int changed = query.numRowsAffected();
    query.finish();
    return changed;
}
