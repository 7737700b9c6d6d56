// Creating, reloading and closing viewers inside a Lister-like window.
#include "map/uProjection.h"
#include "model/uSeams.h"
#include "SeamsGuard.h"
#include "TestSupport.h"
#include "thumbnails/uThumbnails.h"
#include "uStrings.h"
#include "viewer/uViewerMap.h"
#include "ViewerFixture.h"

namespace {

// Drives real viewer windows through creation, reload and destruction, then checks the state
// behind them, their child windows and what is left over afterwards. A case usually opens its
// viewer through the fixture, which leaves the window in viewer and its state in s, then acts
// through messages or the viewer's functions and reads s back. Cases that need another parent
// window make their own TListerWindow and call CreateMapViewer directly. The leak cases take their
// counts before the first viewer opens and compare them once the last is gone.
const std::vector<TPhotoEntry> Munich = {
    {u"a.jpg", 48.137, 11.575}, {u"b.jpg", 48.140, 11.580}, {u"c.jpg", 48.150, 11.560}};
// Two entries against Munich's three, so the count alone tells which list a viewer holds after a
// reload.
const std::vector<TPhotoEntry> Vienna = {{u"v1.jpg", 48.208, 16.372}, {u"v2.jpg", 48.210, 16.380}};

// Gives the child's outer rectangle in the parent's client coordinates, so that it can be compared
// with the layout numbers in the viewer state.
RECT WindowRectIn(HWND child, HWND parent)
{
    RECT r{};
    GetWindowRect(child, &r);
    // A null source window stands for screen coordinates, which is what GetWindowRect delivers.
    // The rectangle is passed as its two corner points, hence the 2.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The LPARAM carries the address of the caller's int counter. Returning FALSE would end the
// enumeration at the first window.
BOOL CALLBACK CountWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// Reads at most 15 characters and the terminator; longer text is cut. A window without text gives
// an empty string because the buffer starts zeroed.
std::wstring TextOf(HWND wnd)
{
    wchar_t text[16] = {};
    GetWindowTextW(wnd, text, 16);
    return text;
}

TEST_F(ViewerTest, CreateFillsTheListerWindowAndSetsUpItsChildren)
{
    Open(Munich);
    EXPECT_EQ(GetParent(viewer), lister_.Handle());
    RECT client{}, listerClient{};
    GetClientRect(viewer, &client);
    GetClientRect(lister_.Handle(), &listerClient);
    // Client rectangles start at 0,0, so right and bottom are the width and height.
    EXPECT_EQ(client.right, listerClient.right);
    EXPECT_EQ(client.bottom, listerClient.bottom);
    EXPECT_EQ(reinterpret_cast<HWND>(s->Wnd), viewer);
    EXPECT_EQ(GetDlgItem(viewer, IDC_SIDEBAR), reinterpret_cast<HWND>(s->Sidebar));
    EXPECT_EQ(GetDlgItem(viewer, IDC_TOGGLE_SIDEBAR), reinterpret_cast<HWND>(s->SidebarToggle));
    EXPECT_EQ(GetDlgItem(viewer, IDC_STATUSBAR), reinterpret_cast<HWND>(s->StatusBar));
    EXPECT_NE(s->Tooltip, 0u);
    EXPECT_NE(s->SidebarTooltip, 0u);
    EXPECT_TRUE(s->ViewportSyncReady);
    // Fitted: every photo's anchor lies in the map area.
    const TRect mapR = MapAreaRect(*s);
    for (int i = 0; i < s->Photos->Count(); ++i) {
        const POINT p = AnchorOf(*s, i);
        EXPECT_TRUE(PointInRect(mapR, {p.x, p.y})) << i;
    }
    // Sidebar, toggle strip and map area from left to right, above the status bar.
    const RECT sidebar = WindowRectIn(reinterpret_cast<HWND>(s->Sidebar), viewer);
    const RECT toggle = WindowRectIn(reinterpret_cast<HWND>(s->SidebarToggle), viewer);
    EXPECT_EQ(sidebar.left, 0);
    EXPECT_EQ(sidebar.right, s->Options.SidebarWidth);
    EXPECT_EQ(toggle.left, s->Options.SidebarWidth);
    EXPECT_EQ(toggle.right - toggle.left, SidebarToggleWidth);
    EXPECT_EQ(toggle.bottom, client.bottom - StatusBarHeight(*s));
    EXPECT_EQ(TextOf(reinterpret_cast<HWND>(s->SidebarToggle)), L"<");
}

TEST_F(ViewerTest, FolderWithoutSidebarSettingStartsWithTheToggleStripAtTheLeft)
{
    TGeoOptions options = QuietOptions();
    options.NoSidebarForFolder = true;
    Open(MakePhotos(Munich), options, true);
    EXPECT_FALSE(s->SidebarVisible);
    EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(s->Sidebar)));
    // A hidden sidebar takes no width: the strip moves from SidebarWidth to 0 and its arrow turns
    // from "<" to ">".
    EXPECT_EQ(WindowRectIn(reinterpret_cast<HWND>(s->SidebarToggle), viewer).left, 0);
    EXPECT_EQ(TextOf(reinterpret_cast<HWND>(s->SidebarToggle)), L">");
    EXPECT_EQ(MapAreaRect(*s).Left, 20);
}

TEST_F(ViewerTest, ReloadKeepsStyleModeAndHelpRefitsAndClearsTheSelection)
{
    TGeoOptions options = QuietOptions();
    Open(MakePhotos(Munich), options);
    s->MapStyle = 2;
    s->DisplayMode = 1;
    s->HelpVisible = true;
    // Index 1 is valid in the old list and in the new one of two photos, so the -1 expected below
    // must come from a reset and not from a range check.
    s->Selected = 1;
    s->ExpandedClusterPhoto = 1;
    s->HomeCtrlOnExisting = true;
    auto vienna = MakePhotos(Vienna);
    ASSERT_TRUE(ReloadMapViewer(viewer, vienna, true, {}));
    EXPECT_EQ(vienna, nullptr);  // taken over
    // The reload works on the same state object, so s may still be used after it.
    EXPECT_EQ(StateOf(viewer), s);
    EXPECT_EQ(s->Photos->Count(), 2);
    EXPECT_EQ(s->MapStyle, 2);
    EXPECT_EQ(s->DisplayMode, 1);
    EXPECT_TRUE(s->HelpVisible);
    EXPECT_EQ(s->Selected, -1);
    EXPECT_EQ(s->ExpandedClusterPhoto, -1);
    EXPECT_EQ(s->HoveredPhoto, -1);
    EXPECT_FALSE(s->HomeCtrlOnExisting);
    // The new photos lie almost five degrees east of the old ones, which span only 0.02 degrees.
    // They can be inside the map area only if the view was fitted again.
    const TRect mapR = MapAreaRect(*s);
    for (int i = 0; i < 2; ++i) {
        const POINT p = AnchorOf(*s, i);
        EXPECT_TRUE(PointInRect(mapR, {p.x, p.y})) << i;
    }
}

TEST_F(ViewerTest, AfterAReloadTheSidebarTooltipNamesThePhotoOfTheNewList)
{
    Open(Munich);
    HWND sidebar = reinterpret_cast<HWND>(s->Sidebar);
    RECT item{};
    // Row 1 is the second photo. The rectangle is in the list box's client coordinates, just what
    // WM_MOUSEMOVE expects in its LPARAM.
    ASSERT_NE(SendMessageW(sidebar, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item)), LB_ERR);
    const LPARAM overItem1 = MAKELPARAM(item.left + 5, (item.top + item.bottom) / 2);
    SendMessageW(sidebar, WM_MOUSEMOVE, 0, overItem1);
    ASSERT_EQ(Show(s->SidebarTooltipText), "b.jpg");
    auto vienna = MakePhotos(Vienna);
    ASSERT_TRUE(ReloadMapViewer(viewer, vienna, true, {}));
    SendMessageW(sidebar, WM_MOUSEMOVE, 0, overItem1);  // the same row, now another photo
    EXPECT_EQ(Show(s->SidebarTooltipText), "v2.jpg");
}

// The Lister window is a valid window but has no viewer state. The failed call must not take the
// list over, so the caller still owns both photos.
TEST_F(ViewerTest, ReloadOfAWindowThatIsNoViewerLeavesTheListToTheCaller)
{
    auto photos = MakePhotos(Vienna);
    EXPECT_FALSE(ReloadMapViewer(lister_.Handle(), photos, true, {}));
    ASSERT_NE(photos, nullptr);
    EXPECT_EQ(photos->Count(), 2);
}

TEST_F(ViewerTest, SecondViewerSharesTheWindowClass)
{
    Open(Munich);
    TListerWindow secondLister(600, 400);
    HWND second = CreateMapViewer(secondLister.Handle(), MakePhotos(Vienna), QuietOptions(), true, false, {});
    ASSERT_NE(second, nullptr);
    // Equal atoms mean one registered class serves both windows, so closing the second viewer must
    // not disturb the first.
    EXPECT_EQ(GetClassLongPtrW(second, GCW_ATOM), GetClassLongPtrW(viewer, GCW_ATOM));
    EXPECT_NE(StateOf(second), s);
    CloseMapViewer(second);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(StateOf(viewer), s);  // the first one lives on
}

TEST_F(ViewerTest, ClosingWhileThumbnailsAreMadeLeaksNothing)
{
    TTempDir dir;
    std::vector<TPhotoEntry> entries;
    static std::vector<std::u16string> names;
    names.clear();
    for (int i = 0; i < 40; ++i) names.push_back(u"p" + Utf8ToUtf16(std::to_string(i)) + u".jpg");
    // A second loop, because names must be complete before c_str() is taken: a growing vector
    // moves its strings, and pointers into them would go stale.
    for (int i = 0; i < 40; ++i) entries.push_back({names[i].c_str(), 48.0 + i * 0.01, 11.0 + i * 0.01});
    WritePhotoFiles(dir.Path(), entries);
    // Compared with these counts rather than with zero, so that whatever already exists in the
    // process does not matter.
    const long bitmapsBefore = plat::LiveBitmapCount();
    const std::size_t thumbnailBytesBefore = ThumbnailMemoryInUse();
    TGeoOptions options = QuietOptions();
    options.ShowThumbnails = 1;
    options.ThumbnailWorkers = 4;
    for (int round = 0; round < 3; ++round) {
        Open(MakePhotos(entries, dir.Path()), options);
        EXPECT_GT(s->ThumbnailJob->WorkerCount(), 0u);
        // Waits of 0, 20 and 40 let the close meet the four workers at different stages of the 40
        // photos.
        PumpMessagesFor(round * 20);
        Close();
    }
    PumpMessagesFor(50);  // thumbnail messages for the gone window are dropped
    EXPECT_EQ(plat::LiveBitmapCount(), bitmapsBefore);
    // The last worker over a closed viewer's photos frees them.
    EXPECT_TRUE(WaitUntil([&] { return ThumbnailMemoryInUse() == thumbnailBytesBefore; }, 30000));
}

TEST_F(ViewerTest, ClosingLeavesNoWindowOfTheViewerBehind)
{
    // The tooltips belong to the top-level window; they used to outlive the
    // viewer, two window objects lost per viewing.
    const auto threadWindows = [] {
        int count = 0;
        // Lists the thread's top-level windows, not children. The fixture's Lister window is in
        // both counts and cancels out.
        EnumThreadWindows(GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&count));
        return count;
    };
    const int before = threadWindows();
    for (int round = 0; round < 3; ++round) {
        Open(Munich);
        Close();
    }
    EXPECT_EQ(threadWindows(), before);
}

TEST_F(ViewerTest, DestroyingTheListerWithoutClosingFreesTheViewer)
{
    TTempDir dir;
    WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}});
    const long bitmapsBefore = plat::LiveBitmapCount();
    const std::size_t thumbnailBytesBefore = ThumbnailMemoryInUse();
    TGeoOptions options = QuietOptions();
    options.ShowThumbnails = 1;
    // Held by pointer so that the parent can be destroyed in the middle of the test.
    auto lister = std::make_unique<TListerWindow>(600, 400);
    HWND other = CreateMapViewer(lister->Handle(), MakePhotos({{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}},
                                                              dir.Path()),
                                 options, true, false, {});
    ASSERT_NE(other, nullptr);
    // Refers into the viewer's own list, so it must not be used once the Lister window is gone.
    const TPinshotList& photos = *StateOf(other)->Photos;
    // With both thumbnails made there is something to free; otherwise the counts below could match
    // without proving anything.
    ASSERT_TRUE(WaitUntil([&] {
        return photos.GetPhoto(0).Thumbnail.load() != nullptr && photos.GetPhoto(1).Thumbnail.load() != nullptr;
    }));
    lister.reset();  // the host destroys its window without ListCloseWindow
    // Windows destroys child windows along with their parent, so the viewer goes without a call to
    // CloseMapViewer.
    EXPECT_FALSE(IsWindow(other));
    PumpMessagesFor(50);
    EXPECT_EQ(plat::LiveBitmapCount(), bitmapsBefore);
    EXPECT_TRUE(WaitUntil([&] { return ThumbnailMemoryInUse() == thumbnailBytesBefore; }, 30000));  // a last worker may still hold the list
}

TEST_F(ViewerTest, WindowsWithoutStateAreLeftAlone)
{
    FitMapViewer(lister_.Handle());
    SetTCDarkMode(lister_.Handle(), true);
    EXPECT_EQ(StateOf(lister_.Handle()), nullptr);
    EXPECT_TRUE(IsWindow(lister_.Handle()));
}

TEST_F(ViewerTest, DarkModeFollowsTheFileManagerOnlyWhenTheThemeSaysSo)
{
    TGeoOptions options = QuietOptions();
    // Theme 3 follows the file manager's dark mode. Under theme 1, used further down, the same
    // call leaves even the TCDarkMode flag unset.
    options.ColorTheme = 3;
    Open(MakePhotos(Munich), options);
    HWND toggle = reinterpret_cast<HWND>(s->SidebarToggle);
    SetTCDarkMode(viewer, true);
    EXPECT_TRUE(s->TCDarkMode);
    EXPECT_NE(s->DarkListBrush, 0u);
    // The two window properties exist only while the controls are dark, so they show from outside
    // whether the switch reached the children.
    EXPECT_NE(GetPropW(toggle, L"GeoTgOrig"), nullptr);
    EXPECT_EQ(GetPropW(reinterpret_cast<HWND>(s->StatusBar), L"GeoStDark"), reinterpret_cast<HANDLE>(1));
    SetTCDarkMode(viewer, true);  // same flag again: nothing changes
    EXPECT_NE(GetPropW(toggle, L"GeoTgOrig"), nullptr);
    SetTCDarkMode(viewer, false);
    EXPECT_FALSE(s->TCDarkMode);
    EXPECT_EQ(s->DarkListBrush, 0u);
    EXPECT_EQ(GetPropW(toggle, L"GeoTgOrig"), nullptr);
    EXPECT_EQ(GetPropW(reinterpret_cast<HWND>(s->StatusBar), L"GeoStDark"), nullptr);

    Close();
    options.ColorTheme = 1;
    Open(MakePhotos(Munich), options);
    SetTCDarkMode(viewer, true);
    EXPECT_FALSE(s->TCDarkMode);
    EXPECT_EQ(s->DarkListBrush, 0u);
}

TEST_F(ViewerTest, TheLanguageIsDecidedOncePerViewer)
{
    TSeamsGuard guard(Seams());
    // Replaced before Open, since the language is read when the viewer is created.
    Seams().IsGermanUserLanguage = [] { return true; };
    Open(Munich);
    Seams().IsGermanUserLanguage = [] { return false; };  // a viewer keeps its language
    EXPECT_TRUE(s->GermanUI);
    Close();
    Open(Munich);
    // The second viewer asks again, so the answer is kept per viewer and not for the whole
    // process.
    EXPECT_FALSE(s->GermanUI);
}

}  // namespace
