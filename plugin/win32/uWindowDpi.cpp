#include "uWindowDpi.h"

namespace {

constexpr std::int32_t DefaultDPI = 96;

// A window's device context, released when it goes out of scope.
class TWindowDC {
public:
    explicit TWindowDC(HWND wnd) : wnd_(wnd), dc_(GetDC(wnd)) {}
    ~TWindowDC()
    {
        if (dc_) ReleaseDC(wnd_, dc_);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;

    HDC Handle() const { return dc_; }

private:
    HWND wnd_;
    HDC dc_;
};

}  // namespace

std::int32_t WindowDPIWith(TGetDpiForWindow getDpiForWindow, plat::TWindowHandle wnd)
{
    const HWND window = reinterpret_cast<HWND>(wnd);
    std::int32_t dpi = 0;
    if (getDpiForWindow) {
        dpi = static_cast<std::int32_t>(getDpiForWindow(window));
    } else {
        const TWindowDC dc(window);
        if (!dc.Handle()) return DefaultDPI;
        dpi = GetDeviceCaps(dc.Handle(), LOGPIXELSX);
    }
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
