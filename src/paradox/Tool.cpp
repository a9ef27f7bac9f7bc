#include "paradox/ParadoxTool.h"
#include "paradox/Refusal.h"

#include <exception>

namespace paradox {

namespace {

void usage(QTextStream& stream) {
    stream << "gebruik: pga-paradox import ALIAS MAP [--replace]\n"
              "         pga-paradox export ALIAS MAP [--replace]\n"
              "import leest Belplichtige.db, Pga_Alimentatie.db, Pga_AlimentatieAlg.db, Tot_Pga.db,\n"
              "B_Totalen.db en P_Totalen.db uit MAP in de database van ALIAS; export schrijft ze daar.\n"
              "--replace vervangt rijen die er al zijn (import) of bestanden die er al zijn (export).\n";
}

} // namespace

int RunTool(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    if (arguments.size() == 1 &&
        (arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h"))) {
        usage(out);
        return 0;
    }
    bool replace = false;
    QStringList words;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--replace")) {
            replace = true;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            err << "pga-paradox: onbekende optie " << argument << '\n';
            usage(err);
            return 2;
        } else {
            words << argument;
        }
    }
    const bool import = !words.isEmpty() && words.first() == QLatin1String("import");
    const bool exportTables = !words.isEmpty() && words.first() == QLatin1String("export");
    if (words.size() != 3 || (!import && !exportTables)) {
        usage(err);
        return 2;
    }
    const QString& alias = words[1];
    const QString& folder = words[2];
    try {
        if (import) {
            ImportTables(alias, folder, replace, out);
            out << "Ingelezen in de database van " << alias << ".\n";
        } else {
            ExportTables(alias, folder, replace, out);
            out << "Geschreven naar " << folder << ".\n";
        }
        out.flush();
        return 0;
    } catch (const Exception& error) {
        out.flush();
        err << "pga-paradox: " << error.Message() << '\n'
            << (import ? "De database is niet veranderd.\n" : "Er is niets geschreven.\n");
        return 1;
    } catch (const std::exception& error) {
        out.flush();
        err << "pga-paradox: " << error.what() << '\n'
            << (import ? "De database is niet veranderd.\n" : "Er is niets geschreven.\n");
        return 1;
    }
}

} // namespace paradox
