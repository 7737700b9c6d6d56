// The dark look of the viewer's controls, read back from the shown window.
#include "ViewerFixture.h"

#include <commctrl.h>

#include "TestFrame.h"
#include "TestSupport.h"

namespace {

// What a shown control looks like now, pixel by pixel.
struct TControlShot {
    explicit TControlShot(HWND control)
    {
        // A client rectangle starts at 0,0, so right and bottom are the width and height; borders
        // outside it are not in the shot.
        RECT r{};
        GetClientRect(control, &r);
        Width = r.right;
        Height = r.bottom;
        Frame = std::make_unique<TTestFrame>(Width, Height, 0xFF00FF);
        HDC dc = GetDC(control);
        // Copies from the control's own DC, so the control must be visible and already painted
        // when the shot is taken.
        BitBlt(Frame->DC(), 0, 0, Width, Height, dc, 0, 0, SRCCOPY);
        ReleaseDC(control, dc);
    }
    int Count(COLORREF c) const { return Frame->Count(c); }
    // Pixels whose every channel is above level: light text, also where its
    // edges are smoothed.
    int CountLighterThan(int level) const
    {
        int n = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const COLORREF c = Frame->At(x, y);
                // The comparison adds 0 or 1. All three channels must pass, so a strongly coloured
                // pixel does not count as light text.
                n += GetRValue(c) > level && GetGValue(c) > level && GetBValue(c) > level;
            }
        return n;
    }
    int Width = 0, Height = 0;
    std::unique_ptr<TTestFrame> Frame;
};

}  // namespace

TEST_F(ViewerTest, DarkListStatusBarAndToggleArePaintedDark)
{
    TGeoOptions options = QuietOptions();
    options.ColorTheme = ThemeDark;
    Open(MakePhotos({{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}}), options);
    // Shows the host window without taking the focus; the pixels can be read only from a shown
    // window.
    ShowWindow(lister_.Handle(), SW_SHOWNOACTIVATE);
    UpdateWindow(lister_.Handle());
    PumpMessagesFor(50);

    const struct {
        const char* name;
        HWND control;
        COLORREF background, text, line;  // grey levels; line: a third one the control shows
    } cases[] = {
        {"sidebar", reinterpret_cast<HWND>(s->Sidebar), RGB(28, 28, 28), RGB(220, 220, 220), RGB(28, 28, 28)},
        {"status bar", reinterpret_cast<HWND>(s->StatusBar), RGB(32, 32, 32), RGB(220, 220, 220), RGB(72, 72, 72)},
        {"toggle", reinterpret_cast<HWND>(s->SidebarToggle), RGB(55, 55, 55), RGB(200, 200, 200), RGB(90, 90, 90)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(IsWindowVisible(c.control)) << c.name;
        // RDW_UPDATENOW paints before the call returns, so the shot below sees a finished control.
        RedrawWindow(c.control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const TControlShot shot(c.control);
        const int area = shot.Width * shot.Height;
        ASSERT_GT(area, 0) << c.name;
        EXPECT_GT(shot.Count(c.background), area / 2) << c.name;
        // The threshold lies halfway between background and text: (28 + 220) / 2 = 124 for the
        // sidebar, 127 for the toggle. The toggle's line of 90 stays below it and is not counted
        // as text.
        EXPECT_GT(shot.CountLighterThan((GetRValue(c.background) + GetRValue(c.text)) / 2), 3) << c.name << ": its text";
        // The sidebar's line equals its background, so this check adds something only for the
        // other two.
        EXPECT_GT(shot.Count(c.line), 0) << c.name;
        EXPECT_EQ(shot.Count(GetSysColor(COLOR_WINDOW)), 0) << c.name << ": nothing of the light look";
        EXPECT_EQ(shot.Count(GetSysColor(COLOR_BTNFACE)), 0) << c.name << ": nothing of the light look";
    }
}
