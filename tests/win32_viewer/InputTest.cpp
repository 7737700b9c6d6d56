// Keys, mouse and sidebar notifications sent to a live viewer window.
#include "ViewerFixture.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cmath>
#include <utility>

#include "map/uAttribution.h"
#include "map/uProjection.h"
#include "model/uSeams.h"
#include "SeamsGuard.h"
#include "TestSupport.h"
#include "uHomeMarker.h"
#include "uMapPaint.h"
#include "uShellSeams.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerTiles.h"

namespace {

// Sends window messages to a live viewer and compares its state before and after: centre, zoom,
// selection, sidebar and home position. The centre is held in world pixels of the current zoom, so
// expected values follow from plain pixel arithmetic. Keys that the map does not use must arrive
// at the Lister window, which records them. Calls that would reach the browser, the clipboard or
// the saved settings go through replaceable hooks, and recorders take their place for the length
// of a test.
const std::vector<TPhotoEntry> Spread = {
    {u"a.jpg", 48.10, 11.50}, {u"b.jpg", 48.20, 11.70}, {u"c.jpg", 48.00, 11.30}, {u"d.jpg", 47.95, 11.90}};

// A point of the map area far from every marker.
POINT EmptyMapPoint(const TViewerState& s)
{
    // Five pixels in from the lower left corner of the map area; the photos in Spread lie well
    // away from it after the first fit.
    const TRect mapR = MapAreaRect(s);
    return {mapR.Left + 5, mapR.Bottom - 5};
}

TEST_F(ViewerTest, DraggingByOnePixelMovesTheCentreByOneWorldPixel)
{
    Open(Spread);
    const double x = s->CenterX, y = s->CenterY;
    const POINT p = EmptyMapPoint(*s);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(p.x, p.y));
    EXPECT_TRUE(s->Dragging);
    Send(WM_MOUSEMOVE, MK_LBUTTON, PointParam(p.x + 1, p.y));
    // The map follows the pointer, so moving one pixel right takes the centre one pixel left.
    EXPECT_EQ(s->CenterX, x - 1);
    EXPECT_EQ(s->CenterY, y);
    // The shift is measured from the point where the button went down, not from the previous move:
    // 30 right and 20 up give x - 30 and y + 20. Returning to the start therefore restores the
    // exact centre.
    Send(WM_MOUSEMOVE, MK_LBUTTON, PointParam(p.x + 30, p.y - 20));
    EXPECT_EQ(s->CenterX, x - 30);
    EXPECT_EQ(s->CenterY, y + 20);
    Send(WM_MOUSEMOVE, MK_LBUTTON, PointParam(p.x, p.y));  // back at the start
    EXPECT_EQ(s->CenterX, x);
    EXPECT_EQ(s->CenterY, y);
    Send(WM_LBUTTONUP, 0, PointParam(p.x, p.y));
    EXPECT_FALSE(s->Dragging);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ViewerTest, LosingTheMouseCaptureEndsTheDrag)
{
    Open(Spread);
    const POINT p = EmptyMapPoint(*s);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(p.x, p.y));
    ASSERT_TRUE(s->Dragging);
    // Windows tells the window about the lost capture during this call, so the drag is over when
    // it returns.
    ReleaseCapture();  // as when another window takes the mouse
    EXPECT_FALSE(s->Dragging);
    const double x = s->CenterX, y = s->CenterY;
    Send(WM_MOUSEMOVE, 0, PointParam(p.x + 40, p.y + 40));
    EXPECT_EQ(s->CenterX, x);
    EXPECT_EQ(s->CenterY, y);
}

TEST_F(ViewerTest, WheelZoomsAboutTheCursorWithinThreeToNineteen)
{
    Open(Spread);
    // Map area (200, 0, 1000, 700) with its centre at (600, 350): a 180-pixel
    // sidebar and no status bar.
    s->SidebarVisible = true;
    s->Options.SidebarWidth = 180;
    const THandle statusBar = s->StatusBar;
    // Without a status bar the map area reaches down to 700. The handle is put back at the end so
    // that the viewer has its own state again.
    s->StatusBar = 0;
    // The cursor at (650, 320) points at world pixel (131122, 102370).
    struct TCase {
        int Zoom;
        short Delta;
        int ExpectedZoom;
        double ExpectedX;
        double ExpectedY;
    } cases[] = {{10, 120, 11, 262244, 204740}, {10, 1, 11, 262244, 204740},   {10, -120, 9, 65561, 51185},
                 {10, -960, 9, 65561, 51185},   {19, 120, 19, 131072, 102400}, {3, -120, 3, 131072, 102400}};
    for (const TCase& c : cases) {
        s->Zoom = c.Zoom;
        s->CenterX = 131072;
        s->CenterY = 102400;
        POINT p{650, 320};
        // Wheel messages carry screen coordinates, unlike the button and move messages in the
        // other tests.
        ClientToScreen(viewer, &p);
        // The cast keeps the bits of a negative delta in the upper word, where the viewer reads it
        // as a signed number.
        Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.Delta)), PointParam(p.x, p.y));
        EXPECT_EQ(s->Zoom, c.ExpectedZoom) << c.Zoom << " " << c.Delta;
        EXPECT_EQ(s->CenterX, c.ExpectedX) << c.Zoom << " " << c.Delta;
        EXPECT_EQ(s->CenterY, c.ExpectedY) << c.Zoom << " " << c.Delta;
    }
    s->StatusBar = statusBar;
}

TEST_F(ViewerTest, ArrowKeysPanByFiftyPixelsAndFFitsAgain)
{
    Open(Spread);
    const double x = s->CenterX, y = s->CenterY;
    const int zoom = s->Zoom;
    Key(VK_LEFT);
    EXPECT_EQ(s->CenterX, x - 50);
    Key(VK_UP);
    // World y grows downwards, so the up key lowers it.
    EXPECT_EQ(s->CenterY, y - 50);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    EXPECT_EQ(s->CenterX, x + 50);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(s->CenterY, y + 50);
    // The centre is also 50 pixels off in both directions by now, so F has to restore position and
    // zoom together.
    s->Zoom = 5;
    Key('F');
    EXPECT_EQ(s->Zoom, zoom);
    EXPECT_EQ(s->CenterX, x);
    EXPECT_EQ(s->CenterY, y);
}

TEST_F(ViewerTest, PlusAndMinusZoomAboutTheCentre)
{
    Open(Spread);
    const double x = s->CenterX, y = s->CenterY;
    const int zoom = s->Zoom;
    for (WPARAM key : {VK_ADD, VK_OEM_PLUS}) {
        Key(key);
        EXPECT_EQ(s->Zoom, zoom + 1);
        // The world doubles in size with each zoom level, so the same place has twice the pixel
        // coordinates.
        EXPECT_NEAR(s->CenterX, 2 * x, 1e-6);
        EXPECT_NEAR(s->CenterY, 2 * y, 1e-6);
        Key(key == VK_ADD ? VK_SUBTRACT : VK_OEM_MINUS);
        EXPECT_EQ(s->Zoom, zoom);
        EXPECT_NEAR(s->CenterX, x, 1e-6);
        EXPECT_NEAR(s->CenterY, y, 1e-6);
    }
    EXPECT_TRUE(lister_.Keys.empty());
}

TEST_F(ViewerTest, MCyclesTheMapStyleAndEmptiesTheTiles)
{
    for (int count : {3, 1}) {
        TGeoOptions options = QuietOptions();
        options.MapTypeCount = count;
        Open(MakePhotos(Spread), options);
        // Three styles give 1, 2, 0; a single style stays at 0.
        const int expected[] = {count > 1 ? 1 : 0, count > 2 ? 2 : 0, 0};
        for (int step = 0; step < 3; ++step) {
            // Tiles are added before every key press so that the empty check means something, also
            // with one style, where the number does not change.
            AddTile(s->Tiles, TileViewOf(*s), s->Options, 5, 1, 1);
            AddTile(s->Tiles, TileViewOf(*s), s->Options, 5, 2, 1);
            Key('M');
            EXPECT_EQ(s->MapStyle, expected[step]) << count << " styles, step " << step;
            EXPECT_TRUE(s->Tiles.empty());
        }
        Close();
    }
}

TEST_F(ViewerTest, HITAndQuestionMarkToggleAndCycle)
{
    Open(Spread);
    const bool tiles = s->Options.UseTiles;
    Key('H');
    EXPECT_EQ(s->Options.UseTiles, !tiles);
    Key('H');
    EXPECT_EQ(s->Options.UseTiles, tiles);

    ASSERT_EQ(s->Options.ShowThumbnails, 0);
    // Starting from 0 the setting runs 1, 2, 0 and then 1 again, so turning thumbnails off is not
    // the end of the cycle.
    const int thumbs[] = {1, 2, 0, 1};
    for (int expected : thumbs) {
        Key('I');
        EXPECT_EQ(s->Options.ShowThumbnails, expected);
        if (expected == 0) {
            // With thumbnails off no worker thread may stay behind.
            EXPECT_EQ(s->ThumbnailJob->WorkerCount(), 0u);
        }
    }
    const int modes[] = {1, 2, 0};
    for (int expected : modes) {
        Key('T');
        EXPECT_EQ(s->DisplayMode, expected);
    }
    // Sent as a character because the key that produces a question mark depends on the keyboard
    // layout.
    Send(WM_CHAR, '?', 1);
    EXPECT_TRUE(s->HelpVisible);
    Send(WM_CHAR, '?', 1);
    EXPECT_FALSE(s->HelpVisible);
}

TEST_F(ViewerTest, CtrlDTogglesTheSidebarAndGivesTheViewerTheFocus)
{
    Open(Spread);
    ASSERT_TRUE(s->SidebarVisible);
    HoldKeys(true, false);
    Key('D');
    EXPECT_FALSE(s->SidebarVisible);
    // The narrow toggle strip stays when the sidebar is hidden, so the map starts at its width and
    // not at 0.
    EXPECT_EQ(MapAreaRect(*s).Left, SidebarToggleWidth);
    EXPECT_EQ(GetFocus(), viewer);
    Key('D');
    EXPECT_TRUE(s->SidebarVisible);
    EXPECT_EQ(MapAreaRect(*s).Left, s->Options.SidebarWidth + SidebarToggleWidth);
    HoldKeys(false, false);
    // The notification the toggle button sends when clicked; it must have the same effect as
    // Ctrl+D.
    Send(WM_COMMAND, MAKEWPARAM(IDC_TOGGLE_SIDEBAR, BN_CLICKED), static_cast<LPARAM>(s->SidebarToggle));
    EXPECT_FALSE(s->SidebarVisible);
}

TEST_F(ViewerTest, EscapeClosesTheHelpFirstThenGoesToLister)
{
    Open(Spread);
    s->HelpVisible = true;
    Key(VK_ESCAPE);
    EXPECT_FALSE(s->HelpVisible);
    // Keys are passed on through the message queue, so the loop has to run before the record can
    // be trusted to be complete.
    PumpMessagesFor(20);
    EXPECT_TRUE(lister_.Keys.empty());
    Key(VK_ESCAPE);
    Key('5');
    PumpMessagesFor(20);
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, VK_ESCAPE}, {WM_KEYUP, VK_ESCAPE}, {WM_KEYDOWN, '5'}, {WM_KEYUP, '5'}};
    EXPECT_EQ(lister_.Keys, expected);
}

TEST_F(ViewerTest, KeysTheMapDoesNotUseGoToListerAndEveryKeyIsAnsweredAsHandled)
{
    Open(Spread);
    const double x = s->CenterX;
    EXPECT_NE(Send(WM_KEYDOWN, 'N', 1), 0);
    HoldKeys(true, false);
    // Ctrl+Left belongs to the map: it neither moves the centre nor shows up in the Lister's
    // record below.
    EXPECT_NE(Send(WM_KEYDOWN, VK_LEFT, 1), 0);  // a map key: the date range, not a pan
    EXPECT_NE(Send(WM_KEYDOWN, 'W', 1), 0);      // not W
    HoldKeys(false, false);
    EXPECT_NE(Send(WM_KEYDOWN, VK_F2, 1), 0);
    EXPECT_EQ(s->CenterX, x);
    PumpMessagesFor(20);
    // Only key-down messages were sent, yet a key-up follows each one: the viewer hands on a
    // complete key press.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, 'N'}, {WM_KEYUP, 'N'}, {WM_KEYDOWN, 'W'}, {WM_KEYUP, 'W'}, {WM_KEYDOWN, VK_F2}, {WM_KEYUP, VK_F2}};
    EXPECT_EQ(lister_.Keys, expected);
}

TEST_F(ViewerTest, AClickWhileTheHelpShowsOnlyClosesIt)
{
    Open(Spread);
    s->HelpVisible = true;
    // The point lies on a marker, so the click would select photo 1 if it were not used up by
    // closing the help.
    const POINT p = AnchorOf(*s, 1);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(p.x, p.y));
    EXPECT_FALSE(s->HelpVisible);
    EXPECT_EQ(s->Selected, -1);
    EXPECT_FALSE(s->Dragging);
}

TEST_F(ViewerTest, AClickOnAMarkerSelectsItAlsoInTheSidebar)
{
    Open(Spread);
    const POINT p = AnchorOf(*s, 2);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(p.x, p.y));
    Send(WM_LBUTTONUP, 0, PointParam(p.x, p.y));
    EXPECT_EQ(s->Selected, 2);
    EXPECT_EQ(s->ExpandedClusterPhoto, 2);
    EXPECT_FALSE(s->Dragging);
    HWND sidebar = reinterpret_cast<HWND>(s->Sidebar);
    // Sidebar rows are in the order of the photos here, so one index serves both. The flag and the
    // list selection must agree for every photo, not just the clicked one.
    for (int i = 0; i < s->Photos->Count(); ++i) {
        EXPECT_EQ(s->Photos->GetPhoto(i).Selected, i == 2) << i;
        EXPECT_EQ(SendMessageW(sidebar, LB_GETSEL, i, 0) > 0, i == 2) << i;
    }
    // A click on empty map deselects nothing but starts a pan.
    const POINT empty = EmptyMapPoint(*s);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(empty.x, empty.y));
    EXPECT_TRUE(s->Dragging);
    // The selection survives a click on empty map, but an expanded cluster is folded up again.
    EXPECT_EQ(s->ExpandedClusterPhoto, -1);
    Send(WM_LBUTTONUP, 0, PointParam(empty.x, empty.y));
}

// The pages handed to the browser seam while it lives.
struct TBrowserRecorder {
    // Static because the hook is a plain function pointer and has no object to reach; the
    // constructor empties it for the next test.
    static inline std::vector<std::wstring> Opened;
    static HINSTANCE WINAPI Record(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t*, const wchar_t*, INT)
    {
        Opened.push_back(std::wstring(verb) + L" " + file);
        // ShellExecute reports success with a value above 32, so the caller takes the page as
        // opened.
        return reinterpret_cast<HINSTANCE>(42);
    }
    TBrowserRecorder()
    {
        Opened.clear();
        ShellSeams().OpenInBrowser = &Record;
    }
    // Members are built before the constructor body runs, so the guard exists before Record is
    // installed.
    TSeamsGuard<TShellSeams> guard{ShellSeams()};
};

TEST_F(ViewerTest, AClickOnTheAttributionOpensItsWebPageOnly)
{
    const TBrowserRecorder browser;
    Open(Spread);
    const TRect r = ViewerAttributionRect(*s);
    ASSERT_GT(r.Right, r.Left);
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    const double centerX = s->CenterX;
    Send(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(x, y));
    // Moving 40 pixels with the button down would pan if the press had started a drag; the
    // unchanged centre shows that it did not.
    Send(WM_MOUSEMOVE, MK_LBUTTON, PointParam(x - 40, y));
    Send(WM_LBUTTONUP, 0, PointParam(x - 40, y));
    ASSERT_EQ(browser.Opened.size(), 1u);
    EXPECT_EQ(browser.Opened[0], L"open https://www.openstreetmap.org/copyright");
    EXPECT_EQ(s->CenterX, centerX);  // no pan started

    // Two pixels left of the rectangle is already outside, so no page opens.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(r.Left - 2, y));  // just beside it
    Send(WM_LBUTTONUP, 0, PointParam(r.Left - 2, y));
    // A configured address that is no web page must not be handed to the shell, even when the
    // click hits the text.
    s->Options.AttributionUrl[StyleStandard] = u"C:\\Windows\\notepad.exe";  // not a web page
    Send(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(x, y));
    Send(WM_LBUTTONUP, 0, PointParam(x, y));
    EXPECT_EQ(browser.Opened.size(), 1u);
}

// The texts handed to the clipboard seam while it lives.
struct TClipboardRecorder {
    static inline std::vector<std::u16string> Copied;
    static bool Record(HWND, std::u16string_view text)
    {
        // Copied into a string, since a view does not own its characters and they may be gone
        // after the call.
        Copied.emplace_back(text);
        return true;
    }
    TClipboardRecorder()
    {
        Copied.clear();
        ShellSeams().CopyTextToClipboard = &Record;
    }
    TSeamsGuard<TShellSeams> guard{ShellSeams()};
};

TEST_F(ViewerTest, CtrlCAndWHandTheSelectedPhotosPositionOut)
{
    const TBrowserRecorder browser;
    const TClipboardRecorder clipboard;
    Open({{u"a.jpg", 48.1374301, 11.5754901}, {u"b.jpg", -33.8688, 151.2093}});
    HoldKeys(true, false);
    Key('C');  // nothing selected: nothing copied
    s->Selected = 1;
    Key('C');
    Key('W');  // Ctrl+W is not W
    HoldKeys(false, false);
    Key('C');  // without Ctrl it is no command
    CopyMapViewerPosition(viewer);  // the host's copy command
    s->Selected = 0;
    s->Zoom = 15;
    Key('W');
    // Two equal entries, one from Ctrl+C with a selection and one from the host's command.
    // Positions are written with six decimals, so -33.8688 becomes -33.868800.
    EXPECT_EQ(clipboard.Copied, std::vector<std::u16string>(2, u"-33.868800, 151.209300"));
    ASSERT_EQ(browser.Opened.size(), 1u);
    // Ctrl+W opened nothing; only the plain W did. The address carries the position twice, for the
    // marker and for the map, with the current zoom of 15.
    EXPECT_EQ(browser.Opened[0],
              L"open https://www.openstreetmap.org/?mlat=48.137430&mlon=11.575490#map=15/48.137430/11.575490");
}

TEST_F(ViewerTest, ASidebarMultiSelectionSetsExactlyThoseFlags)
{
    Open(Spread);
    HWND sidebar = reinterpret_cast<HWND>(s->Sidebar);
    ASSERT_EQ(SendMessageW(sidebar, LB_GETCOUNT, 0, 0), 4);
    // Set by hand though row 3 is not selected in the list, so the flag has to be cleared and not
    // merely left alone.
    s->Photos->GetPhoto(3).Selected = true;
    for (int item : {0, 2, 1}) SendMessageW(sidebar, LB_SETSEL, TRUE, item);
    SendMessageW(sidebar, LB_SETCARETINDEX, 1, FALSE);
    // A list box sends no notification when a program changes its selection, so it is sent here.
    // The row with the caret, 1, becomes the viewer's selected photo.
    Send(WM_COMMAND, MAKEWPARAM(IDC_SIDEBAR, LBN_SELCHANGE), reinterpret_cast<LPARAM>(sidebar));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s->Photos->GetPhoto(i).Selected, i != 3) << i;
    EXPECT_EQ(s->Selected, 1);
    EXPECT_EQ(s->ExpandedClusterPhoto, 1);
}

TEST_F(ViewerTest, AKeyTheSidebarPassesOnDoesNotAlsoJumpInTheList)
{
    Open({{u"a.jpg", 48.1, 11.5}, {u"m.jpg", 48.2, 11.6}, {u"t.jpg", 48.3, 11.7}});
    HWND sidebar = reinterpret_cast<HWND>(s->Sidebar);
    SendMessageW(sidebar, LB_SETCARETINDEX, 0, FALSE);
    const int style = s->MapStyle;
    // What TranslateMessage makes of a press of M: the key, then its character.
    SendMessageW(sidebar, WM_KEYDOWN, 'M', 1);
    // The list box would take this character as a search and go to m.jpg, row 1, if the sidebar
    // let it through.
    SendMessageW(sidebar, WM_CHAR, 'm', 1);
    EXPECT_NE(s->MapStyle, style) << "the key reached the map";
    EXPECT_EQ(SendMessageW(sidebar, LB_GETCARETINDEX, 0, 0), 0) << "the list jumped to m.jpg by type-ahead";
    // Characters of keys the sidebar keeps still search the list.
    SendMessageW(sidebar, WM_KEYDOWN, 'X', 1);
    SendMessageW(sidebar, WM_CHAR, 't', 1);
    // The character t finds t.jpg in row 2, so swallowing the character after M has not switched
    // the search off for good.
    EXPECT_EQ(SendMessageW(sidebar, LB_GETCARETINDEX, 0, 0), 2);
}

// Replaces the function that stores the home position, so a test records the saves and changes no
// real settings.
class HomeTest : public ViewerTest {
protected:
    HomeTest()
    {
        ShellSeams().HomeSaver = [](bool hasHome, double latitude, double longitude) {
            Saves.push_back({hasHome, latitude, longitude});
            return true;
        };
    }

    struct TSave {
        bool HasHome;
        double Latitude, Longitude;
    };
    // Static so that the replacement function needs no capture. It outlives a test, which is why
    // the tests clear it first.
    static inline std::vector<TSave> Saves;

private:
    TSeamsGuard<TShellSeams> guard_{ShellSeams()};
};

TEST_F(HomeTest, CtrlClickSetsTheHomeAndCtrlDoubleClickRemovesIt)
{
    Saves.clear();
    Open(Spread);
    POINT p = EmptyMapPoint(*s);
    // Moves away from the corner, so that the home marker and the second click below stay within
    // the map area.
    p.x += 200;
    p.y -= 100;
    HoldKeys(true, false);
    Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, PointParam(p.x, p.y));
    ASSERT_EQ(Saves.size(), 1u);
    const TRect mapR = MapAreaRect(*s);
    // Turns a window point into a world pixel: its distance from the middle of the map area plus
    // the centre. The area starts at y 0, so half of Bottom is its middle.
    const double worldX = p.x + s->CenterX - (mapR.Left + mapR.Right) * 0.5;
    const double worldY = p.y + s->CenterY - mapR.Bottom * 0.5;
    EXPECT_TRUE(Saves[0].HasHome);
    EXPECT_DOUBLE_EQ(Saves[0].Latitude, YToLat(worldY, s->Zoom));
    EXPECT_DOUBLE_EQ(Saves[0].Longitude, XToLon(worldX, s->Zoom));
    EXPECT_TRUE(s->Options.HomeValid);
    EXPECT_FALSE(s->Dragging);

    // On the marker itself the home stays where it is.
    TRect marker;
    int x = 0, y = 0, dpi = 0;
    ASSERT_TRUE(HomeMarkerRect(*s, mapR, marker, x, y, dpi));
    // One pixel inside the marker's rectangle counts as on it: the click is remembered but nothing
    // is saved a second time.
    Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, PointParam(marker.Left + 1, marker.Top + 1));
    EXPECT_TRUE(s->HomeCtrlOnExisting);
    EXPECT_EQ(Saves.size(), 1u);

    Send(WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, PointParam(p.x + 50, p.y));
    ASSERT_EQ(Saves.size(), 2u);
    EXPECT_FALSE(Saves[1].HasHome);
    EXPECT_FALSE(s->Options.HomeValid);
    EXPECT_FALSE(s->HomeCtrlOnExisting);
}

TEST_F(HomeTest, CtrlClickOutsideTheMapAreaOrTheWorldDoesNothing)
{
    Saves.clear();
    Open(Spread);
    HoldKeys(true, false);
    Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, PointParam(5, 50));  // the sidebar strip
    Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, PointParam(s->Options.SidebarWidth + 5, 50));  // toggle strip
    s->Zoom = 3;  // the world is 2048 pixels high: above it is empty space
    // The clicked point then has a world y of about -5000, far above the top edge at 0, and has no
    // latitude to save.
    s->CenterY = -5000;
    Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, PointParam(600, 300));
    EXPECT_TRUE(Saves.empty());
}

TEST_F(HomeTest, CtrlClickWestOfTheDateLineWrapsTheLongitude)
{
    Saves.clear();
    Open(Spread);
    s->Zoom = 3;
    s->CenterX = -300;  // left of the world's west edge
    // Half of 2048, which is the equator.
    s->CenterY = 1024;
    HoldKeys(true, false);
    Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, PointParam(600, 300));
    ASSERT_EQ(Saves.size(), 1u);
    EXPECT_GE(Saves[0].Longitude, -180.0);
    EXPECT_LE(Saves[0].Longitude, 180.0);
    const TRect mapR = MapAreaRect(*s);
    // Adding one world width brings a negative x back into the world. With the middle of the map
    // at 600 the click is at -300, which becomes 1748 and a longitude of about 127 degrees east.
    const double worldX = 600 + s->CenterX - (mapR.Left + mapR.Right) * 0.5 + 2048;
    EXPECT_NEAR(Saves[0].Longitude, XToLon(worldX, 3), 1e-9);
}

TEST_F(ViewerTest, CopyDataIsTakenOnlyAsTheAwaitedReply)
{
    Open(Spread);
    // A second window stands in for the file manager, so that the sender can be told apart from
    // the viewer itself.
    TListerWindow tc(100, 100);
    s->TCWindow = reinterpret_cast<THandle>(tc.Handle());
    // The path has 8 characters, 16 bytes. With the NUL and the four letters after it there are
    // 13, which are the 26 bytes of the case that has to be cut.
    const char16_t path[] = u"D:\\Fotos\0junk";
    struct TCase {
        const char* Name;
        bool Waiting;
        HWND Sender;
        ULONG_PTR Tag;
        const void* Data;
        DWORD Bytes;
        bool Taken;
        std::u16string Reply;
    } cases[] = {
        {"whole reply", true, tc.Handle(), 0x5752, path, 16, true, u"D:\\Fotos"},
        {"cut at NUL", true, tc.Handle(), 0x5752, path, 26, true, u"D:\\Fotos"},
        {"not waiting", false, tc.Handle(), 0x5752, path, 16, false, u"old"},
        {"other sender", true, viewer, 0x5752, path, 16, false, u"old"},
        {"other tag", true, tc.Handle(), 0x5747, path, 16, false, u"old"},
        {"odd length", true, tc.Handle(), 0x5752, path, 15, false, u"old"},
        {"too short", true, tc.Handle(), 0x5752, path, 0, false, u"old"},
        {"null data", true, tc.Handle(), 0x5752, nullptr, 16, false, u"old"},
    };
    for (const TCase& c : cases) {
        // Any write to the reply shows, because a refused message must leave this text standing.
        s->TCReply = u"old";
        s->TCWaiting = c.Waiting;
        // The structure has a non-const pointer, although the viewer only reads the data.
        COPYDATASTRUCT record{c.Tag, c.Bytes, const_cast<void*>(c.Data)};
        const LRESULT result = Send(WM_COPYDATA, reinterpret_cast<WPARAM>(c.Sender), reinterpret_cast<LPARAM>(&record));
        EXPECT_EQ(result == 1, c.Taken) << c.Name;
        EXPECT_EQ(s->TCReply, c.Reply) << c.Name;
    }
    s->TCWaiting = false;
    // The helper window is destroyed when the test body ends, so the viewer must not keep its
    // handle.
    s->TCWindow = 0;
}

TEST_F(ViewerTest, GermanViewersSpeakGermanInTheStatusBar)
{
    {
        // The guard covers only the opening, and the text is read after it has ended: the language
        // is settled when the viewer is made.
        TSeamsGuard guard(Seams());
        Seams().IsGermanUserLanguage = [] { return true; };
        Open(Spread);
    }
    wchar_t text[512] = {};
    SendMessageW(reinterpret_cast<HWND>(s->StatusBar), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // beginning of the text.
    EXPECT_EQ(std::wstring(text).rfind(L"Ctrl+D: Seitenleiste", 0), 0u) << Show(reinterpret_cast<char16_t*>(text));
}

}  // namespace
