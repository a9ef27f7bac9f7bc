#include "Registry.h"

#include "platform/sys/Exception.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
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
// changed on disk since the last read is seen; fallbacks are off so neither the organisation-wide file
// nor the system-wide one passes for the user's own key.
class TRegistry::OpenedKey {
public:
    QString m_organisation;
    QString m_application;
    QString m_group;

    std::unique_ptr<QSettings> Read() const {
        auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                    m_organisation, m_application);
        settings->setFallbacksEnabled(false);
        if (!m_group.isEmpty()) {
            settings->beginGroup(m_group);
        }
        return settings;
    }
};

bool TRegistry::OpenKey(const QString& keyPath, Access access) {
    CloseKey();
    const QStringList parts = withoutLeadingSeparator(keyPath).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 3 || parts.at(0).compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    auto key = std::make_unique<OpenedKey>();
    key->m_organisation = parts.at(1);
    key->m_application = parts.at(2);
    key->m_group = parts.mid(3).join(QLatin1Char('/'));

    const std::unique_ptr<QSettings> settings = key->Read();
    const QFileInfo file(settings->fileName());
    if (!file.isFile() || settings->status() != QSettings::NoError) {
        return false;
    }
    if (access == Access::Full && !file.isWritable()) {
        return false;
    }
    // A group exists when it holds a value or a subgroup; the file's top level always exists.
    if (!key->m_group.isEmpty() && settings->childKeys().isEmpty() && settings->childGroups().isEmpty()) {
        return false;
    }
    m_key = std::move(key);
    return true;
}

bool TRegistry::ValueExists(const QString& name) const {
    return m_key && m_key->Read()->contains(name);
}

qint32 TRegistry::ReadInteger(const QString& name) const {
    if (!m_key) {
        noData(name);
    }
    const QVariant value = m_key->Read()->value(name);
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
