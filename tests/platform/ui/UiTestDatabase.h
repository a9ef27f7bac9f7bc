#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

class TDataSource;
class TTable;

// A SQLite database of its own for one test, reached by the engine through an alias of its own:
//   Regels(ID, CAT, OMSCHRIJVING, BEDRAG) with payment-like lines, and
//   Betaald(ID, BET_AAN_NAAM, BET_AAN_GEBOORTEDATUM, AANDEELPARTNER) with one row.
// It also makes the module's Dutch format settings current. Destroying it closes the engine's
// connections and puts the settings back.
class UiTestDatabase {
public:
    UiTestDatabase();
    ~UiTestDatabase();

    QString Alias() const { return m_alias; }
    // Adds a line directly in the file (before a table opens).
    void AddLine(const QString& cat, const QString& description, const QVariant& amount);

    // A table over Regels / Betaald with its declared fields, not yet open.
    std::unique_ptr<TTable> Lines(QObject* owner = nullptr) const;
    std::unique_ptr<TTable> Payee(QObject* owner = nullptr) const;

    // A value read back through a connection of its own.
    QVariant Read(const QString& sql);

private:
    QSqlDatabase readBack();

    QTemporaryDir m_dir;
    QString m_alias;
    QString m_readBackName;
    QByteArray m_previousAliases;
    bool m_hadAliases = false;
    struct SavedSettings;
    std::unique_ptr<SavedSettings> m_saved;
};
