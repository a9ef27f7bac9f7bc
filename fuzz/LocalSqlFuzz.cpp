// The old engine's local SQL as the data module writes it, translated for SQLite: any text translates
// without a crash, and every named parameter found has a placeholder.
#include "FuzzInput.h"
#include "platform/db/SqlDialect.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <cstdlib>

namespace {

QSqlDatabase& database() {
    static int argc = 1;
    static char name[] = "local_sql_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QSqlDatabase db = [] {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
        d.setDatabaseName(QStringLiteral(":memory:"));
        d.open();
        return d;
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzText(data, size);
    static const std::unique_ptr<SqlDialect> dialect = SqlDialect::ForDriver(QStringLiteral("QSQLITE"));
    const SqlDialect::TranslatedSql translated = dialect->TranslateLocalSql(database(), text);
    if (translated.Text.count(QLatin1Char('?')) < translated.ParamNames.size()) {
        std::abort();
    }
    (void)SqlDialect::ParamNames(text);
    (void)SqlDialect::StripTableExtension(text);
    return 0;
}
