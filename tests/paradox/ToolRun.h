#pragma once

#include <QString>
#include <QStringList>

// One run of the tool's command line, in this process, with what it said.
struct ToolRun {
    int Status = -1;
    QString Out;
    QString Err;
};

ToolRun RunParadoxTool(const QStringList& arguments);
