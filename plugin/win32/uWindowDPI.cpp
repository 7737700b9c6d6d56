/*
 * Asks user32's GetDpiForWindow for the window's DPI where that function is found, and otherwise
 * reads it from the window's device context.
 */
#include "uWindowDPI.h"

#include "uGdiObjects.h"

int WindowDPI(HWND wnd)
{
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    int dpi = 0;
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // Looked up at run time: older systems lack it.
    const auto getDpiForWindow =
        user32 ? reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
               : nullptr;
    if (getDpiForWindow) {
        dpi = static_cast<int>(getDpiForWindow(wnd));
    } else {
        const TWindowDC dc(wnd);
        if (dc.Get()) dpi = GetDeviceCaps(dc.Get(), LOGPIXELSX);
    }
    // GetDpiForWindow returns 0 for an invalid window.
    return dpi > 0 ? dpi : 96;
}
