#include "paradox/HostTables.h"

#include <algorithm>

namespace paradox {

bool TableLayout::HasAutoIncrement() const {
    return std::any_of(Fields.begin(), Fields.end(),
                       [](const FieldLayout& field) { return field.Kind == FieldKind::AutoIncrement; });
}

const std::vector<TableLayout>& HostTables() {
    // Belplichtige first: the other tables refer to its ID.
    static const std::vector<TableLayout> tables = {
        {"Belplichtige",
         {{"ID", FieldKind::AutoIncrement},
          {"CORRESP_NAAM", FieldKind::Alpha, 30},
          {"P_NAAM", FieldKind::Alpha, 30},
          {"FISCAAL_PARTNER", FieldKind::Alpha, 1}}},
        {"Pga_Alimentatie",
         {{"ID", FieldKind::LongInteger},
          {"CAT", FieldKind::Alpha, 1},
          {"OMSCHRIJVING", FieldKind::Alpha, 70},
          {"BEDRAG", FieldKind::Money},
          {"AANGEVER", FieldKind::Alpha, 1}}},
        {"Pga_AlimentatieAlg",
         {{"ID", FieldKind::LongInteger},
          {"AANGEVER", FieldKind::Alpha, 1},
          {"AANDEELPARTNER", FieldKind::Money},
          {"BET_AAN_NAAM", FieldKind::Alpha, 35},
          {"BET_AAN_ADRES", FieldKind::Alpha, 35},
          {"BET_AAN_POSTCODE", FieldKind::Alpha, 7},
          {"BET_AAN_WOONPLAATS", FieldKind::Alpha, 24},
          {"BET_AAN_GEBOORTEDATUM", FieldKind::Date},
          {"BET_AAN_LAND", FieldKind::Alpha, 24}}},
        {"Tot_Pga",
         {{"ID", FieldKind::LongInteger},
          {"ALIMEN_CAT1", FieldKind::Money},
          {"ALIMEN_CAT2", FieldKind::Money},
          {"ALIMEN_CAT3", FieldKind::Money},
          {"ALIMEN_CAT4", FieldKind::Money},
          {"ALIMEN_CAT5", FieldKind::Money},
          {"ALIMENTATIE", FieldKind::Money}}},
        {"B_Totalen", {{"ID", FieldKind::LongInteger}, {"PGA_ALIMENTATIE", FieldKind::Money}}},
        {"P_Totalen", {{"ID", FieldKind::LongInteger}, {"PGA_ALIMENTATIE", FieldKind::Money}}},
    };
    return tables;
}

int FieldLength(const FieldLayout& field) {
    switch (field.Kind) {
    case FieldKind::LongInteger:
    case FieldKind::AutoIncrement:
    case FieldKind::Date:
        return 4;
    case FieldKind::Money:
        return 8;
    case FieldKind::Alpha:
        return field.Size;
    }
    return 0;
}

QString KindName(const FieldLayout& field) {
    switch (field.Kind) {
    case FieldKind::LongInteger:
        return QStringLiteral("long integer");
    case FieldKind::AutoIncrement:
        return QStringLiteral("autoincrement");
    case FieldKind::Alpha:
        return QStringLiteral("alpha(%1)").arg(field.Size);
    case FieldKind::Money:
        return QStringLiteral("money");
    case FieldKind::Date:
        return QStringLiteral("date");
    }
    return {};
}

} // namespace paradox
