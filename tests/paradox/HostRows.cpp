#include "HostRows.h"

#include "hostdb/HostDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

struct TableFields {
    const char* table;
    const char* fields;
};

const TableFields hostTables[] = {
    {"Belplichtige", "ID, CORRESP_NAAM, P_NAAM, FISCAAL_PARTNER"},
    {"Pga_Alimentatie", "ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER"},
    {"Pga_AlimentatieAlg", "ID, AANGEVER, AANDEELPARTNER, BET_AAN_NAAM, BET_AAN_ADRES, BET_AAN_POSTCODE, "
                           "BET_AAN_WOONPLAATS, BET_AAN_GEBOORTEDATUM, BET_AAN_LAND"},
    {"Tot_Pga", "ID, ALIMEN_CAT1, ALIMEN_CAT2, ALIMEN_CAT3, ALIMEN_CAT4, ALIMEN_CAT5, ALIMENTATIE"},
    {"B_Totalen", "ID, PGA_ALIMENTATIE"},
    {"P_Totalen", "ID, PGA_ALIMENTATIE"},
};

QString text(const QVariant& value) {
    if (value.isNull()) {
        return QStringLiteral("null");
    }
    if (value.metaType() == QMetaType::fromType<QDate>()) {
        return value.toDate().toString(Qt::ISODate);
    }
    return value.toString();
}

} // namespace

QStringList HostRows(TestWorld& world) {
    QStringList all;
    for (const TableFields& table : hostTables) {
        QSqlQuery query(world.ReadBack());
        QStringList rows;
        if (!query.exec(QStringLiteral("SELECT %1 FROM %2")
                            .arg(QLatin1String(table.fields), QLatin1String(table.table)))) {
            rows << QStringLiteral("<unreadable: %1>").arg(query.lastError().text());
        }
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < QString::fromLatin1(table.fields).count(QLatin1Char(',')) + 1; ++i) {
                values << text(query.value(i));
            }
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        for (const QString& row : std::as_const(rows)) {
            all << QLatin1String(table.table) + QLatin1Char(':') + row;
        }
    }
    return all;
}

void MakeHostData(TestWorld& world) {
    QSqlDatabase db = world.ReadBack();
    hostdb::CreateSchema(db);
    hostdb::SeedDemo(db);
    const QVariant null;
    const QString belplichtige =
        QStringLiteral("INSERT INTO Belplichtige (ID, CORRESP_NAAM, P_NAAM, FISCAAL_PARTNER) "
                       "VALUES (?, ?, ?, ?)");
    world.Exec(belplichtige, {70001, QStringLiteral("Ægidius Müller-Lüdenscheidt"),
                              QStringLiteral("Françoise Œuvré-Straße €"), QStringLiteral("J")});
    world.Exec(belplichtige, {70002, QStringLiteral("Zoë Brontë"), null, QStringLiteral("N")});

    const QString line =
        QStringLiteral("INSERT INTO Pga_Alimentatie (ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER) "
                       "VALUES (?, ?, ?, ?, ?)");
    world.Exec(line, {70001, QStringLiteral("1"), QStringLiteral("Terugbetaling te veel betaald — café «Ÿ»"),
                      -1250.75, QStringLiteral("1")});
    world.Exec(line, {70001, QStringLiteral("2"), null, 0.01, QStringLiteral("1")});
    world.Exec(line, {70001, null, QStringLiteral("Nog in te delen"), null, QStringLiteral("2")});
    world.Exec(line,
               {70002, QStringLiteral("5"), QStringLiteral("Boete ‰ ± ½"), 1234567.89, QStringLiteral("1")});
    world.Exec(line, {70002, QStringLiteral("4"), QStringLiteral("Correctie"), -0.5, QStringLiteral("1")});

    const QString general = QStringLiteral(
        "INSERT INTO Pga_AlimentatieAlg (ID, AANGEVER, AANDEELPARTNER, BET_AAN_NAAM, BET_AAN_ADRES, "
        "BET_AAN_POSTCODE, BET_AAN_WOONPLAATS, BET_AAN_GEBOORTEDATUM, BET_AAN_LAND) VALUES (?, ?, ?, ?, ?, "
        "?, ?, ?, ?)");
    world.Exec(general, {70001, QStringLiteral("2"), 33.33, QStringLiteral("Ørjan Ødegård"),
                         QStringLiteral("Rue de l'Église 3"), QStringLiteral("B-1000"),
                         QStringLiteral("Bruxelles"), QStringLiteral("1968-02-29"), QStringLiteral("BEL")});
    world.Exec(general, {70002, QStringLiteral("1"), null, null, null, null, null, null, null});
    world.Exec(general, {3, QStringLiteral("1"), 0, QStringLiteral("J. Dupont"), null, null, null,
                         QStringLiteral("1899-12-31"), null});

    const QString totals =
        QStringLiteral("INSERT INTO Tot_Pga (ID, ALIMEN_CAT1, ALIMEN_CAT2, ALIMEN_CAT3, "
                       "ALIMEN_CAT4, ALIMEN_CAT5, ALIMENTATIE) VALUES (?, ?, ?, ?, ?, ?, ?)");
    world.Exec(totals, {70001, -1250.75, 0.01, null, null, null, -1250.74});
    world.Exec(totals, {70002, null, null, null, -0.5, 1234567.89, 1234567.39});

    world.Exec(QStringLiteral("INSERT INTO B_Totalen (ID, PGA_ALIMENTATIE) VALUES (?, ?)"), {70001, -1250});
    world.Exec(QStringLiteral("INSERT INTO B_Totalen (ID, PGA_ALIMENTATIE) VALUES (?, ?)"), {70002, null});
    world.Exec(QStringLiteral("INSERT INTO P_Totalen (ID, PGA_ALIMENTATIE) VALUES (?, ?)"), {70001, 0});
    world.Exec(QStringLiteral("INSERT INTO P_Totalen (ID, PGA_ALIMENTATIE) VALUES (?, ?)"), {70002, 1234568});
}
