#pragma once

#include "platform/db/DataSet.h"

#include <QStringList>
#include <QVariant>
#include <map>

class QSqlDatabase;

// A named parameter of a query; every occurrence of the name in the text shares its value.
class TParam {
public:
    void SetAsInteger(qint32 value) { m_value = value; }
    void SetAsString(const QString& value) { m_value = value; }
    void SetValue(const QVariant& value) { m_value = value; }
    const QVariant& Value() const { return m_value; }

private:
    QVariant m_value;
};

// A statement in the engine's local SQL, held as lines of text, run against the alias's database.
class TQuery : public TDataSet {
    Q_OBJECT

public:
    TQuery(QObject* owner, const QString& name);
    ~TQuery() override;

    QStringList& SQL() { return m_sql; }
    const QStringList& SQL() const { return m_sql; }
    // The text as the engine receives it: the lines joined with line breaks.
    QString Text() const { return m_sql.join(QLatin1Char('\n')); }
    TParam& ParamByName(const QString& name);
    // Runs a statement that returns no rows; returns the number of rows it changed.
    int ExecSQL();

private:
    // A statement translated once, reused while the connection and its schema stay. Only the text is
    // kept: a prepared query would hold the connection open past the session's close.
    struct TranslatedStatement {
        quint64 Generation = 0;
        QVariant SchemaStamp;
        QString Text;
        QStringList ParamNames;
    };
    const TranslatedStatement& translated(QSqlDatabase& db, const QString& text);

    QStringList m_sql;
    std::map<QString, TranslatedStatement> m_translated; // keyed by the local-SQL text
    std::map<QString, TParam> m_params;                  // keyed by upper-case name
};
