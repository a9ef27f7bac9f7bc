/* The entry point of the deduction module "Alimentatie enz.", as a host program calls it.
 *
 * The host loads the shared library and calls GetPga_Alimentatie on its user-interface thread. The call
 * shows the module's window modally over the host for one taxpayer and returns when that window has been
 * closed; while it is up, the host's main window is hidden. On return the taxpayer's and the partner's
 * final totals (PGA_ALIMENTATIE in B_Totalen and P_Totalen) are written and on disk, and *Declarant holds
 * the declarant code, which is always 1 (the taxpayer). */
#ifndef PGA_ALIMENTATIE_H
#define PGA_ALIMENTATIE_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(PGA_ALIMENTATIE_BUILD)
#define PGA_ALIMENTATIE_API __declspec(dllexport)
#else
#define PGA_ALIMENTATIE_API __declspec(dllimport)
#endif
#if defined(_WIN64)
#define PGA_ALIMENTATIE_CALL
#else
#define PGA_ALIMENTATIE_CALL __stdcall
#endif
#else
#define PGA_ALIMENTATIE_API __attribute__((visibility("default")))
#define PGA_ALIMENTATIE_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Where the host stands on the screen. The module holds its window at (Left, Top); Width and Height are
 * not read. Passed by value: the module never writes the caller's record. */
typedef struct TPgaPlacement {
    int32_t Left;
    int32_t Top;
    int32_t Width;
    int32_t Height;
} TPgaPlacement;

/* The host's main window as a native window id (a window handle on Windows, an X11 or Wayland window id
 * of a Qt window elsewhere); 0 for none. */
typedef uintptr_t TPgaWindowHandle;

/* Reserved:       not read; any value.
 * BelplichtigeId: the ID of the taxpayer in Belplichtige.
 * HostWindow:     hidden while the module's window is shown, restored to its normal size afterwards.
 * Placement:      see TPgaPlacement.
 * Declarant:      receives the declarant code when the window has closed; a null pointer is skipped. */
PGA_ALIMENTATIE_API void PGA_ALIMENTATIE_CALL GetPga_Alimentatie(int32_t Reserved, int32_t BelplichtigeId,
                                                                 TPgaWindowHandle HostWindow,
                                                                 TPgaPlacement Placement, int32_t* Declarant);

/* The entry point's type, for hosts that look it up by name. */
typedef void(PGA_ALIMENTATIE_CALL* TGetPga_Alimentatie)(int32_t Reserved, int32_t BelplichtigeId,
                                                        TPgaWindowHandle HostWindow, TPgaPlacement Placement,
                                                        int32_t* Declarant);

#ifdef __cplusplus
}
#endif

#endif
