// vaq-host: a small stand-in for the tax-return program. It lists the taxpayers of the alias "VAQ09"
// with their final totals and calls the deduction module "Alimentatie enz." for the selected one, the way
// the real program does: the module is loaded with QLibrary and its one entry point gets the host's own
// window and position. On first start it creates the demo database where the alias points.
#include "DemoHost.h"
#include "hostdb/HostDatabase.h"
#include "platform/db/Session.h"
#include "platform/sys/Exception.h"
#include "support/QtTexts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTranslator>
#include <exception>
#include <optional>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vaq-host"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vaq aangifte (demo)"));
    // A Dutch program: Qt's own dialogs, the module's print and file dialogs among them, speak Dutch.
    const std::unique_ptr<QTranslator> qtTexts = InstallDutchQtTexts(app);

    const std::optional<TAliasInfo> alias = TSession::Instance().FindAlias(QStringLiteral("VAQ09"));
    if (!alias) {
        QMessageBox::critical(nullptr, QString(),
                              QStringLiteral("De database-alias VAQ09 is niet ingesteld."));
        return 1;
    }
    QString note;
    if (alias->Driver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0) {
        const QString path = QDir(alias->Path).filePath(alias->Database);
        const bool existed = QFileInfo::exists(path);
        try {
            hostdb::CreateDemoDatabaseFile(path);
        } catch (const Exception& error) {
            QMessageBox::critical(nullptr, QString(),
                                  QStringLiteral("De demodatabase kan niet worden aangemaakt:\n%1\n\n%2")
                                      .arg(QDir::toNativeSeparators(path), error.Message()));
            return 1;
        } catch (const std::exception& error) {
            QMessageBox::critical(nullptr, QString(),
                                  QStringLiteral("De demodatabase kan niet worden aangemaakt:\n%1\n\n%2")
                                      .arg(QDir::toNativeSeparators(path), QString::fromUtf8(error.what())));
            return 1;
        }
        note = QStringLiteral("Database VAQ09: %1%2")
                   .arg(QDir::toNativeSeparators(path),
                        existed ? QString() : QStringLiteral(" (nieuw aangemaakt met de demogegevens)"));
    } else {
        note = QStringLiteral("Database VAQ09: %1 via %2").arg(alias->Database, alias->Driver);
    }

    TDemoHost host(*alias, note);
    host.show();
    return app.exec();
}
