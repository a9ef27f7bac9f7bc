#include "support/RegistrySettings.h"

TRegistryIntegers::TRegistryIntegers(const QString& keyPath) {
    // The reader closes the key and releases itself on every path, the error path included.
    m_registry.OpenKey(keyPath, TRegistry::Access::Full);
}

qint32 TRegistryIntegers::Read(const QString& valueName, qint32 defaultValue) const {
    if (!m_registry.HasOpenKey() || !m_registry.ValueExists(valueName)) {
        return defaultValue;
    }
    return m_registry.ReadInteger(valueName);
}

qint32 ReadRegistryInteger(const QString& keyPath, const QString& valueName, qint32 defaultValue) {
    return TRegistryIntegers(keyPath).Read(valueName, defaultValue);
}
