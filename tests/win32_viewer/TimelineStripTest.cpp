// The timeline strip of a live viewer: a drag picks a date range that dims the
// photos outside it and counts the rest in the status bar.
#include "ViewerFixture.h"

#include <commctrl.h>

#include <string>

#include "TestFrame.h"
#include "TestSupport.h"
#include "uMapPaint.h"
#include "uTheme.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerTimeline.h"

namespace {

// Days counted from 1 January 1970, so adding less than MsPerDay stays on 1 May and adding 2 *
// MsPerDay is midnight on 3 May.
constexpr std::int64_t May1 = 19844LL * MsPerDay;  // 2024-05-01 00:00

// The two-hour offset is there on purpose: the test expects range edges at wall-clock midnight,
// which an axis in UTC would put at 22:00 of the day before.
TCaptureTime TimeAt(std::int64_t wallMs)
{
    TCaptureTime t;
    t.LocalMs = wallMs;
    t.OffsetMinutes = 120;
    t.HasOffset = true;
    t.Valid = true;
    return t;
}

std::wstring StatusText(const TViewerState& s)
{
    // SB_GETTEXTW takes no buffer size, so the array has to be larger than whatever text the first
    // part can hold.
    wchar_t text[1024] = {};
    SendMessageW(reinterpret_cast<HWND>(s.StatusBar), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(ViewerTest, DraggingOnTheTimelineDimsThePhotosOutsideItAndCountsTheRest)
{
    auto photos = MakePhotos({{u"a.jpg", 48.10, 11.50}, {u"b.jpg", 48.20, 11.70}, {u"c.jpg", 48.00, 11.30},
                              {u"d.jpg", 47.95, 11.90}});
    photos->GetPhoto(0).CaptureTime = TimeAt(May1 + 10 * 3'600'000);
    photos->GetPhoto(1).CaptureTime = TimeAt(May1 + 20 * 3'600'000);
    photos->GetPhoto(2).CaptureTime = TimeAt(May1 + 2 * MsPerDay);  // 3 May; d has no time
    Open(std::move(photos));

    const TRect strip = TimelineStripRect(*s);
    ASSERT_GT(strip.Bottom - strip.Top, 0);
    // The map and the strip share an edge, with neither a gap nor an overlap.
    EXPECT_EQ(MapAreaRect(*s).Bottom, strip.Top);
    const std::vector<TTimelineBar> bars = TimelineBars(*s, strip);
    // 2 May has no photo and gets no bar, and d.jpg adds none, so bars[1] is 3 May.
    ASSERT_EQ(bars.size(), 2u);  // 1 and 3 May
    EXPECT_EQ(StatusText(*s).find(L"in range"), std::wstring::npos);

    const int y = (strip.Top + strip.Bottom) / 2;
    // Right is exclusive, so the drag ends on the last pixel of the first bar. It still has to
    // give the whole day, from May1 up to but not including May1 + MsPerDay.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(bars[0].Left, y));
    Send(WM_MOUSEMOVE, MK_LBUTTON, PointParam(bars[0].Right - 1, y));
    Send(WM_LBUTTONUP, 0, PointParam(bars[0].Right - 1, y));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(s->Timeline.Range, (TTimeRange{May1, May1 + MsPerDay}));
    // rfind from position 0 tests for a prefix. The total of 4 includes the photo without a time.
    EXPECT_EQ(StatusText(*s).rfind(L"2 of 4 photos in range", 0), 0u);

    // Photos a and b keep their dots; c (another day) and d (no time) are dimmed.
    RECT client{};
    GetClientRect(viewer, &client);
    // The frame has the size of the client area, so the points from AnchorOf can be used in it
    // unchanged.
    TTestFrame frame(client.right, client.bottom);
    DrawViewer(*s, frame.DC());
    const TMapColors colors = BuildMapColors(IsDarkMode(s->Options, s->TCDarkMode));
    for (int i = 0; i < 4; ++i) {
        const POINT p = AnchorOf(*s, i);
        EXPECT_EQ(frame.At(p.x, p.y), i < 2 ? colors.DotBgColor : colors.GridColor) << i;
    }

    // Key sends only the key message, so Ctrl has to be set in the keyboard state first. It is
    // released at once, or the later L would arrive as Ctrl+L.
    HoldKeys(true, false);
    Key(VK_RIGHT);  // Ctrl+Right: the next day
    HoldKeys(false, false);
    // The range moves by its own length of one day and lands on the empty 2 May, hence 0 of 4.
    EXPECT_EQ(s->Timeline.Range, (TTimeRange{May1 + MsPerDay, May1 + 2 * MsPerDay}));
    EXPECT_EQ(StatusText(*s).rfind(L"0 of 4 photos in range", 0), 0u);

    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, PointParam(bars[1].Left, y));
    EXPECT_FALSE(s->Timeline.Range.Active());
    EXPECT_EQ(StatusText(*s).find(L"in range"), std::wstring::npos);

    Key('L');
    EXPECT_EQ(TimelineStripHeight(*s), 0);
    // Without the strip the map reaches down to where the strip's lower edge was.
    EXPECT_EQ(MapAreaRect(*s).Bottom, strip.Bottom);
}

}  // namespace
