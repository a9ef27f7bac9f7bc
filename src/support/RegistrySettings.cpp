#include "RegistrySettings.h"

#include "platform/sys/Registry.h"

qint32 ReadRegistryInteger(const QString& keyPath, const QString& valueName, qint32 defaultValue) {
    // The reader closes the key and releases itself on every path, the error path included.
    TRegistry registry;
    if (!registry.OpenKey(keyPath, TRegistry::Access::Full)) {
        return defaultValue;
    }
    if (!registry.ValueExists(valueName)) {
        return defaultValue;
    }
    return registry.ReadInteger(valueName);
}
