// The viewer at 96, 144 and 192 DPI: its font, sidebar, cluster bubbles,
// status bar and tiles follow the window's DPI, and a DPI change keeps the map.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SeamsGuard.h"
#include "TestFrame.h"
#include "ViewerFixture.h"
#include "map/uMarkerLayout.h"
#include "map/uProjection.h"
#include "tiles/uTileList.h"
#include "uGdiObjects.h"
#include "uMapPaint.h"
#include "uShellSeams.h"
#include "uTileDraw.h"
#include "uViewerFont.h"
#include "viewer/uSidebarTexts.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerTiles.h"

namespace {

// Runs the viewer at each of these DPI values without needing such a monitor: a seam answers the
// viewer's DPI question with FakeDpi, and S scales the expected sizes by the same value. OpenAt
// sets FakeDpi before it opens the viewer, and the tests then measure real fonts, windows and
// drawn pixels. Tests that loop over the values close the viewer before the next one opens; the
// last test instead changes FakeDpi under an open viewer and sends the DPI message.
constexpr int Dpis[] = {96, 144, 192};

int FakeDpi = 96;
std::int32_t FakeViewerDpi(plat::TWindowHandle) { return FakeDpi; }

// Follows the current FakeDpi, so the same expression gives S(220) = 220, 330 and 440 at the three
// values.
int S(int px) { return ScaleForDpi(px, FakeDpi); }

int FontHeight(HFONT font)
{
    // A negative lfHeight is a character height and a positive one a cell height, hence the
    // absolute value. A handle that is no font gives 0.
    LOGFONTW description{};
    return GetObjectW(font, sizeof description, &description) ? std::abs(description.lfHeight) : 0;
}

// Width and height of text in a window's DC with font selected.
SIZE TextSize(HWND wnd, HFONT font, const std::wstring& text)
{
    const TWindowDC dc(wnd);
    // A window's DC does not start with the window's font, so the font is selected before
    // measuring. Being declared after dc, this selection ends before the DC is released.
    const TSelection selected(dc.Get(), font);
    SIZE size{};
    GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

class DpiTest : public ViewerTest {
protected:
    // guard_ is initialised before this body runs, so it has saved the earlier seams by the time
    // the DPI function is replaced.
    DpiTest() { ShellSeams().ViewerDpi = &FakeViewerDpi; }

    // A viewer at dpi of a folder with a photo of a 24-character name and
    // 17 photos close together.
    void OpenAt(int dpi, const TGeoOptions& options = QuietOptions())
    {
        FakeDpi = dpi;
        std::vector<TPhotoEntry> entries{{u"Amsterdam_Centraal_1.jpg", 52.379, 4.900}};
        // 16 steps of a millionth of a degree of latitude are less than two metres in all.
        for (int i = 0; i < 17; ++i) entries.push_back({u"Group.jpg", 52.3700 + i * 1e-6, 4.8900});
        Open(MakePhotos(entries), options);
    }

    TSeamsGuard<TShellSeams> guard_{ShellSeams()};
};

}  // namespace

TEST_F(DpiTest, FontFollowsTheDpi)
{
    const int at96 = std::abs(MessageFontAt(96).lfHeight);
    ASSERT_GT(at96, 0);
    for (const int dpi : Dpis) {
        OpenAt(dpi);
        EXPECT_EQ(s->Dpi, dpi);
        // Scaling from the 96 DPI height may round differently than the font does, so one pixel is
        // allowed: a height of 12 gives 18 at 144 DPI.
        EXPECT_NEAR(FontHeight(ViewerFont(*s)), MulDiv(at96, dpi, 96), 1) << dpi;
        const HWND sidebar = AsHwnd(s->Sidebar);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(sidebar, WM_GETFONT, 0, 0)), ViewerFont(*s));
        Close();
    }
}

TEST_F(DpiTest, SidebarShowsAWholeNameWithItsSource)
{
    for (const int dpi : Dpis) {
        OpenAt(dpi);
        const HWND sidebar = AsHwnd(s->Sidebar);
        RECT window{}, client{};
        GetWindowRect(sidebar, &window);
        GetClientRect(sidebar, &client);
        EXPECT_EQ(window.right - window.left, S(220)) << dpi;
        const std::wstring row = Wide(SidebarItemText(s->Photos->GetPhoto(0)));
        const SIZE text = TextSize(sidebar, ViewerFont(*s), row);
        // The fixed width is that of the whole window, but the text has only the client area,
        // which is smaller by any border.
        EXPECT_LE(text.cx, client.right) << dpi << " DPI: " << text.cx << " of " << client.right;
        // The horizontal scroll range covers the longest row.
        EXPECT_GE(SendMessageW(sidebar, LB_GETHORIZONTALEXTENT, 0, 0), text.cx) << dpi;
        Close();
    }
}

TEST_F(DpiTest, ClusterCountFitsItsBubble)
{
    for (const int dpi : Dpis) {
        OpenAt(dpi);
        TMarkerCluster cluster{{0, 0}, {}};
        for (const int count : {17, 999}) {
            // Repeats index 0; only the number of members varies here.
            cluster.Members.assign(static_cast<std::size_t>(count), 0);
            const TRect bubble = ClusterMarkerRect(cluster, dpi);
            const SIZE text = TextSize(viewer, ViewerFont(*s), std::to_wstring(count));
            // the digits inside the ellipse: within its inscribed rectangle
            EXPECT_LE(text.cx, (bubble.Right - bubble.Left) * 0.75) << dpi << " DPI, " << count;
            EXPECT_LE(text.cy, bubble.Bottom - bubble.Top) << dpi << " DPI, " << count;
        }
        Close();
    }
}

TEST_F(DpiTest, StatusBarLeavesOutWholeHints)
{
    for (const int dpi : Dpis) {
        OpenAt(dpi);
        // The whole text is taken before the window shrinks, as the reference for the shortened
        // one.
        const std::u16string full = StatusBarText(*s);
        // narrower than the hints need
        MoveWindow(lister_.Handle(), 0, 0, S(420), S(300), TRUE);
        MoveWindow(viewer, 0, 0, S(400), S(300), TRUE);
        const HWND status = AsHwnd(s->StatusBar);
        wchar_t buffer[2048] = {};
        SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(buffer));
        const std::wstring shown = buffer;
        RECT part{};
        SendMessageW(status, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
        EXPECT_LT(shown.size(), full.size()) << dpi;
        EXPECT_FALSE(shown.empty()) << dpi;
        EXPECT_LE(TextSize(status, ViewerFont(*s), shown).cx, part.right - part.left) << dpi;
        // a prefix of the whole text that ends where a hint ends
        ASSERT_EQ(Wide(full).compare(0, shown.size(), shown), 0) << dpi;
        // The prefix check above also ensures that shown is no longer than full, so this position
        // is valid. Three spaces must follow, which a cut in the middle of a hint would not give.
        EXPECT_EQ(Wide(full).compare(shown.size(), 3, L"   "), 0) << dpi;
        Close();
    }
}

TEST_F(DpiTest, TileCoversItsScaledSize)
{
    for (const int dpi : Dpis) {
        TGeoOptions options = QuietOptions();
        options.UseTiles = true;
        OpenAt(dpi, options);
        s->Zoom = 3;
        const TMapView view = MapViewOf(*s);
        // tile (3, 1, 1) with its top-left corner at the map's top-left corner
        s->CenterX = 256 + (view.Area.Right - view.Area.Left) * 0.5 / view.Scale();
        // Tile 1 starts at world pixel 256, so the centre lies half the map area further on,
        // divided by the scale to turn screen pixels into world pixels. At scale 2 an area 600
        // high gives 256 + 150 = 406.
        s->CenterY = 256 + view.Area.Bottom * 0.5 / view.Scale();
        const std::vector<std::uint32_t> red(256 * 256, 0xFFFF0000u);
        AddTile(s->Tiles, TileViewOf(*s), s->Options, 3, 1, 1).Bitmap = plat::CreateBitmap32(256, 256, red.data());
        // Blue wherever nothing is drawn. The frame reaches to the area's right and bottom edges,
        // so its coordinates match the window's.
        TTestFrame frame(view.Area.Right, view.Area.Bottom, 0xFF0000FFu);
        DrawTiles(*s, frame.DC(), view.Area);
        const int left = view.Area.Left, size = S(256);
        EXPECT_EQ(frame.At(left, 0), RGB(255, 0, 0)) << dpi;
        // The last pixel inside and the first one outside fix the size exactly: at 144 DPI pixel
        // 383 is red and 384 blue.
        EXPECT_EQ(frame.At(left + size - 1, size - 1), RGB(255, 0, 0)) << dpi;
        EXPECT_EQ(frame.At(left + size, 0), RGB(0, 0, 255)) << dpi;
        EXPECT_EQ(frame.At(left, size), RGB(0, 0, 255)) << dpi;
        Close();
    }
}

TEST_F(DpiTest, DpiChangeLaysOutAgainAndKeepsTheMap)
{
    OpenAt(96);
    const double centerX = s->CenterX, centerY = s->CenterY;
    const int zoom = s->Zoom;
    const int fontAt96 = FontHeight(ViewerFont(*s));
    // Goes up and then down, so a layout that can only grow would fail.
    for (const int dpi : {192, 144}) {
        FakeDpi = dpi;
        // The message carries no DPI value, so FakeDpi has to change before it is sent.
        Send(0x02E3 /* WM_DPICHANGED_AFTERPARENT */);
        EXPECT_EQ(s->Dpi, dpi);
        // Compared exactly: the centre must stay untouched, not be worked out again from the new
        // layout.
        EXPECT_EQ(s->CenterX, centerX);
        EXPECT_EQ(s->CenterY, centerY);
        EXPECT_EQ(s->Zoom, zoom);
        EXPECT_NEAR(FontHeight(ViewerFont(*s)), MulDiv(fontAt96, dpi, 96), 1);
        RECT sidebar{};
        GetWindowRect(AsHwnd(s->Sidebar), &sidebar);
        EXPECT_EQ(sidebar.right - sidebar.left, S(220)) << dpi;
        // Both parts are scaled separately, giving 330 + 30 = 360 at 144 DPI.
        EXPECT_EQ(MapAreaRect(*s).Left, S(220) + S(20)) << dpi;
    }
}
