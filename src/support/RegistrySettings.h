#pragma once

#include <QString>
#include <QtGlobal>

// Reads a 32-bit integer value below the current user's branch, afresh at every call. keyPath names the
// key (a leading separator is ignored), valueName the value in it. A key that is not there or that the user
// may not change, and a value that is not there, give defaultValue without a message. A value stored as
// anything but a 32-bit integer raises ERegistryException naming the value, which is left to the caller.
qint32 ReadRegistryInteger(const QString& keyPath, const QString& valueName, qint32 defaultValue);
