#include "ToolRun.h"

#include "paradox/ParadoxTool.h"

#include <QTextStream>

ToolRun RunParadoxTool(const QStringList& arguments) {
    ToolRun run;
    QTextStream out(&run.Out);
    QTextStream err(&run.Err);
    run.Status = paradox::RunTool(arguments, out, err);
    out.flush();
    err.flush();
    return run;
}
