// The layout the Paradox files are written and read by against the host tables hostdb makes: the same
// fields in the same order, and, where the database tells, the same text sizes.
#include "paradox/HostTables.h"

#include "fixtures/TestWorld.h"
#include "hostdb/HostDatabase.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlRecord>
#include <QTest>

class HostTablesTest : public QObject {
    Q_OBJECT

private slots:
    void fieldsOfTheHostSchema_data();
    void fieldsOfTheHostSchema();
};

void HostTablesTest::fieldsOfTheHostSchema_data() {
    QTest::addColumn<int>("table");
    for (size_t t = 0; t < paradox::HostTables().size(); ++t) {
        QTest::newRow(paradox::HostTables()[t].Name) << int(t);
    }
}

void HostTablesTest::fieldsOfTheHostSchema() {
    QFETCH(int, table);
    const paradox::TableLayout& layout = paradox::HostTables()[size_t(table)];
    TestWorld world({QStringLiteral("VAQ09"), QStringLiteral("VAQ09.sqlite")}, TestWorld::DriverUnderTest());
    QSqlDatabase db = world.ReadBack();
    hostdb::CreateSchema(db);

    const bool sizesKnown = world.OnServer(); // SQLite keeps no size of a text column
    QStringList expected;
    for (const paradox::FieldLayout& field : layout.Fields) {
        const bool alpha = field.Kind == paradox::FieldKind::Alpha;
        expected << QLatin1String(field.Name) +
                        (alpha && sizesKnown ? QStringLiteral("(%1)").arg(field.Size) : QString());
    }
    // The server folds the unquoted names it was given to lower case; Qt asks for the name as it is.
    const QString name = QLatin1String(layout.Name);
    const QSqlRecord record = db.record(world.OnServer() ? name.toLower() : name);
    QStringList actual;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const QString fieldName = field.name().toUpper();
        if (fieldName == QLatin1String("RIJNR")) {
            continue; // the server's surrogate key, no field of the host's
        }
        const bool text = field.metaType() == QMetaType::fromType<QString>() && field.length() > 0;
        actual << fieldName + (text && sizesKnown ? QStringLiteral("(%1)").arg(field.length()) : QString());
    }
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(HostTablesTest)
#include "HostTablesTest.moc"
