/*
 * Checks that WindowDPIWith asks the lookup function when it is given one and a device context
 * otherwise, with 96 as the result when either of them yields nothing.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "uWindowDpi.h"

namespace {

UINT WINAPI ZeroDpi(HWND) { return 0; }
UINT WINAPI HighDpi(HWND) { return 144; }

// Read at run time, since the value differs between machines.
std::int32_t ScreenDpi()
{
    const HDC dc = GetDC(nullptr);
    const std::int32_t dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return dpi;
}

TEST(WindowDpi, Table)
{
    TTestWindow window(200, 100);
    // A window handle that names no window: GetDC fails for it.
    const plat::TWindowHandle stale = 0x7ffff0;
    const struct {
        const char* name;
        TGetDpiForWindow lookup;
        plat::TWindowHandle wnd;
        std::int32_t expected;
    } cases[] = {
        {"per-window DPI", HighDpi, window.Handle(), 144},
        {"a result of 0 becomes 96", ZeroDpi, window.Handle(), 96},
        {"device context of the window", nullptr, window.Handle(), ScreenDpi()},
        {"no device context: 96", nullptr, stale, 96},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowDPIWith(c.lookup, c.wnd), c.expected) << c.name;

    // The real lookup's result depends on the display, so only its sign can be checked.
    EXPECT_GT(WindowDPI(window.Handle()), 0);
    EXPECT_EQ(WindowDPI(stale), 96);  // GetDpiForWindow gives 0 for no window
}

}  // namespace
