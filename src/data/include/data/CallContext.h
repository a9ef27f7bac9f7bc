#pragma once

#include <QtGlobal>

// What the current call of the entry point told the module. Zero before the first call; every call
// overwrites it field by field, and nothing else writes it.
struct TCallContext {
    qint32 BelplichtigeId = 0; // the taxpayer's ID in Belplichtige
    qint32 DeclarantCode = 0;  // 1 = taxpayer, 2 = fiscal partner; every call sets 1
    quintptr HostWindow = 0;   // the host's main window (native id)
    qint32 HostLeft = 0;       // where the window's left edge is held
    qint32 HostTop = 0;        // where the window's top edge is held
};

extern TCallContext CallContext;
