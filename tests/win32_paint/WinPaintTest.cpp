// Frames painted into a 32-bit memory bitmap, read back pixel by pixel; the
// sidebar, status bar and their procedures on real controls.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "map/uAttribution.h"
#include "map/uHomeGeometry.h"
#include "map/uMarkerLayout.h"
#include "map/uProjection.h"
#include "PaintFixture.h"
#include "PhotoFixtures.h"
#include "SeamsGuard.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "uHomeMarker.h"
#include "uMapPaint.h"
#include "uShellSeams.h"
#include "uSidebar.h"
#include "uStatusBar.h"
#include "uTheme.h"
#include "uViewerClass.h"
#include "viewer/uHelpLines.h"
#include "viewer/uSidebarTexts.h"
#include "viewer/uViewerMap.h"

namespace {

TEST(WinPaint, ActivePhotoDotUsesTheSelectedColour)
{
    TPaintFixture f;
    f.s.DisplayMode = 2;  // dots only
    f.AddPhotoAt(-100, 0);
    f.AddPhotoAt(100, 50);
    f.s.Selected = 1;
    f.Paint();
    // Layout() recomputes the placements from the state that Paint() has just used. Nothing may
    // change in between, or the anchors would no longer be where the dots were drawn.
    const TMarkerPlacements p = f.Layout();
    ASSERT_TRUE(p[0].Valid && p[1].Valid);
    EXPECT_EQ(Hex(f.frame.At(p[1].AnchorX, p[1].AnchorY)), Hex(SelectedDot));
    EXPECT_EQ(Hex(f.frame.At(p[1].AnchorX + 4, p[1].AnchorY)), Hex(SelectedDot));  // outline too
    // The plain dot takes its colours from the system, so the expected values are asked for and
    // not written as numbers.
    EXPECT_EQ(Hex(f.frame.At(p[0].AnchorX, p[0].AnchorY)), Hex(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(Hex(f.frame.At(p[0].AnchorX + 4, p[0].AnchorY)), Hex(GetSysColor(COLOR_WINDOWTEXT)));
    // The circle reaches from -4 to +4 around the anchor; at +6 the map shows again.
    EXPECT_EQ(Hex(f.frame.At(p[0].AnchorX + 6, p[0].AnchorY)), Hex(GetSysColor(COLOR_BTNFACE)));  // 9-pixel circle
}

TEST(WinPaint, PhotoPlacedByTimeHasAHollowDot)
{
    TPaintFixture f;
    f.s.DisplayMode = 2;  // dots only
    f.AddPhotoAt(-100, 0);
    // The source is changed before the first paint; AddPhotoAt returns the index of the photo it
    // has just added, here 1.
    f.s.Photos->GetPhoto(f.AddPhotoAt(100, 0)).MetadataSource = msTrack;
    f.Paint();
    const TMarkerPlacements p = f.Layout();
    ASSERT_TRUE(p[0].Valid && p[1].Valid);
    EXPECT_EQ(Hex(f.frame.At(p[0].AnchorX, p[0].AnchorY)), Hex(GetSysColor(COLOR_WINDOW)));  // filled
    EXPECT_EQ(Hex(f.frame.At(p[1].AnchorX, p[1].AnchorY)), Hex(GetSysColor(COLOR_BTNFACE)));  // open
    // Going outwards from the anchor, the hole covers at least 0 and 1, the ring lies at 3 and the
    // outline at 4. The outer size is that of a filled dot.
    EXPECT_EQ(Hex(f.frame.At(p[1].AnchorX + 1, p[1].AnchorY)), Hex(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(Hex(f.frame.At(p[1].AnchorX + 3, p[1].AnchorY)), Hex(GetSysColor(COLOR_WINDOW)));  // the ring
    EXPECT_EQ(Hex(f.frame.At(p[1].AnchorX + 4, p[1].AnchorY)), Hex(GetSysColor(COLOR_WINDOWTEXT)));  // its outline
}

TEST(WinPaint, TrackRunsUnderTheMarkersInTheThemesColourWithLabelledWaypoints)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        TPaintFixture f;
        f.s.Options.ColorTheme = dark ? 2 : 1;
        f.s.DisplayMode = 2;  // dots only
        const int photo = f.AddPhotoAt(0, 0);
        // Turns a pixel offset from the map centre back into a position, the same way as
        // AddPhotoAt. The track's points therefore land on known pixels.
        const auto at = [&](int dx, int dy) {
            return TGeoPoint{YToLat(f.s.CenterY + dy, f.s.Zoom), XToLon(f.s.CenterX + dx, f.s.Zoom)};
        };
        TTrack track;
        // The line runs straight through the photo at (0, 0), so the dot and the track compete for
        // the same pixels.
        track.Lines = {{at(-200, 0), at(200, 0)}};
        track.Waypoints = {{at(100, 100), u"Summit"}};
        f.s.Photos->Tracks.push_back(track);
        f.Paint();
        const COLORREF trackColor = dark ? f.s.Options.TrackColorDark : f.s.Options.TrackColor;
        // Placements are indexed by photo, so the index from AddPhotoAt finds the right one.
        const TMarkerPlacement p = f.Layout()[static_cast<std::size_t>(photo)];
        ASSERT_TRUE(p.Valid);
        // Forty pixels from the anchor is well clear of the dot and still on the line, which ends
        // at 200.
        EXPECT_EQ(Hex(f.frame.At(p.AnchorX + 40, p.AnchorY)), Hex(trackColor));
        EXPECT_EQ(Hex(f.frame.At(p.AnchorX - 40, p.AnchorY + 1)), Hex(trackColor));  // three pixels wide
        EXPECT_NE(Hex(f.frame.At(p.AnchorX, p.AnchorY)), Hex(trackColor));             // the dot covers it
        // Twenty pixels below the line there must be no track colour, so the line has not spread.
        EXPECT_NE(Hex(f.frame.At(p.AnchorX, p.AnchorY + 20)), Hex(trackColor));
        // The line stays at the photo's height, so track colour 100 pixels further down can only
        // come from the waypoint.
        EXPECT_EQ(Hex(f.frame.At(p.AnchorX + 100, p.AnchorY + 100)), Hex(trackColor));  // the waypoint
    }
}

TEST(WinPaint, ThumbnailBoxWithFrameAndPicture)
{
    TPaintFixture f;
    f.s.Options.ShowThumbnails = 1;
    f.s.Options.ShowFileNames = false;
    const int index = f.AddPhotoAt(0, 0);
    // The values are ARGB. A picture drawn upside down would show blue at the bottom, and swapped
    // channels would exchange red and blue, so the pixel checks below catch both.
    std::vector<std::uint32_t> pixels(20 * 10, 0xFFFF0000u);  // red, with a blue top row
    std::fill(pixels.begin(), pixels.begin() + 20, 0xFF0000FFu);
    f.s.Photos->GetPhoto(index).SetThumbnail(TThumbnailImage::Create(TDecodedImage{20, 10, pixels}));
    f.Paint();
    const TMarkerPlacement p = f.Layout()[0];
    ASSERT_TRUE(p.DrawBox);
    const TRect& l = p.LabelRect;
    EXPECT_EQ(Hex(f.frame.At(l.Left + 2, l.Top + 2)), Hex(GetSysColor(COLOR_WINDOWTEXT)));  // frame corner
    // The 20 x 10 picture starts at (3, 3), so its last pixel is (3 + 19, 3 + 9) = (22, 12). The
    // frame lies directly around it, at 2 on the near side and at 23 and 13 on the far side.
    EXPECT_EQ(Hex(f.frame.At(l.Left + 3, l.Top + 3)), Hex(RGB(0, 0, 255)));
    EXPECT_EQ(Hex(f.frame.At(l.Left + 3, l.Top + 4)), Hex(RGB(255, 0, 0)));
    EXPECT_EQ(Hex(f.frame.At(l.Left + 22, l.Top + 12)), Hex(RGB(255, 0, 0)));
    EXPECT_EQ(Hex(f.frame.At(l.Left + 23, l.Top + 13)), Hex(GetSysColor(COLOR_WINDOWTEXT)));
}

TEST(WinPaint, DottedGridWhenTilesAreOff)
{
    TPaintFixture f;
    f.s.Options.ShowGridWhenNoTiles = true;
    f.Paint();
    const COLORREF grid = RGB(160, 160, 160), background = GetSysColor(COLOR_BTNFACE);
    // Counting starts at 1, which leaves out the top row of the frame. Only the four rows named
    // below can then cross a column that lies between two grid lines.
    auto countColumn = [&](int x, COLORREF c) {
        int n = 0;
        for (int y = 1; y < Height; ++y) n += f.frame.At(x, y) == c;
        return n;
    };
    // Grid columns are 128 pixels apart from the map's left edge at 20: 148, 276 and so on up to
    // 20 + 6 * 128 = 788, the last one inside the window.
    for (int x : {20, 148, 276, 788}) {
        // Both colours must fill more than 150 of the column's 599 pixels, so neither a solid line
        // nor a few stray dots would pass.
        EXPECT_GT(countColumn(x, grid), Height / 4) << "x " << x;
        EXPECT_GT(countColumn(x, background), Height / 4) << "x " << x;  // dotted: gaps show the background
    }
    EXPECT_LE(countColumn(149, grid), 4);  // crossed only by the rows at y = 128, 256, 384, 512
    EXPECT_EQ(Hex(f.frame.At(5, 300)), Hex(GetSysColor(COLOR_WINDOW)));  // left of the map area

    f.s.Options.ShowGridWhenNoTiles = false;
    f.Paint();
    // The same column held dots a moment ago, so only the option can have removed them.
    EXPECT_EQ(countColumn(148, grid), 0);
}

TEST(WinPaint, DarkPaletteWithScaleBarAndActivePhoto)
{
    TPaintFixture f;
    f.s.Options.ColorTheme = 2;
    f.s.Options.ShowScale = true;
    f.s.DisplayMode = 2;
    f.AddPhotoAt(0, 0);
    f.Paint();
    EXPECT_EQ(Hex(f.frame.At(5, 300)), Hex(RGB(28, 28, 28)));     // BgColor
    // The photo sits at (410, 300), far enough from this point to leave the bare map visible.
    EXPECT_EQ(Hex(f.frame.At(400, 100)), Hex(RGB(40, 40, 40)));   // MapBgColor
    EXPECT_EQ(Hex(f.frame.At(90, Height - 30)), Hex(RGB(220, 220, 220)));  // scale bar line
    EXPECT_EQ(Hex(f.frame.At(90, Height - 32)), Hex(RGB(0, 0, 0)));        // its halo
    const TMarkerPlacement p = f.Layout()[0];
    EXPECT_EQ(Hex(f.frame.At(p.AnchorX, p.AnchorY)), Hex(RGB(70, 70, 70)));  // DotBgColor: nothing selected

    f.s.Options.ColorTheme = 3;  // follows the file manager's flag
    // From here only the flag changes between two paints, so the palette has to be chosen anew for
    // each frame and not kept from the last one.
    f.s.TCDarkMode = false;
    f.Paint();
    EXPECT_EQ(Hex(f.frame.At(400, 100)), Hex(GetSysColor(COLOR_BTNFACE)));
    f.s.TCDarkMode = true;
    f.Paint();
    EXPECT_EQ(Hex(f.frame.At(400, 100)), Hex(RGB(40, 40, 40)));
}

// Pixels of the frame inside r that have the given colour.
int CountIn(const TTestFrame& frame, const TRect& r, COLORREF color)
{
    // Right and Bottom are exclusive, so a rectangle filled with one colour counts exactly width
    // times height. The test for the empty attribution relies on that.
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) n += frame.At(x, y) == color;
    return n;
}

TEST(WinPaint, AttributionInTheCornerInBothThemesAboveMarkers)
{
    for (const int theme : {1, 2}) {
        TPaintFixture f;
        f.s.Options.ColorTheme = theme;
        const TMapColors colors = BuildMapColors(theme == 2);
        const TRect r = ViewerAttributionRect(f.s);
        ASSERT_GT(r.Right, r.Left) << theme;
        // The text must lie wholly inside the window, in its right half and within the lowest 40
        // pixels.
        EXPECT_TRUE(r.Right <= Width && r.Left > Width / 2 && r.Bottom <= Height && r.Top > Height - 40) << theme;
        f.Paint();
        const int area = (r.Right - r.Left) * (r.Bottom - r.Top);
        // Text and halo must each cover more than a twentieth of the rectangle; a text drawn
        // without its halo would fail the second check.
        EXPECT_GT(CountIn(f.frame, r, colors.TextColor), area / 20) << theme;
        EXPECT_GT(CountIn(f.frame, r, colors.HaloColor), area / 20) << theme;
        EXPECT_LT(CountIn(f.frame, r, colors.MapBgColor), area) << theme;

        // A dot under the text: every text pixel stays.
        TTestFrame plain{Width, Height};
        // A second frame keeps the picture without the dot for the comparison. It must be drawn
        // before the photo is added.
        DrawViewer(f.s, plain.DC());
        f.s.DisplayMode = 2;
        const TPoint centre{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
        // AddPhotoAt takes offsets from the map centre, which is ((20 + 800) / 2, 600 / 2) = (410,
        // 300). A text centred at x = 700, for example, needs an offset of 290.
        f.AddPhotoAt(centre.X - (f.MapR().Left + Width) / 2, centre.Y - Height / 2);
        f.Paint();
        const TMarkerPlacement dot = f.Layout()[0];
        // Makes sure that the dot really lies under the text; elsewhere the count below would be
        // zero without proving anything.
        EXPECT_TRUE(PointInRect(r, {dot.AnchorX, dot.AnchorY})) << theme;
        int covered = 0;
        // Counts the pixels that had the text colour without the dot and lost it with the dot.
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                covered += plain.At(x, y) == colors.TextColor && f.frame.At(x, y) != colors.TextColor;
        EXPECT_EQ(covered, 0) << theme;
    }
}

TEST(WinPaint, EmptyAttributionDrawsNothing)
{
    TPaintFixture f;
    // Measured while the text is still there. Once it is cleared the rectangle is empty, and there
    // would be no area left to look at.
    const TRect r = ViewerAttributionRect(f.s);
    f.s.Options.Attribution[StyleStandard].clear();
    EXPECT_EQ(ViewerAttributionRect(f.s).Right, 0);
    f.Paint();
    // Every pixel where the text used to be must be plain map background.
    EXPECT_EQ(CountIn(f.frame, r, BuildMapColors(false).MapBgColor), (r.Right - r.Left) * (r.Bottom - r.Top));
}

TEST(WinPaint, HelpOverlayDrawnOnlyWhenVisibleAndRoomy)
{
    TPaintFixture f;
    f.s.Options.ColorTheme = 2;
    const COLORREF box = RGB(50, 50, 50);
    f.Paint();
    // The box colour must not occur in the frame without the overlay, or the later counts would
    // say nothing about it.
    EXPECT_EQ(f.frame.Count(box), 0);

    f.s.HelpVisible = true;
    f.Paint();
    // At least 14400 pixels of box colour, so a thin border or a few matching pixels are not
    // enough.
    EXPECT_GT(f.frame.Count(box), 180 * 80);
    EXPECT_GT(f.frame.Count(RGB(220, 220, 220)), 500);  // text

    TTestWindow narrow(219, Height);  // map area 199 pixels wide
    // HelpVisible stays true; the state is only pointed at the narrow window, with a frame of the
    // same size to draw into. The missing box is therefore due to the width alone.
    f.s.Wnd = narrow.Handle();
    TTestFrame narrowFrame(219, Height);
    DrawViewer(f.s, narrowFrame.DC());
    EXPECT_EQ(narrowFrame.Count(box), 0);
}

TEST(WinPaint, HomeMarkerAtItsAnchor)
{
    TPaintFixture f;
    f.s.Options.HomeValid = true;
    f.s.Options.HomeLongitude = XToLon(f.s.CenterX + 50, f.s.Zoom);
    f.s.Options.HomeLatitude = YToLat(f.s.CenterY + 20, f.s.Zoom);
    TRect marker;
    int x = 0, y = 0, dpi = 0;
    ASSERT_TRUE(HomeMarkerRect(f.s, f.MapR(), marker, x, y, dpi));
    // The map area runs from x = 20 to 800 and from y = 0 to 600, so its centre is (410, 300).
    EXPECT_EQ(x, 410 + 50);
    EXPECT_EQ(y, 300 + 20);
    // The pixel offsets below hold only at 96 dpi, so the test stops here at any other scale.
    ASSERT_EQ(dpi, 96);
    f.Paint();
    const COLORREF blue = RGB(13, 64, 166), white = RGB(255, 255, 255);
    EXPECT_EQ(Hex(f.frame.At(x, y - 6)), Hex(blue));         // door
    EXPECT_EQ(Hex(f.frame.At(x, y - 20)), Hex(blue));        // roof top
    EXPECT_EQ(Hex(f.frame.At(x - 6, y - 8)), Hex(blue));     // left wall
    EXPECT_EQ(Hex(f.frame.At(x - 4, y - 8)), Hex(white));    // inside the house
    EXPECT_EQ(Hex(f.frame.At(x, y + 1)), Hex(white));        // tile below the point
    EXPECT_EQ(Hex(f.frame.At(x, y + 4)), Hex(GetSysColor(COLOR_BTNFACE)));

    // The hit area is the marker's rectangle with exclusive right and bottom edges: Right - 1
    // still hits, while Right and Bottom miss. The anchor itself belongs to it.
    EXPECT_TRUE(HomeHit(f.s, TPoint{x, y}, f.MapR()));
    EXPECT_TRUE(HomeHit(f.s, TPoint{marker.Right - 1, marker.Top}, f.MapR()));
    EXPECT_FALSE(HomeHit(f.s, TPoint{marker.Right, y}, f.MapR()));
    EXPECT_FALSE(HomeHit(f.s, TPoint{x, marker.Bottom}, f.MapR()));
}

TEST(WinPaint, HomeMarkerClippedToTheMapArea)
{
    TPaintFixture f;
    f.s.Options.HomeValid = true;
    f.s.Options.HomeLongitude = XToLon(f.s.CenterX - 390, f.s.Zoom);  // x = 20, the map's left edge
    f.s.Options.HomeLatitude = YToLat(f.s.CenterY, f.s.Zoom);
    f.Paint();
    // Row 294 is six pixels above the anchor and so crosses the door. With the anchor on the map's
    // edge, the left half of the marker would show in columns 0 to 19 if it were not clipped.
    for (int x = 0; x < 20; ++x) EXPECT_EQ(Hex(f.frame.At(x, 294)), Hex(GetSysColor(COLOR_WINDOW))) << x;
    EXPECT_EQ(Hex(f.frame.At(20, 294)), Hex(RGB(13, 64, 166)));  // door
}

// Records what SetHome asks of the settings file and the message box.
struct THomeSeams {
    // The seams are plain function pointers that carry no object, so what Save and Box record has
    // to be static. It is shared by all instances and outlives each of them.
    static inline bool SaveResult = true;
    static inline int Saves = 0;
    static inline std::wstring BoxText;
    static inline UINT BoxType = 0;
    static bool Save(bool, double, double)
    {
        ++Saves;
        return SaveResult;
    }
    static int WINAPI Box(HWND, const wchar_t* text, const wchar_t* caption, UINT type)
    {
        // Caption and text are joined with a bar, so a single comparison checks both.
        BoxText = std::wstring(caption) + L"|" + text;
        BoxType = type;
        return IDOK;
    }
    // Members are initialised before the constructor body runs, so the guard gets the seams as
    // they were before Save and Box are put in.
    TSeamsGuard<TShellSeams> guard{ShellSeams()};
    THomeSeams()
    {
        ShellSeams().HomeSaver = &Save;
        ShellSeams().HomeMessageBox = &Box;
        // Clears what an earlier test may have left in the statics. SaveResult is not reset, so a
        // test sets it before it calls SetHome.
        Saves = 0;
        BoxText.clear();
    }
};

TEST(WinPaint, SetHomeStoresOrReportsFailure)
{
    THomeSeams seams;
    TPaintFixture f;
    THomeSeams::SaveResult = true;
    EXPECT_TRUE(SetHome(f.s, true, 48.5, 11.25));
    EXPECT_TRUE(f.s.Options.HomeValid);
    EXPECT_EQ(f.s.Options.HomeLatitude, 48.5);
    EXPECT_EQ(f.s.Options.HomeLongitude, 11.25);
    // A successful save shows no message.
    EXPECT_TRUE(THomeSeams::BoxText.empty());

    THomeSeams::SaveResult = false;
    f.s.GermanUI = true;
    // A failed save must leave the options in memory as they were: this call asks to remove the
    // home position, yet 48.5 has to survive.
    EXPECT_FALSE(SetHome(f.s, false, 0, 0));
    EXPECT_TRUE(f.s.Options.HomeValid);  // unchanged
    EXPECT_EQ(f.s.Options.HomeLatitude, 48.5);
    EXPECT_EQ(THomeSeams::BoxText, L"PinshotLister|Die Heimatposition konnte nicht gespeichert werden.");
    // The type also carries the buttons and other flags; the mask leaves only the icon.
    EXPECT_EQ(THomeSeams::BoxType & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));

    THomeSeams::SaveResult = true;
    f.s.GermanUI = false;
    EXPECT_TRUE(SetHome(f.s, false, 0, 0));
    EXPECT_FALSE(f.s.Options.HomeValid);
    // Save counts before it returns its result, so the failed attempt is included: two successes
    // and one failure.
    EXPECT_EQ(THomeSeams::Saves, 3);
    THomeSeams::SaveResult = false;
    EXPECT_FALSE(SetHome(f.s, true, 1, 2));
    EXPECT_EQ(THomeSeams::BoxText, L"PinshotLister|The home position could not be saved.");
}

TEST(WinPaint, PaintBufferedCopiesTheFrame)
{
    TPaintFixture f;
    f.s.Options.ColorTheme = 2;
    f.frame.At(0, 0);
    PaintBuffered(f.s, f.frame.DC());
    // One point in the map area and one in the strip to its left, with the dark colours that a
    // direct paint gives there.
    EXPECT_EQ(Hex(f.frame.At(400, 300)), Hex(RGB(40, 40, 40)));
    EXPECT_EQ(Hex(f.frame.At(5, 5)), Hex(RGB(28, 28, 28)));
}

TEST(WinDarkMode, ColorThemeDecides)
{
    TGeoOptions options;
    options.ColorTheme = 1;
    // For the fixed themes the flag is passed as the opposite of the expected answer, so a pass
    // shows that it is ignored. Theme 3 must return the flag itself.
    EXPECT_FALSE(IsDarkMode(options, true));
    options.ColorTheme = 2;
    EXPECT_TRUE(IsDarkMode(options, false));
    options.ColorTheme = 3;
    EXPECT_TRUE(IsDarkMode(options, true));
    EXPECT_FALSE(IsDarkMode(options, false));
}

TEST(WinDarkMode, SystemSettingFromTheRegistry)
{
    const wchar_t* path = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // A value that is already there belongs to the user. The test then skips, because it would
    // overwrite the value and delete it at the end.
    if (RegQueryValueExW(key, L"AppsUseLightTheme", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        RegCloseKey(key);
        GTEST_SKIP() << "the prefix has its own theme setting";
    }
    TGeoOptions options;
    // Theme 0 follows the system setting; the flag passed to IsDarkMode is again the opposite of
    // the expected answer.
    options.ColorTheme = 0;
    EXPECT_FALSE(IsSystemDarkMode());  // value absent: light
    EXPECT_FALSE(IsDarkMode(options, true));
    // The value says whether apps are light, so 0 means dark and 1 means light.
    DWORD value = 0;
    RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    EXPECT_TRUE(IsSystemDarkMode());
    EXPECT_TRUE(IsDarkMode(options, false));
    value = 1;
    RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    EXPECT_FALSE(IsSystemDarkMode());
    // Removes the value again, so that the next run finds it absent and does not skip. The checks
    // since the first write are EXPECTs, which carry on after a failure and so still reach this
    // line.
    RegDeleteValueW(key, L"AppsUseLightTheme");
    RegCloseKey(key);
}

// A parent window that records the keys forwarded to it and holds a viewer
// state in its user-data slot, with a sidebar list box and a status bar.
class TControlsFixture {
public:
    // Static because the window procedure is a plain callback without access to the fixture. Two
    // fixtures alive at once would share it.
    static inline std::vector<UINT> Received;

    TControlsFixture()
    {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        // A class name can be registered only once per process, so the static makes the first
        // fixture do it and the later ones reuse the class.
        static const ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &RecordingProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"PinshotListerMapWindow";  // StateOf answers only for the viewer class
            return RegisterClassW(&wc);
        }();
        (void)atom;
        s.Options = TGeoOptions{};
        parent_ = CreateWindowExW(0, L"PinshotListerMapWindow", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        // Set only after the window exists, so messages sent during its creation find an empty
        // slot.
        SetWindowLongPtrW(parent_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
        s.Wnd = reinterpret_cast<THandle>(parent_);
        listBox_ = CreateWindowExW(0, L"LISTBOX", nullptr, WS_CHILD | LBS_EXTENDEDSEL | LBS_NOTIFY, 0, 0, 200, 500,
                                   parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
        s.Sidebar = reinterpret_cast<THandle>(listBox_);
        // SetWindowLongPtrW returns the procedure it replaces, and that pointer goes straight into
        // the list box's property. The status bar below is treated the same way.
        SetPropW(listBox_, PropSidebarOrig,
                 reinterpret_cast<HANDLE>(SetWindowLongPtrW(listBox_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SidebarProc))));
        status_ = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent_, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        s.StatusBar = reinterpret_cast<THandle>(status_);
        SetPropW(status_, PropStatusOrig,
                 reinterpret_cast<HANDLE>(SetWindowLongPtrW(status_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StatusBarDarkProc))));
        // Comes last, so anything recorded by an earlier fixture or during the setup is gone when
        // the test starts.
        Received.clear();
    }
    ~TControlsFixture()
    {
        // The slot is emptied first, so messages sent while the windows are being destroyed find
        // no state there. The list box and the status bar go with their parent.
        SetWindowLongPtrW(parent_, GWLP_USERDATA, 0);
        DestroyWindow(parent_);
    }
    TControlsFixture(const TControlsFixture&) = delete;
    TControlsFixture& operator=(const TControlsFixture&) = delete;

    TPinshot& AddPhoto(const char16_t* name, bool hasPosition, bool zeroIsland = false)
    {
        // Each photo gets the coordinates 0, 0; hasPosition decides whether they count. The
        // returned reference lets a test change further fields in the same statement.
        TPinshot& photo = AddTestPhoto(*s.Photos, {name, 0, 0, hasPosition});
        photo.IsZeroIsland = zeroIsland;
        return photo;
    }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        const LRESULT count = SendMessageW(listBox_, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // LB_GETTEXT takes no buffer size, so the item texts used in these tests must stay
            // below 256 characters.
            wchar_t text[256] = {};
            SendMessageW(listBox_, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            // The item data is the photo's index, which differs from the item's index as soon as a
            // photo is left out of the list.
            const LRESULT data = SendMessageW(listBox_, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
            const bool selected = SendMessageW(listBox_, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
            // Gives one string per item, such as "c.mp4 #2 *": the text, the photo's index and a
            // star if the item is selected.
            items.push_back(Show(reinterpret_cast<const char16_t*>(text)) + " #" + std::to_string(data) +
                            (selected ? " *" : ""));
        }
        return items;
    }
    std::vector<bool> SelectedFlags() const
    {
        std::vector<bool> flags;
        // Read from the photos and not from the list box, so photos without an item are included.
        for (int i = 0; i < s.Photos->Count(); ++i) flags.push_back(s.Photos->GetPhoto(i).Selected);
        return flags;
    }
    HWND ListBox() const { return listBox_; }
    HWND StatusBar() const { return status_; }

    TViewerState s;

private:
    static LRESULT CALLBACK RecordingProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // Key codes and characters go into the same list in order of arrival. The message is then
        // handled as usual.
        if (msg == WM_KEYDOWN || msg == WM_CHAR) Received.push_back(static_cast<UINT>(wParam));
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }

    HWND parent_ = nullptr;
    HWND listBox_ = nullptr;
    HWND status_ = nullptr;
};

TEST(WinSidebar, ItemsInPhotoOrderWithSelection)
{
    TControlsFixture f;
    f.AddPhoto(u"a.jpg", true);
    f.AddPhoto(u"b.jpg", false, true);
    f.AddPhoto(u"c.mp4", false).Selected = true;
    f.AddPhoto(u"d.heic", true).Selected = true;
    UpdateSidebar(f.s);
    EXPECT_EQ(f.Items(), (std::vector<std::string>{"a.jpg [EXIF] #0", "[Zero Isle] b.jpg #1",
                                                   "[No Position] c.mp4 #2 *", "d.heic [EXIF] #3 *"}));
    EXPECT_GT(SendMessageW(f.ListBox(), LB_GETHORIZONTALEXTENT, 0, 0), 16);

    f.s.Options.ShowUntaggedPhotos = false;
    UpdateSidebar(f.s);
    // The two photos without a position are gone, but the item data still names the photo: the
    // second item points to photo 3.
    EXPECT_EQ(f.Items(), (std::vector<std::string>{"a.jpg [EXIF] #0", "d.heic [EXIF] #3 *"}));
}

TEST(WinSidebar, SelectionBothWays)
{
    TControlsFixture f;
    for (const char16_t* name : {u"0.jpg", u"1.jpg", u"2.jpg", u"3.jpg", u"4.jpg"}) f.AddPhoto(name, true);
    // Photo 5 has no position, so the next line leaves it without an item. It starts out selected
    // to show what each direction does with a flag that the list cannot display.
    f.AddPhoto(u"hidden.jpg", false).Selected = true;
    f.s.Options.ShowUntaggedPhotos = false;
    UpdateSidebar(f.s);

    // LB_SETSEL takes the new state first and the item's index second.
    for (int item : {0, 2, 3}) SendMessageW(f.ListBox(), LB_SETSEL, TRUE, item);
    ReadSidebarSelection(f.s);
    EXPECT_EQ(f.SelectedFlags(), (std::vector<bool>{true, false, true, true, false, true}));  // hidden photo keeps its flag

    // The other direction: selecting one photo clears every other flag, this time also that of the
    // hidden photo.
    SelectPhotoInSidebar(f.s, 4);
    EXPECT_EQ(f.SelectedFlags(), (std::vector<bool>{false, false, false, false, true, false}));
    EXPECT_EQ(f.Items()[4], "4.jpg [EXIF] #4 *");
    EXPECT_EQ(SendMessageW(f.ListBox(), LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(f.ListBox(), LB_GETCARETINDEX, 0, 0), 4);

    SelectPhotoInSidebar(f.s, 5);  // no item: the list box stays as it was
    EXPECT_EQ(f.SelectedFlags(), (std::vector<bool>{false, false, false, false, false, true}));
    EXPECT_EQ(SendMessageW(f.ListBox(), LB_GETSELCOUNT, 0, 0), 1);
}

TEST(WinSidebar, ViewerKeysGoToTheViewer)
{
    TControlsFixture f;
    // X and the down arrow are missing from the expected list: the viewer has no use for them
    // here, so they must not be forwarded. The question mark is sent as a character, not as a key.
    for (WPARAM key : {WPARAM('F'), WPARAM('5'), WPARAM(VK_ESCAPE), WPARAM('X'), WPARAM(VK_DOWN)})
        SendMessageW(f.ListBox(), WM_KEYDOWN, key, 0);
    SendMessageW(f.ListBox(), WM_CHAR, '?', 0);
    SendMessageW(f.ListBox(), WM_CHAR, 'x', 0);
    EXPECT_EQ(TControlsFixture::Received, (std::vector<UINT>{'F', '5', VK_ESCAPE, '?'}));

    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The high bit marks a key as held down. The change applies to this thread's keyboard state,
    // which is what a window procedure sees when it asks for the modifiers.
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(f.ListBox(), WM_KEYDOWN, 'S', 0);
    // Both keys are released again, for the plain S below and for later tests on the same thread.
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    SendMessageW(f.ListBox(), WM_KEYDOWN, 'S', 0);
    EXPECT_EQ(TControlsFixture::Received.back(), static_cast<UINT>('S'));
    // Four entries from before plus the S with Ctrl and Shift; the plain S must not have been
    // added.
    EXPECT_EQ(TControlsFixture::Received.size(), 5u);
}

TEST(WinStatusBar, PartsTextsAndHelpClick)
{
    TControlsFixture f;
    f.s.Options.SelectionSync = 2;
    MoveWindow(AsHwnd(f.s.Wnd), 0, 0, 1600, 600, FALSE);  // room for every hint
    // A status bar fits itself to its parent's width when it receives WM_SIZE. The parent here
    // does not pass its own on, so the test sends one.
    SendMessageW(f.StatusBar(), WM_SIZE, 0, 0);
    UpdateStatusBar(f.s);
    int parts[4] = {};
    // The message returns the number of parts and fills in the right edge of each.
    ASSERT_EQ(SendMessageW(f.StatusBar(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(parts)), 2);
    RECT client{};
    GetClientRect(f.StatusBar(), &client);
    // The first part takes all the width except the fixed strip on the right for the question
    // mark.
    EXPECT_EQ(parts[0], client.right - StatusHelpWidth);
    wchar_t text[1024] = {};
    SendMessageW(f.StatusBar(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), StatusBarText(f.s));
    EXPECT_TRUE(std::u16string_view(reinterpret_cast<const char16_t*>(text)).ends_with(u"Ctrl+Shift+S: Send map area to TC"));
    SendMessageW(f.StatusBar(), SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"?");

    RECT help{};
    SendMessageW(f.StatusBar(), SB_GETRECT, 1, reinterpret_cast<LPARAM>(&help));
    // SB_GETRECT answers in the status bar's client coordinates, the same ones that mouse messages
    // use, so the middle can be sent unchanged.
    const LPARAM inside = MAKELPARAM((help.left + help.right) / 2, (help.top + help.bottom) / 2);
    SendMessageW(f.StatusBar(), WM_LBUTTONUP, 0, inside);
    EXPECT_TRUE(f.s.HelpVisible);
    SendMessageW(f.StatusBar(), WM_LBUTTONUP, 0, MAKELPARAM(5, (help.top + help.bottom) / 2));  // on the key summary
    EXPECT_TRUE(f.s.HelpVisible);
    // A second click on the question mark closes the help again.
    SendMessageW(f.StatusBar(), WM_LBUTTONUP, 0, inside);
    EXPECT_FALSE(f.s.HelpVisible);
}

TEST(WinTooltip, SidebarTooltipNamesTheItemUnderTheMouse)
{
    TControlsFixture f;
    // The photo without an item comes first, so items and photos are out of step: item 0 is photo
    // 1 and item 1 is photo 2. A mix-up of the two would show in the checks below.
    f.AddPhoto(u"hidden.jpg", false);
    f.AddPhoto(u"a.jpg", true);
    f.AddPhoto(u"b.jpg", true);
    f.s.Options.ShowUntaggedPhotos = false;
    UpdateSidebar(f.s);
    const HWND tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, f.ListBox(), nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(tooltip, nullptr);
    f.s.SidebarTooltip = reinterpret_cast<THandle>(tooltip);
    const int itemHeight = static_cast<int>(SendMessageW(f.ListBox(), LB_GETITEMHEIGHT, 0, 0));

    // One and a half item heights down is the middle of the second item: with a height of 16 that
    // is y = 24, between 16 and 31.
    SendMessageW(f.ListBox(), WM_MOUSEMOVE, 0, MAKELPARAM(10, itemHeight + itemHeight / 2));  // second item
    EXPECT_EQ(f.s.SidebarHoveredItem, 2);
    EXPECT_EQ(f.s.SidebarTooltipText, u"b.jpg");
    SendMessageW(f.ListBox(), WM_MOUSEMOVE, 0, MAKELPARAM(10, itemHeight / 2));
    EXPECT_EQ(f.s.SidebarHoveredItem, 1);
    EXPECT_EQ(f.s.SidebarTooltipText, u"a.jpg");
    // The list has two items, so five heights down there is none, and the hovered item goes back
    // to -1.
    SendMessageW(f.ListBox(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 5 * itemHeight));  // below the items
    EXPECT_EQ(f.s.SidebarHoveredItem, -1);
    DestroyWindow(tooltip);
}

TEST(WinTooltip, MarkerTooltipFollowsTheMouse)
{
    TControlsFixture f;
    // With the sidebar hidden the map starts at x = 20, which the calculation of the centre below
    // relies on.
    f.s.SidebarVisible = false;
    f.s.DisplayMode = 2;
    f.s.Options.ShowFileNames = false;
    f.s.Zoom = 13;
    // AddPhoto places its photos at 0, 0, so the map is centred there.
    f.s.CenterX = LonToX(0, 13);
    f.s.CenterY = LatToY(0, 13);
    f.AddPhoto(u"first.jpg", true);  // at the map centre
    // Moved 100 pixels to the right at this zoom, far enough for two separate dots.
    f.AddPhoto(u"second.jpg", true).Longitude = XToLon(f.s.CenterX + 100, 13);
    TRect map;
    GetMapClientRect(f.s, map);
    // The lower edge comes from GetMapClientRect and not from the window's height, as the window
    // also has a status bar.
    const TPoint centre{(20 + map.Right) / 2, map.Bottom / 2};

    UpdatePhotoTooltip(f.s, centre);
    EXPECT_EQ(f.s.HoveredPhoto, 0);
    EXPECT_EQ(f.s.TooltipText, u"first.jpg");
    UpdatePhotoTooltip(f.s, TPoint{centre.X + 100, centre.Y});
    EXPECT_EQ(f.s.HoveredPhoto, 1);
    EXPECT_EQ(f.s.TooltipText, u"second.jpg");
    // Half way between the dots, 50 pixels from each, the mouse is over neither.
    UpdatePhotoTooltip(f.s, TPoint{centre.X + 50, centre.Y});
    EXPECT_EQ(f.s.HoveredPhoto, -1);

    f.s.Options.ShowFileNames = true;  // names are on the map already
    // The same point named the first photo before; only the option has changed.
    UpdatePhotoTooltip(f.s, centre);
    EXPECT_EQ(f.s.HoveredPhoto, -1);
}

}  // namespace
