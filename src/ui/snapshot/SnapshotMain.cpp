// Writes a picture of each page of the deduction window, shown for the first demo taxpayer on a
// 1024 x 768 screen, and of the overview as it is printed, so a person can look at both without a display.
#include "data/CallContext.h"
#include "data/DataModule.h"
#include "hostdb/HostDatabase.h"
#include "platform/db/Session.h"
#include "platform/sys/Screen.h"
#include "ui/Hoofd.h"
#include "ui/OverviewPrint.h"
#include "ui/PageControl.h"
#include "ui/WindowFonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace {

// Gives the window five rounds of event handling, at least 100 ms in all, so that events raised by
// one round can be handled in a later one.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: pga-snapshot OUTDIR\n");
        return 2;
    }
    const QString outDir = args.at(1);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        return 1;
    }

    QTemporaryDir work;
    const QString database = work.filePath(QStringLiteral("VAQ09.sqlite"));
    hostdb::CreateDemoDatabaseFile(database);
    const QString aliases = work.filePath(QStringLiteral("Aliases.ini"));
    {
        QFile file(aliases);
        if (!file.open(QIODevice::WriteOnly)) {
            return 1;
        }
        QTextStream(&file) << "[VAQ09]\nDriver=QSQLITE\nPath=\"" << work.path() << "\"\nDatabase=VAQ09.sqlite\n";
    }
    qputenv("VAQ_ALIASES", aliases.toLocal8Bit());
    SetScreenSizeOverride(QSize(1024, 768));
    RegisterFontSubstitutions();

    int status = 0;
    {
        DataModule1 = new TDataModule1;
        CallContext.BelplichtigeId = 1;
        CallContext.DeclarantCode = 1;
        auto* window = new TFrm_Hoofd;
        CallContext.HostLeft = window->Left();
        CallContext.HostTop = window->Top();
        window->show();
        window->activateWindow();
        settle();
        for (int page = 0; page < window->PageControl1->count(); ++page) {
            window->PageControl1->SelectPage(page);
            settle();
            // At a device pixel ratio other than 1 (QT_SCALE_FACTOR) the pictures are named for it,
            // so that they can lie beside those at 1: page0@2x.png.
            const qreal ratio = window->devicePixelRatioF();
            const QString scale = ratio == 1.0 ? QString() : QStringLiteral("@%1x").arg(ratio);
            const QString file = QDir(outDir).filePath(QStringLiteral("page%1%2.png").arg(page).arg(scale));
            if (!window->grab().save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                status = 1;
            } else {
                std::printf("%s\n", qPrintable(file));
            }
        }
        // The printed overview, its first A4 page, at the window's own scale.
        const QString printed = QDir(outDir).filePath(QStringLiteral("print.png"));
        if (!OverviewPicture(CollectOverview(*window)).save(printed)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(printed));
            status = 1;
        } else {
            std::printf("%s\n", qPrintable(printed));
        }
        window->hide();
        delete window;
        delete DataModule1;
        DataModule1 = nullptr;
    }
    Session().CloseDatabases();
    return status;
}
