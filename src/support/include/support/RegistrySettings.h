#pragma once

#include "platform/sys/Registry.h"

#include <QString>
#include <QtGlobal>

// Reads 32-bit integer values of one key below the current user's branch. keyPath names the key (a
// leading separator is ignored). The key is looked up once, when the reader is made; each value is read
// afresh. A key that is not there or that the user may not change, and a value that is not there, give
// the default without a message. A value stored as anything but a 32-bit integer raises
// ERegistryException naming the value, which is left to the caller.
class TRegistryIntegers {
public:
    explicit TRegistryIntegers(const QString& keyPath);
    TRegistryIntegers(const TRegistryIntegers&) = delete;
    TRegistryIntegers& operator=(const TRegistryIntegers&) = delete;

    qint32 Read(const QString& valueName, qint32 defaultValue) const;

private:
    TRegistry m_registry;
};

// Reads one 32-bit integer value as TRegistryIntegers does, afresh at every call.
qint32 ReadRegistryInteger(const QString& keyPath, const QString& valueName, qint32 defaultValue);
