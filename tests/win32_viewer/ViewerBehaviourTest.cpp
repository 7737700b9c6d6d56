// Opening photos by double-click, clusters opened by a click, the sidebar of a
// single file and D on a folder that yields nothing any more.
#include "ViewerFixture.h"

#include <string>
#include <vector>

#include "map/uMarkerClustering.h"
#include "SeamsGuard.h"
#include "TestSupport.h"
#include "uMapPaint.h"
#include "uShellSeams.h"
#include "uViewerLoad.h"
#include "viewer/uViewerMap.h"

namespace {

// The order matters: the tests address these photos by index, so 2 is c.jpg and 1 is b.jpg.
const std::vector<TPhotoEntry> Spread = {
    {u"a.jpg", 48.10, 11.50}, {u"b.jpg", 48.20, 11.70}, {u"c.jpg", 48.00, 11.30}, {u"d.jpg", 47.95, 11.90}};

// The files handed to the open seam while it lives; nothing is launched.
struct TOpenRecorder {
    // Static because Record is a plain function pointer and has no object to write to. All
    // recorders therefore share one list.
    static inline std::vector<std::wstring> Opened;
    static HINSTANCE WINAPI Record(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t*, const wchar_t*, INT)
    {
        Opened.push_back(std::wstring(verb) + L" " + file);
        // ShellExecute reports success with a value above 32, so the viewer sees the file as
        // opened.
        return reinterpret_cast<HINSTANCE>(42);
    }
    // The guard member is initialised before this body runs, so it takes hold of the seams before
    // OpenFile is replaced. The list is cleared so that each recorder starts empty.
    TOpenRecorder()
    {
        Opened.clear();
        ShellSeams().OpenFile = &Record;
    }
    TSeamsGuard<TShellSeams> guard{ShellSeams()};
};

// The order in which Windows delivers a double-click: the second press arrives as WM_LBUTTONDBLCLK
// in place of a second WM_LBUTTONDOWN. The first click selects as a single click would.
void DoubleClick(HWND wnd, POINT p)
{
    const LPARAM at = PointParam(p.x, p.y);
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(wnd, WM_LBUTTONUP, 0, at);
    SendMessageW(wnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(wnd, WM_LBUTTONUP, 0, at);
}

// The centre of the sidebar row that shows photo.
POINT SidebarRowOf(HWND sidebar, int photo)
{
    // The photo's index is the item data of its row, so the search does not rely on rows being in
    // photo order. Without a match the test is marked as failed but goes on with the point 0,0.
    const LRESULT rows = SendMessageW(sidebar, LB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < rows; ++row) {
        if (SendMessageW(sidebar, LB_GETITEMDATA, static_cast<WPARAM>(row), 0) != photo) continue;
        RECT r{};
        SendMessageW(sidebar, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    ADD_FAILURE() << "no row for photo " << photo;
    return {};
}

// The groups of more than one photo.
TMarkerClusters ClustersOf(const TViewerState& s, TMarkerPlacements& placements)
{
    // The layout is computed afresh from the current state, so call this again after each click.
    // It fills placements for the caller, indexed by photo, while groups of one photo are dropped
    // from the result only.
    TMarkerClusters all, clusters;
    BuildMarkerLayout(MarkerSceneOf(s), ViewerTextMeasure(s), placements, all);
    for (const TMarkerCluster& c : all)
        if (c.Members.size() > 1) clusters.push_back(c);
    return clusters;
}

}  // namespace

TEST_F(ViewerTest, DoubleClickOnAMarkerOrASidebarRowOpensThePhotoUnlessTurnedOff)
{
    for (const bool openOnDoubleClick : {true, false}) {
        const TOpenRecorder files;
        TGeoOptions options = QuietOptions();
        options.OpenOnDoubleClick = openOnDoubleClick;
        Open(MakePhotos(Spread), options);
        // With the option off the expected list is empty, whatever is passed in.
        const auto expect = [&](std::vector<std::wstring> opened) {
            return openOnDoubleClick ? opened : std::vector<std::wstring>{};
        };

        DoubleClick(viewer, AnchorOf(*s, 2));
        // The selection moves in both rounds; the option governs only the opening.
        EXPECT_EQ(s->Selected, 2);
        EXPECT_EQ(files.Opened, expect({L"open C:\\Photos\\c.jpg"})) << openOnDoubleClick;

        HWND sidebar = reinterpret_cast<HWND>(s->Sidebar);
        DoubleClick(sidebar, SidebarRowOf(sidebar, 1));
        EXPECT_EQ(s->Selected, 1);
        // The recorder keeps adding within a round, so the marker's file is still listed first.
        EXPECT_EQ(files.Opened, expect({L"open C:\\Photos\\c.jpg", L"open C:\\Photos\\b.jpg"})) << openOnDoubleClick;

        // Empty map opens nothing, not even the photo selected before.
        const TRect mapR = MapAreaRect(*s);
        // Five pixels in from the lower left corner of the map, away from the markers. The count
        // stays at 2 or 0, which shows that no third file was opened.
        DoubleClick(viewer, {mapR.Left + 5, mapR.Bottom - 5});
        EXPECT_EQ(files.Opened.size(), openOnDoubleClick ? 2u : 0u);
        Close();
    }
}

TEST_F(ViewerTest, AClickOnAClusterOpensItsSpiderAndAClickOnALegSelectsThatPhoto)
{
    std::vector<TPhotoEntry> entries;
    // Steps of a millionth of a degree are about 0.1 m, far less than a pixel here. The distant
    // sixth photo stays out of the group, which leaves one cluster of five.
    for (int i = 0; i < 5; ++i) entries.push_back({u"near.jpg", 48.1 + i * 1e-6, 11.5 + i * 1e-6});
    entries.push_back({u"far.jpg", 47.9, 11.9});
    Open(entries);
    TMarkerPlacements placements;
    TMarkerClusters clusters = ClustersOf(*s, placements);
    ASSERT_EQ(clusters.size(), 1u);
    ASSERT_EQ(clusters[0].Members.size(), 5u);
    const TMarkerPoint centre = clusters[0].Center;
    // While the cluster is closed its members have no placement of their own.
    for (const int member : clusters[0].Members) EXPECT_FALSE(placements[static_cast<std::size_t>(member)].Valid);

    Send(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(centre.X, centre.Y));
    Send(WM_LBUTTONUP, 0, PointParam(centre.X, centre.Y));
    // The state remembers an open cluster by one of its photos, and any member will do.
    EXPECT_TRUE(ClusterContainsPhoto(clusters[0], s->ExpandedClusterPhoto));
    EXPECT_EQ(s->Selected, -1) << "opening a cluster selects nothing";
    EXPECT_FALSE(s->Dragging);
    // The earlier placements describe the closed cluster. Only a new layout shows the legs, whose
    // anchors the next click needs.
    clusters = ClustersOf(*s, placements);
    for (const int member : clusters[0].Members) {
        const TMarkerPlacement& p = placements[static_cast<std::size_t>(member)];
        EXPECT_TRUE(p.Valid && p.Spiderfied) << member;
    }

    const int chosen = clusters[0].Members[3];
    const TMarkerPlacement leg = placements[static_cast<std::size_t>(chosen)];
    Send(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(leg.AnchorX, leg.AnchorY));
    Send(WM_LBUTTONUP, 0, PointParam(leg.AnchorX, leg.AnchorY));
    EXPECT_EQ(s->Selected, chosen);
    clusters = ClustersOf(*s, placements);
    EXPECT_TRUE(placements[static_cast<std::size_t>(chosen)].Spiderfied) << "the spider stays open";
}

TEST_F(ViewerTest, NoSidebarForFileDecidesTheSidebarOfASingleFile)
{
    // In the first two cases the two options are opposite, so reading the wrong one would flip the
    // result: a single file with noSidebarForFile true and noSidebarForFolder false must hide the
    // sidebar. The third case does the same for a folder.
    const struct {
        bool folder, noSidebarForFile, noSidebarForFolder, visible;
    } cases[] = {{false, true, false, false}, {false, false, true, true}, {true, true, false, true}};
    for (const auto& c : cases) {
        TGeoOptions options = QuietOptions();
        options.NoSidebarForFile = c.noSidebarForFile;
        options.NoSidebarForFolder = c.noSidebarForFolder;
        Open(MakePhotos({{u"a.jpg", 48.1, 11.5}}), options, c.folder);
        EXPECT_EQ(s->SidebarVisible, c.visible) << c.folder << c.noSidebarForFile;
        // The style bit belongs to the sidebar itself. IsWindowVisible would also ask the parent
        // window, which this test never shows.
        const LONG_PTR style = GetWindowLongPtrW(reinterpret_cast<HWND>(s->Sidebar), GWL_STYLE);
        EXPECT_EQ((style & WS_VISIBLE) != 0, c.visible) << c.folder << c.noSidebarForFile;
        // Holds for a hidden sidebar too: the map starts wherever the sidebar's area ends.
        EXPECT_EQ(MapAreaRect(*s).Left, SidebarAreaWidth(*s));
        Close();
    }
}

TEST_F(ViewerTest, DOnAFolderThatYieldsNothingNowKeepsThePhotosShown)
{
    // The first round leaves an empty folder, the second none at all.
    for (const bool folderRemoved : {false, true}) {
        TTempDir dir;
        const std::u16string folder = dir.File(u"trip");
        ASSERT_TRUE(plat::CreateDirectoryPath(folder));
        const std::u16string path = folder + u"\\";
        WritePhotoFiles(path, {{u"a.jpg", 48.1, 11.5}});
        // Only a.jpg exists on disk; b.jpg is just in the list. The count of 2 checked below can
        // therefore come only from the list already shown, not from reading the folder.
        Open(MakePhotos({{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}}, path), QuietOptions(), false);
        plat::DeleteFilePath(path + u"a.jpg");
        // RemoveDirectoryW removes only empty folders, so the file has to be deleted first.
        if (folderRemoved) RemoveDirectoryW(reinterpret_cast<const wchar_t*>(folder.c_str()));
        // Kept only to compare identity: a new list, even with equal contents, would count as a
        // replacement.
        const TPinshotList* shown = s->Photos.get();
        const double x = s->CenterX, y = s->CenterY;
        const bool sidebar = s->SidebarVisible;

        Key('D');
        ASSERT_TRUE(WaitUntil([&] { return s->Loading.Load == nullptr; }, 30000));
        // Loading may end before its last messages are handled. Pumping a little longer gives a
        // late replacement the chance to show up in the checks.
        PumpMessagesFor(50);
        EXPECT_EQ(s->Photos.get(), shown) << folderRemoved;
        EXPECT_EQ(s->Photos->Count(), 2);
        // Compared exactly, because the view must not be moved or fitted again.
        EXPECT_EQ(s->CenterX, x);
        EXPECT_EQ(s->CenterY, y);
        EXPECT_EQ(s->SidebarVisible, sidebar);
        EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(s->Sidebar), LB_GETCOUNT, 0, 0), 2);
        Close();
    }
}
