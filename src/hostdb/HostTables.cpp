#include "hostdb/HostTables.h"

#include <algorithm>

namespace hostdb {

const std::vector<TableLayout>& HostTables() {
    // CALC_TOTAAL of Tot_Pga is calculated by the dataset, never stored.
    static const std::vector<TableLayout> tables = {
        {"Belplichtige",
         {{"ID", FieldKind::AutoIncrement},
          {"CORRESP_NAAM", FieldKind::Alpha, 30},
          {"P_NAAM", FieldKind::Alpha, 30},
          {"FISCAAL_PARTNER", FieldKind::Alpha, 1}},
         nullptr,
         {}},
        {"Pga_Alimentatie",
         {{"ID", FieldKind::LongInteger},
          {"CAT", FieldKind::Alpha, 1},
          {"OMSCHRIJVING", FieldKind::Alpha, 70},
          {"BEDRAG", FieldKind::Money},
          {"AANGEVER", FieldKind::Alpha, 1}},
         "Index_Pga_Alimentatie",
         {"ID"}},
        {"Pga_AlimentatieAlg",
         {{"ID", FieldKind::LongInteger},
          {"AANGEVER", FieldKind::Alpha, 1},
          {"AANDEELPARTNER", FieldKind::Money},
          {"BET_AAN_NAAM", FieldKind::Alpha, 35},
          {"BET_AAN_ADRES", FieldKind::Alpha, 35},
          {"BET_AAN_POSTCODE", FieldKind::Alpha, 7},
          {"BET_AAN_WOONPLAATS", FieldKind::Alpha, 24},
          {"BET_AAN_GEBOORTEDATUM", FieldKind::Date},
          {"BET_AAN_LAND", FieldKind::Alpha, 24}},
         "Index_Pga_AlimentatieAlg",
         {"ID"}},
        {"Tot_Pga",
         {{"ID", FieldKind::LongInteger},
          {"ALIMEN_CAT1", FieldKind::Money},
          {"ALIMEN_CAT2", FieldKind::Money},
          {"ALIMEN_CAT3", FieldKind::Money},
          {"ALIMEN_CAT4", FieldKind::Money},
          {"ALIMEN_CAT5", FieldKind::Money},
          {"ALIMENTATIE", FieldKind::Money}},
         "Index_Totalen",
         {"ID"}},
        {"B_Totalen",
         {{"ID", FieldKind::LongInteger}, {"PGA_ALIMENTATIE", FieldKind::Money}},
         "Index_Totalen",
         {"ID"}},
        {"P_Totalen",
         {{"ID", FieldKind::LongInteger}, {"PGA_ALIMENTATIE", FieldKind::Money}},
         "Index_Totalen",
         {"ID"}},
    };
    return tables;
}

bool HasAutoIncrement(const TableLayout& table) {
    return std::any_of(table.Fields.begin(), table.Fields.end(),
                       [](const FieldLayout& field) { return field.Kind == FieldKind::AutoIncrement; });
}

QVariant TypedNull(FieldKind kind) {
    switch (kind) {
    case FieldKind::LongInteger:
    case FieldKind::AutoIncrement:
        return QVariant(QMetaType::fromType<int>());
    case FieldKind::Money:
        return QVariant(QMetaType::fromType<double>());
    case FieldKind::Alpha:
    case FieldKind::Date:
        return QVariant(QMetaType::fromType<QString>());
    }
    return {};
}

} // namespace hostdb
