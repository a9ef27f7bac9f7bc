#include "platform/sys/Registry.h"

#include "platform/sys/Exception.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#endif

namespace {

[[noreturn]] void invalidType(const QString& name) {
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

[[noreturn]] void noData(const QString& name) {
    throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
}

QString withoutLeadingSeparator(const QString& keyPath) {
    QString path = keyPath;
    while (path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/'))) {
        path.remove(0, 1);
    }
    return path;
}

} // namespace

#ifdef Q_OS_WIN

// The real registry. QSettings is not used here because it creates a key it is asked to read.
class TRegistry::OpenedKey {
public:
    explicit OpenedKey(HKEY handle) : m_handle(handle) {}
    ~OpenedKey() { RegCloseKey(m_handle); }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;

    HKEY m_handle;
};

bool TRegistry::OpenKey(const QString& keyPath, Access access) {
    CloseKey();
    const QString path = withoutLeadingSeparator(keyPath);
    const REGSAM rights = access == Access::Full ? KEY_ALL_ACCESS : KEY_READ;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(path.utf16()), 0, rights, &handle) !=
        ERROR_SUCCESS) {
        return false;
    }
    m_key = std::make_unique<OpenedKey>(handle);
    return true;
}

bool TRegistry::ValueExists(const QString& name) const {
    if (!m_key) {
        return false;
    }
    return RegQueryValueExW(m_key->m_handle, reinterpret_cast<LPCWSTR>(name.utf16()), nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS;
}

qint32 TRegistry::ReadInteger(const QString& name) const {
    if (!m_key) {
        noData(name);
    }
    const auto valueName = reinterpret_cast<LPCWSTR>(name.utf16());
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(m_key->m_handle, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        noData(name);
    }
    if (type != REG_DWORD) {
        invalidType(name);
    }
    DWORD value = 0;
    size = sizeof(value);
    if (RegQueryValueExW(m_key->m_handle, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                         &size) != ERROR_SUCCESS ||
        size != sizeof(value)) {
        noData(name);
    }
    return static_cast<qint32>(value);
}

#else

// An INI file per organisation and application. A fresh QSettings is made for every read, so a file
// changed on disk since the last read is seen; only the user's own file is read, never an
// organisation-wide or system-wide one. The registry's key and value names do not heed case, so neither do
// the folder, file, group and value names here: an exact match is taken first, else the first in
// alphabetical order that differs only in case.
namespace {

QString matchingName(const QStringList& names, const QString& wanted) {
    if (names.contains(wanted)) {
        return wanted;
    }
    QStringList sorted = names;
    sorted.sort();
    for (const QString& name : sorted) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            return name;
        }
    }
    return {};
}

// The entry of a folder whose name is `wanted` but for case; empty when there is none.
QString entryIgnoringCase(const QString& folder, const QString& wanted, QDir::Filters kind) {
    const QString name =
        matchingName(QDir(folder).entryList(kind | QDir::Hidden | QDir::NoDotAndDotDot), wanted);
    return name.isEmpty() ? QString() : QDir(folder).filePath(name);
}

// The user's INI file of an organisation and application, or empty when there is none.
QString iniFileOf(const QString& organisation, const QString& application) {
    const QFileInfo exact(
        QSettings(QSettings::IniFormat, QSettings::UserScope, organisation, application).fileName());
    if (exact.isFile()) {
        return exact.filePath();
    }
    const QString folder =
        entryIgnoringCase(QFileInfo(exact.absolutePath()).absolutePath(), organisation, QDir::Dirs);
    if (folder.isEmpty()) {
        return {};
    }
    return entryIgnoringCase(folder, exact.fileName(), QDir::Files);
}

} // namespace

class TRegistry::OpenedKey {
public:
    QString m_file;
    QString m_group; // as the file spells it

    std::unique_ptr<QSettings> Read() const {
        auto settings = std::make_unique<QSettings>(m_file, QSettings::IniFormat);
        if (!m_group.isEmpty()) {
            settings->beginGroup(m_group);
        }
        return settings;
    }

    // The value's name as the file spells it; empty when the key has no such value.
    QString ValueName(const QString& name) const { return matchingName(Read()->childKeys(), name); }
};

bool TRegistry::OpenKey(const QString& keyPath, Access access) {
    CloseKey();
    const QStringList parts = withoutLeadingSeparator(keyPath).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 3 || parts.at(0).compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    auto key = std::make_unique<OpenedKey>();
    key->m_file = iniFileOf(parts.at(1), parts.at(2));
    if (key->m_file.isEmpty()) {
        return false;
    }
    const QFileInfo file(key->m_file);
    if (access == Access::Full && !file.isWritable()) {
        return false;
    }
    // Each group of the path, as the file spells it. A group exists when it holds a value or a subgroup;
    // the file's top level always exists.
    QSettings settings(key->m_file, QSettings::IniFormat);
    QStringList groups;
    for (const QString& part : parts.mid(3)) {
        const QString group = matchingName(settings.childGroups(), part);
        if (group.isEmpty()) {
            return false;
        }
        settings.beginGroup(group);
        groups << group;
    }
    if (settings.status() != QSettings::NoError) {
        return false;
    }
    key->m_group = groups.join(QLatin1Char('/'));
    m_key = std::move(key);
    return true;
}

bool TRegistry::ValueExists(const QString& name) const {
    return m_key && !m_key->ValueName(name).isEmpty();
}

qint32 TRegistry::ReadInteger(const QString& name) const {
    if (!m_key) {
        noData(name);
    }
    const QString stored = m_key->ValueName(name);
    const QVariant value = stored.isEmpty() ? QVariant() : m_key->Read()->value(stored);
    if (!value.isValid()) {
        noData(name);
    }
    if (value.typeId() == QMetaType::Int) {
        return value.toInt();
    }
    if (value.typeId() != QMetaType::QString) {
        invalidType(name);
    }
    // INI files hold text: a decimal integer within the 32-bit range stands for a 32-bit value.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = value.toString();
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    if (!ok || !decimal.match(text).hasMatch()) {
        invalidType(name);
    }
    return number;
}

#endif

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() = default;

void TRegistry::CloseKey() {
    m_key.reset();
}

bool TRegistry::HasOpenKey() const {
    return m_key != nullptr;
}
