#pragma once

#include <QString>

// The folder of a database alias, or the empty text for an alias the engine does not know (or any error
// while looking it up).
QString GetAliasPath(const QString& alias);
