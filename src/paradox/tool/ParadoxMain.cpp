// pga-paradox: the host tables of an alias's database to and from a folder of Paradox table files.

#include "paradox/ParadoxTool.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = paradox::RunTool(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return status;
}
