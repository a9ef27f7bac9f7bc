// The module's one export.
#include "PgaModule.h"

extern "C" PGA_ALIMENTATIE_API void PGA_ALIMENTATIE_CALL GetPga_Alimentatie(int32_t Reserved,
                                                                            int32_t BelplichtigeId,
                                                                            TPgaWindowHandle HostWindow,
                                                                            TPgaPlacement Placement,
                                                                            int32_t* Declarant) {
    Q_UNUSED(Reserved);
    // Blocks until the window has closed. Call is noexcept and reports failures itself, so no C++
    // exception crosses the C boundary and the host gets a declarant code even after a failed
    // call.
    const qint32 declarant = LoadedModule().Call(BelplichtigeId, HostWindow, Placement);
    if (Declarant != nullptr) {
        *Declarant = declarant;
    }
}
