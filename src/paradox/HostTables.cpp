#include "paradox/HostTables.h"

namespace paradox {

QString FileName(const TableLayout& table) {
    return QLatin1String(table.Name) + QLatin1String(".db");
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
