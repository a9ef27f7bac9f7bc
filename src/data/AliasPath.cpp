#include "data/AliasPath.h"

#include "platform/db/Session.h"

#include <exception>

QString GetAliasPath(const QString& alias) {
    try {
        if (const auto info = Session().FindAlias(alias)) {
            return info->Path;
        }
    } catch (const std::exception&) {
        // An unreadable configuration counts as an unknown alias.
    }
    return QString();
}
