/*
 * Separates finding GetDpiForWindow from using it: WindowDPI looks the function up and passes the
 * pointer on, and WindowDPIWith turns it, or null, into a DPI value.
 */
#include "uWindowDpi.h"

#include "uGdiObjects.h"

namespace {

constexpr std::int32_t DefaultDPI = 96;

}  // namespace

std::int32_t WindowDPIWith(TGetDpiForWindow getDpiForWindow, plat::TWindowHandle wnd)
{
    const HWND window = reinterpret_cast<HWND>(wnd);
    std::int32_t dpi = 0;
    if (getDpiForWindow) {
        dpi = static_cast<std::int32_t>(getDpiForWindow(window));
    } else {
        const TWindowDC dc(window);
        if (!dc.Get()) return DefaultDPI;
        dpi = GetDeviceCaps(dc.Get(), LOGPIXELSX);
    }
    // Catches the 0 that GetDpiForWindow returns for an invalid window, so callers can divide by
    // the result.
    return dpi > 0 ? dpi : DefaultDPI;
}

std::int32_t WindowDPI(plat::TWindowHandle wnd)
{
    // Looked up each time: GetDpiForWindow exists from Windows 10 1607 on.
    TGetDpiForWindow getDpiForWindow = nullptr;
    if (const HMODULE user32 = GetModuleHandleW(L"user32.dll"))
        getDpiForWindow = reinterpret_cast<TGetDpiForWindow>(
            reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
    return WindowDPIWith(getDpiForWindow, wnd);
}
