#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

// Read-only access to the current user's branch of the settings store. On Windows that is the registry
// under HKEY_CURRENT_USER. Elsewhere a key "\Software\<Organisation>\<Application>\<Group>..." is the group
// path inside the per-user INI file of that organisation and application (for
// "\Software\Vaq\D2009\WindowInfo": group "WindowInfo" of "Vaq/D2009.ini" in the user's config folder). The
// reader never writes and never creates a key, a file or a folder.
class TRegistry {
public:
    // What the caller intends to do with an opened key. Full access opens only a key the user may also
    // change, as the registry's all-access right does; a read-only key then counts as not there.
    enum class Access { Read, Full };

    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Opens an existing key below the current user's branch; a leading separator is ignored. Returns
    // false, leaving no key open, when the key is not there or cannot be opened with the access asked for.
    bool OpenKey(const QString& keyPath, Access access = Access::Full);
    void CloseKey();
    bool HasOpenKey() const;

    // Whether the open key has a value of that name (false when no key is open).
    bool ValueExists(const QString& name) const;

    // Reads a 32-bit integer value of the open key. A value stored as anything else raises
    // ERegistryException "Invalid data type for '<name>'"; a missing value raises "Failed to get data for
    // '<name>'". Outside Windows a value counts as a 32-bit integer when its text is a decimal integer
    // within the signed 32-bit range.
    qint32 ReadInteger(const QString& name) const;

private:
    class OpenedKey;
    std::unique_ptr<OpenedKey> m_key;
};
