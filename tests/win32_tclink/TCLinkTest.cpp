/*
 * Tests how a viewer finds the file manager it belongs to, asks a panel for its path and changes
 * that panel's selection. A transfer queries the path, matches photo names with the list, queries
 * again and then sets the selection; a changed panel stops it. Mode 1 transfers automatically and
 * shows failures in the status, mode 2 transfers on Ctrl+Shift+S and shows a message box, and mode
 * 0 does nothing. The viewer fixes its target side on creation, so tests set the active panel
 * first. Host counters such as PathQueries reveal how many transfers took place.
 */
#include <chrono>

#include "map/uProjection.h"
#include "SeamsGuard.h"
#include "TCLinkFixture.h"
#include "uShellSeams.h"
#include "viewer/uViewerMap.h"

namespace {

using Names = std::vector<std::u16string>;

// The expected texts are written out here in full, so a changed wording in the program makes a
// test fail.
const wchar_t GeneralFailureText[] = L"The selection could not be transferred to Total Commander.";
const wchar_t ThumbnailViewText[] =
    L"The TC thumbnail view is not supported yet. Please switch to brief or full view.";

}  // namespace

// ---- locating the owner ---------------------------------------------------

TEST_F(TLinkTest, QuickViewDrivesTheOtherPanel)
{
    // The viewer covers the panel it sits in, so the selection goes to the opposite one: panel 1
    // gives side 2, and panel 2 gives side 1.
    HWND inLeft = OpenViewer(Host.Panel(1), 2);
    ASSERT_NE(inLeft, nullptr);
    EXPECT_EQ(State(inLeft).TCWindow, reinterpret_cast<THandle>(Host.Main()));
    EXPECT_EQ(State(inLeft).TCPid, GetCurrentProcessId());
    EXPECT_EQ(State(inLeft).TCSide, 2);

    HWND inRight = OpenViewer(Host.Panel(2), 2);
    ASSERT_NE(inRight, nullptr);
    EXPECT_EQ(State(inRight).TCSide, 1);
}

TEST_F(TLinkTest, SeparateListerTakesTheActivePanel)
{
    // Only 1 and 2 name a panel. Any other answer leaves the viewer without an owner, seen as a
    // zero window.
    const struct {
        int active;
        bool resolved;
    } cases[] = {{1, true}, {2, true}, {0, false}, {3, false}};
    for (const auto& c : cases) {
        // Set before the viewer is opened, because the active side is asked for during creation.
        Host.ActiveSide = c.active;
        HWND viewer = OpenViewer(nullptr, 2);
        ASSERT_NE(viewer, nullptr);
        const TViewerState& s = State(viewer);
        EXPECT_EQ(s.TCWindow != 0, c.resolved) << "active panel " << c.active;
        if (c.resolved) {
            EXPECT_EQ(s.TCSide, c.active);
        }
    }
}

TEST_F(TLinkTest, ManifestOriginIsKeptWithoutSearching)
{
    // The origin names the left panel although the viewer sits in the left
    // panel, where a search would choose the right one.
    const std::u16string manifest = Dir.File(u"selection.pinshotlist");
    // The fields are the decimal window handle, the process id and side 1.
    const std::string origin = "PINSHOTLIST/TC=" + std::to_string(reinterpret_cast<std::uintptr_t>(Host.Main())) +
                               ";" + std::to_string(GetCurrentProcessId()) + ";1";
    ASSERT_TRUE(WriteFileText(manifest, "PINSHOTLIST/1;SOURCE=FILE\r\n" + origin + "\r\n"));
    // This container is made without OpenViewer and is unknown to TearDown, so the test closes the
    // viewer and the container itself.
    HWND container = CreateHostContainer(Host.Panel(1), 0, 0, 400, 400, true);
    TGeoOptions options;
    options.UseTiles = false;  // no network
    options.ShowThumbnails = PreviewOff;
    options.SelectionSync = 1;
    HWND viewer = CreateMapViewer(container, Photos({0}), options, false, false, LiveTCOrigin(ReadManifest(manifest)));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(State(viewer).TCWindow, reinterpret_cast<THandle>(Host.Main()));
    EXPECT_EQ(State(viewer).TCSide, 1);
    // A search would have sent queries to the host. The empty record shows that the origin was
    // taken as given.
    EXPECT_TRUE(Host.Queries.empty()) << "no panel or active-side query";
    // Photo 0 must appear in panel 1, which proves that the stored side is really used for the
    // transfer.
    AutoTransferSelection(State(viewer));
    EXPECT_EQ(Host.SelectedNames(1), Names{u"IMG_0001.JPG"});
    CloseMapViewer(viewer);
    DestroyWindow(container);
}

// ---- the path query -------------------------------------------------------

TEST_F(TLinkTest, PathQueryAcceptsOnlyWellFormedRepliesFromTheOwner)
{
    HWND viewer = OpenViewer(Host.Panel(1), 2);
    TViewerState& s = State(viewer);
    std::u16string path;
    // The host's regular reply comes first, so a refusal below is due to the altered reply and not
    // to a broken link.
    ASSERT_TRUE(QueryTCPath(s, path));
    EXPECT_EQ(path, Folder);
    EXPECT_FALSE(s.TCWaiting);

    // Raw replies: sender, tag and bytes.
    struct Case {
        const char* what;
        bool fromOwner;
        ULONG_PTR tag;
        std::vector<char16_t> units;
        DWORD byteCount;  // 0: all units
        std::u16string expected;
    };
    // Five units make 10 bytes. The zero at index 3 ends the path, so "abc" remains and the
    // trailing x is dropped.
    const std::vector<char16_t> abc = {u'a', u'b', u'c', 0, u'x'};
    // 32768 units, or 65536 bytes, are still accepted; one unit more is refused.
    const std::vector<char16_t> big(32768, u'p');
    const std::vector<char16_t> tooBig(32769, u'p');
    const Case cases[] = {
        {"cut at the first zero unit", true, 0x5752, abc, 10, u"abc"},
        {"no zero unit", true, 0x5752, {u'D', u':'}, 0, u"D:"},
        {"largest reply", true, 0x5752, big, 0, std::u16string(32768, u'p')},
        {"from another window", false, 0x5752, abc, 10, u""},
        {"another tag", true, 0x5747, abc, 10, u""},
        {"odd length", true, 0x5752, abc, 9, u""},
        {"oversized", true, 0x5752, tooBig, 0, u""},
        {"too short", true, 0x5752, abc, 1, u""},
        {"empty path", true, 0x5752, {0}, 0, u""},
    };
    for (const Case& c : cases) {
        // The reply is sent while the viewer waits inside QueryTCPath, as it accepts replies
        // during that time alone. units and reply stay alive because SendMessageW returns after
        // the receiver is done.
        Host.CustomPathReply = [&](HWND asker, int) {
            COPYDATASTRUCT reply{};
            reply.dwData = c.tag;
            reply.cbData = c.byteCount ? c.byteCount : static_cast<DWORD>(c.units.size() * 2);
            reply.lpData = const_cast<char16_t*>(c.units.data());
            // The command line is a window of the same host and process, yet a reply must come
            // from the main window itself.
            HWND sender = c.fromOwner ? Host.Main() : Host.CommandLine();
            SendMessageW(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&reply));
        };
        // An empty expected path means the query fails. path still holds the text of an earlier
        // case when the call begins, so the next check also shows that a failure empties it.
        EXPECT_EQ(QueryTCPath(s, path), !c.expected.empty()) << c.what;
        EXPECT_EQ(path, c.expected) << c.what;
        EXPECT_FALSE(s.TCWaiting) << c.what;
    }
}

TEST_F(TLinkTest, ReplyOutsideAQueryIsIgnored)
{
    HWND viewer = OpenViewer(Host.Panel(1), 2);
    TViewerState& s = State(viewer);
    s.TCReply = u"kept";
    // Sender, tag and length (two units, 4 bytes) are all valid. The reply is ignored solely
    // because no query is waiting.
    COPYDATASTRUCT reply{0x5752, 4, const_cast<char16_t*>(u"X:")};
    const WPARAM sender = reinterpret_cast<WPARAM>(Host.Main());
    EXPECT_EQ(SendMessageW(viewer, WM_COPYDATA, sender, reinterpret_cast<LPARAM>(&reply)), 0);
    EXPECT_EQ(s.TCReply, u"kept");
}

TEST_F(TLinkTest, PathQueryWithoutSideSendsNothing)
{
    HWND viewer = OpenViewer(Host.Panel(1), 2);
    TViewerState& s = State(viewer);
    // Side 0 stands for no known panel. The query must then stop before it sends anything.
    s.TCSide = 0;
    std::u16string path = u"old";
    EXPECT_FALSE(QueryTCPath(s, path));
    // The old text is cleared even when no query goes out, so a caller cannot mistake it for an
    // answer.
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(Host.PathQueries, 0);
}

// ---- automatic mode -------------------------------------------------------

TEST_F(TLinkTest, SelectedPhotosBecomeExactlyThePanelSelection)
{
    // None of these belongs to the photos selected in the viewer, so all three must be gone after
    // the transfer.
    Host.SelectNames(2, {u"..", u"IMG_0004.JPG", u"notes.txt"});  // the user's earlier selection
    HWND viewer = OpenViewer(Host.Panel(1), 1, {0, 1, 4});       // drives the right panel
    TViewerState& s = State(viewer);
    AutoTransferSelection(s);
    EXPECT_FALSE(s.TCSyncFailed);
    // The viewer's img_0002.jpg finds IMG_0002.JPG, and the photo without a position counts too,
    // since the selected flag decides here.
    EXPECT_EQ(Host.SelectedNames(2), (Names{u"IMG_0001.JPG", u"IMG_0002.JPG", u"nopos.jpg"}));
    EXPECT_TRUE(Host.SelectedNames(1).empty());  // the panel with the viewer is not touched
}

TEST_F(TLinkTest, PanelOfAnotherFolderIsDeselected)
{
    TTempDir other;
    // Equal names make sure that the folder is compared. Matching by name alone would select two
    // files that are not the photos shown.
    Host.SetFolder(2, other.Path(), PanelNames);  // same names, another folder
    Host.SelectNames(2, {u"IMG_0001.JPG", u"notes.txt"});
    HWND viewer = OpenViewer(Host.Panel(1), 1, {0, 1});
    AutoTransferSelection(State(viewer));
    // A panel showing another folder is no failure: none of its files is a selected photo, so the
    // correct result is an empty selection.
    EXPECT_FALSE(State(viewer).TCSyncFailed);
    EXPECT_TRUE(Host.SelectedNames(2).empty());
}

TEST_F(TLinkTest, PanelChangingDuringTheTransferIsLeftUntouched)
{
    HWND viewer = OpenViewer(Host.Panel(1), 1, {0, 1});
    TViewerState& s = State(viewer);
    TTempDir other;
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"another folder", [&] {
             Host.SetFolder(2, other.Path(), PanelNames);
             Host.SelectNames(2, {u"notes.txt"});
         }},
        {"another item count",
         [&] { SendMessageW(Host.FileList(2), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"new.jpg")); }},
    };
    for (const auto& c : cases) {
        // The previous case altered the panel, so each round rebuilds it and restores the user's
        // selection.
        Host.SetFolder(2, Folder, PanelNames);
        Host.SelectNames(2, {u"notes.txt"});
        Host.PathQueries = 0;
        // The change happens just before the second path reply, after the viewer has read the list
        // but before it selects. That second look must notice it.
        Host.BeforePathReply = [&](int) {
            if (Host.PathQueries == 2) c.change();
        };
        AutoTransferSelection(s);
        EXPECT_TRUE(s.TCSyncFailed) << c.what;
        // The transfer stops before it touches the list, so the user's own selection survives.
        EXPECT_EQ(Host.SelectedNames(2), Names{u"notes.txt"}) << c.what;
    }
}

TEST_F(TLinkTest, FailuresShowInTheStatusUntilALaterSuccess)
{
    HWND viewer = OpenViewer(Host.Panel(1), 1, {2});
    TViewerState& s = State(viewer);
    Host.SelectNames(2, {u"notes.txt"});

    // The host's arrays start at zero, so index 1 belongs to panel 2.
    Host.ViewMode[1] = 5;  // thumbnail view
    AutoTransferSelection(s);
    EXPECT_TRUE(s.TCSyncFailed);
    EXPECT_TRUE(s.TCGridUnsupported);

    Host.ViewMode[1] = 0;
    // The view mode is normal again, but the two counts differ by one. This is treated like the
    // thumbnail view, because positions in the list could no longer be trusted.
    Host.CountOffset[1] = 1;  // the list box disagrees with the file manager's count
    AutoTransferSelection(s);
    EXPECT_TRUE(s.TCSyncFailed);
    EXPECT_TRUE(s.TCGridUnsupported);

    Host.CountOffset[1] = 0;
    Host.SetFolder(2, Folder + u"missing\\", PanelNames);  // not a directory on disk
    Host.SelectNames(2, {u"notes.txt"});
    AutoTransferSelection(s);
    EXPECT_TRUE(s.TCSyncFailed);
    // The new failure has another cause, so the flag from the earlier one must be gone while the
    // general failure remains.
    EXPECT_FALSE(s.TCGridUnsupported);
    EXPECT_EQ(Host.SelectedNames(2), Names{u"notes.txt"});

    Host.SetFolder(2, Folder, PanelNames);
    AutoTransferSelection(s);
    // One successful transfer clears the failure without further action by the user.
    EXPECT_FALSE(s.TCSyncFailed);
    EXPECT_EQ(Host.SelectedNames(2), Names{u"IMG_0003.JPG"});
    EXPECT_TRUE(Messages.empty());  // automatic mode shows no message box
}

TEST_F(TLinkTest, DragTransfersTheVisibleAreaOnce)
{
    HWND viewer = OpenViewer(Host.Panel(1), 1);
    TViewerState& s = State(viewer);
    // The replacement starts after the viewer is open, so starts during creation are not counted
    // in the 15 below.
    const TManualViewportTimer timer;
    RECT client{};
    GetClientRect(viewer, &client);
    const int x0 = client.right - 10;
    const int y0 = 10;  // a corner of the map area, away from every marker

    // Presses the button and moves one pixel left and down per step. The button stays down, so
    // each caller decides when it is released.
    auto drag = [&](int steps) {
        SendMessageW(viewer, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y0));
        for (int k = 1; k <= steps; ++k) SendMessageW(viewer, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 - k, y0 + k));
    };
    auto delayRunsOut = [&] { SendMessageW(viewer, WM_TIMER, ViewportSyncTimer, 0); };
    Host.PathQueries = 0;
    drag(15);
    EXPECT_EQ(Host.PathQueries, 0) << "no transfer while the map moves";
    EXPECT_EQ(timer.Starts, 15) << "every move starts the delay anew";
    EXPECT_EQ(timer.Delay, 150u);
    delayRunsOut();
    EXPECT_EQ(Host.PathQueries, 2) << "one transfer (two path queries) after the map came to rest";
    delayRunsOut();
    EXPECT_EQ(Host.PathQueries, 2) << "nothing pending any more";
    // The delay has already transferred this view, so letting go of the button must not do it
    // again.
    SendMessageW(viewer, WM_LBUTTONUP, 0, MAKELPARAM(x0 - 15, y0 + 15));
    EXPECT_EQ(Host.PathQueries, 2) << "nothing pending at the release";

    // Five moves leave a delay pending. The release uses it up at once, raising the count from 2
    // to 4, and the timer message that follows finds nothing.
    drag(5);
    SendMessageW(viewer, WM_LBUTTONUP, 0, MAKELPARAM(x0 - 5, y0 + 5));
    EXPECT_EQ(Host.PathQueries, 4) << "the release transfers at once";
    delayRunsOut();
    EXPECT_EQ(Host.PathQueries, 4);
    EXPECT_FALSE(s.ViewportSyncPending);
    EXPECT_FALSE(s.TCSyncFailed);
    // A shift of a few pixels leaves all four positioned photos in view. nopos.jpg has no place on
    // the map and stays out.
    EXPECT_EQ(Host.SelectedNames(2), (Names{u"IMG_0001.JPG", u"IMG_0002.JPG", u"IMG_0003.JPG", u"IMG_0004.JPG"}));
}

TEST_F(TLinkTest, SelectionChangeReplacesAPendingViewportTransfer)
{
    HWND viewer = OpenViewer(Host.Panel(1), 1, {3});
    TViewerState& s = State(viewer);
    // This test uses the real timer. The transfer of the selection must cancel the pending one for
    // the visible area, or all photos in view would replace the single selected one.
    ScheduleViewportSync(s);
    AutoTransferSelection(s);
    // Reset after the wanted transfer, so any query counted from here on would come from the
    // viewport timer.
    Host.PathQueries = 0;
    // 300 ms is twice the delay of 150 ms, enough for a timer that was not cancelled to fire.
    PumpMessagesFor(300);
    EXPECT_EQ(Host.PathQueries, 0);
    EXPECT_FALSE(s.ViewportSyncPending);
    EXPECT_EQ(Host.SelectedNames(2), Names{u"IMG_0004.JPG"});
}

// ---- manual mode ----------------------------------------------------------

namespace {

// Centres the view so that photo index's anchor lies at map x = mapX.
void PutPhotoAt(TViewerState& s, int index, double mapX)
{
    // The sidebar covers the left part of the client area, so the visible map begins to the right
    // of it.
    TRect mapR;
    GetMapClientRect(s, mapR);
    mapR.Left = SidebarAreaWidth(s);
    const TPinshot& photo = s.Photos->GetPhoto(index);
    s.Zoom = 12;
    // The centre of the view is drawn in the middle of the map, so the offset is that middle minus
    // mapX. With a map from 150 to 480 the middle is 315; for mapX = 480 the centre moves 165
    // pixels left of the photo, which then appears at 315 + 165 = 480. The zoom is set first
    // because LonToX depends on it.
    s.CenterX = LonToX(photo.Longitude, s.Zoom) + (mapR.Left + mapR.Right) * 0.5 - mapX;
    s.CenterY = LatToY(photo.Latitude, s.Zoom);
}

}  // namespace

TEST_F(TLinkTest, CtrlShiftSSelectsThePhotosOfTheVisibleArea)
{
    HWND viewer = OpenViewer(Host.Panel(1), 2);
    TViewerState& s = State(viewer);
    TRect mapR;
    GetMapClientRect(s, mapR);
    mapR.Left = SidebarAreaWidth(s);

    // At zoom 12 neighbouring photos lie about 290 pixels apart across and
    // 440 down: only photo 1 can be in view.
    PutPhotoAt(s, 1, mapR.Right);
    PressKey(viewer, 'S', true, true);
    EXPECT_TRUE(Host.SelectedNames(2).empty()) << "x = Right lies outside";

    PutPhotoAt(s, 1, mapR.Left);
    PressKey(viewer, 'S', true, true);
    EXPECT_EQ(Host.SelectedNames(2), Names{u"IMG_0002.JPG"}) << "x = Left lies inside";

    // The fitted view holds all four positioned photos. The unchanged single selection after
    // Ctrl+S therefore shows that this key did not transfer.
    FitState(s);
    PressKey(viewer, 'S', true, false);  // Ctrl+S alone does nothing
    EXPECT_EQ(Host.SelectedNames(2), Names{u"IMG_0002.JPG"});
    PressKey(viewer, 'S', true, true);
    EXPECT_EQ(Host.SelectedNames(2), (Names{u"IMG_0001.JPG", u"IMG_0002.JPG", u"IMG_0003.JPG", u"IMG_0004.JPG"}));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(TLinkTest, UndrivablePanelShowsTheMessageAndChangesNothing)
{
    HWND viewer = OpenViewer(Host.Panel(1), 2);
    TViewerState& s = State(viewer);
    Host.SelectNames(2, {u"notes.txt"});
    // A differing item count gives the same message as the thumbnail view, since both mean that
    // the panel's list cannot be driven by position.
    const struct {
        const char* what;
        int viewMode, countOffset;
        bool german;
        const wchar_t* text;
    } cases[] = {
        {"thumbnail view", 5, 0, false, ThumbnailViewText},
        {"item count differs", 0, -1, false, ThumbnailViewText},
        {"thumbnail view, German", 5, 0, true,
         L"Die TC-Miniaturansicht wird noch nicht unterst\u00fctzt. Bitte wechseln Sie zur Kurz- oder Langansicht."},
    };
    for (const auto& c : cases) {
        Host.ViewMode[1] = c.viewMode;
        Host.CountOffset[1] = c.countOffset;
        s.GermanUI = c.german;
        // Emptied per case, so the comparison with a list of one text also proves that the box
        // appeared exactly once.
        Messages.clear();
        // Sent straight to the viewer, so the transfer and its message box are finished when the
        // call returns.
        SendMessageW(viewer, WM_TC_TRANSFER, 0, 0);
        EXPECT_EQ(Messages, std::vector<std::wstring>{c.text}) << c.what;
        EXPECT_EQ(Host.SelectedNames(2), Names{u"notes.txt"}) << c.what;
    }
}

TEST_F(TLinkTest, OtherFailuresShowTheGeneralMessage)
{
    HWND viewer = OpenViewer(nullptr, 2);
    TViewerState& s = State(viewer);
    // A separate viewer drives the active panel, here the left one, so the missing folder is set
    // on side 1.
    Host.SetFolder(1, Folder + u"gone", PanelNames);  // the active panel's folder does not exist
    Host.SelectNames(1, {u"notes.txt"});
    SendMessageW(viewer, WM_TC_TRANSFER, 0, 0);
    s.GermanUI = true;
    SendMessageW(viewer, WM_TC_TRANSFER, 0, 0);
    const std::vector<std::wstring> expected = {
        GeneralFailureText, L"Die Auswahl konnte nicht an Total Commander \u00fcbertragen werden."};
    // The same failure is triggered twice, first in English and then with the German interface, so
    // both texts appear in this order.
    EXPECT_EQ(Messages, expected);
    EXPECT_EQ(Host.SelectedNames(1), Names{u"notes.txt"});
}

TEST_F(TLinkTest, ModeOffNeverChangesOrShowsAnything)
{
    HWND viewer = OpenViewer(Host.Panel(1), 0, {0, 1});
    TViewerState& s = State(viewer);
    Host.SelectNames(2, {u"notes.txt"});
    Host.Queries.clear();
    // Each way to start a transfer is tried in turn: directly, by selection, by viewport, by
    // manual command and by key.
    EXPECT_FALSE(TransferSelection(s, true));
    EXPECT_FALSE(TransferSelection(s, false));
    AutoTransferSelection(s);
    ScheduleViewportSync(s);
    AutoTransferViewport(s);
    ManualTransferSelection(s);
    PressKey(viewer, 'S', true, true);
    // Longer than the delay of 150 ms, so a timer that was started by mistake would show up in the
    // checks.
    PumpMessagesFor(200);
    EXPECT_FALSE(s.TCSyncFailed);
    EXPECT_FALSE(s.ViewportSyncPending);
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Host.PathQueries, 0);
    EXPECT_EQ(Host.SelectedNames(2), Names{u"notes.txt"});
}

// ---- the keyboard hook ----------------------------------------------------

namespace {

// Counts the key presses that arrived at one window of the host. A key swallowed by the hook is
// missing from this record, which is how the tests tell the two apart.
int KeysReaching(const THostMainWindow& host, HWND wnd, WPARAM key)
{
    int n = 0;
    for (const auto& k : host.ReceivedKeys)
        if (k.Wnd == wnd && k.Key == key) ++n;
    return n;
}

}  // namespace

TEST_F(TLinkTest, HookCatchesCtrlShiftSInTheTargetFileList)
{
    HWND viewer = OpenViewer(Host.Panel(2), 2);  // quick view on the right drives the left list
    ASSERT_EQ(State(viewer).TCSide, 1);
    ShowHost();
    // The hook depends on which window is in front, so the test stops here if the host could not
    // be brought forward.
    ASSERT_EQ(GetAncestor(GetForegroundWindow(), GA_ROOT), Host.Main());

    SetFocus(Host.CommandLine());
    PressKey(Host.CommandLine(), 'S', true, true);
    EXPECT_EQ(KeysReaching(Host, Host.CommandLine(), 'S'), 1) << "the command line keeps its keystroke";
    EXPECT_TRUE(Host.SelectedNames(1).empty());

    SetFocus(Host.FileList(1));
    // An additional Alt or a missing Shift makes it a different command, which the file manager
    // must still receive.
    PressKey(Host.FileList(1), 'S', true, true, true);  // Ctrl+Alt+Shift+S
    PressKey(Host.FileList(1), 'S', true, false);       // Ctrl+S
    EXPECT_EQ(KeysReaching(Host, Host.FileList(1), 'S'), 2) << "other combinations reach the file list";
    EXPECT_TRUE(Host.SelectedNames(1).empty());

    PressKey(Host.FileList(1), 'S', true, true);
    // The count stays at 2 from the two keys before, so this third press did not arrive at the
    // list.
    EXPECT_EQ(KeysReaching(Host, Host.FileList(1), 'S'), 2) << "the keystroke is swallowed";
    EXPECT_EQ(Host.SelectedNames(1), (Names{u"IMG_0001.JPG", u"IMG_0002.JPG", u"IMG_0003.JPG", u"IMG_0004.JPG"}));
}

TEST_F(TLinkTest, HookCatchesCtrlShiftSAnywhereInASeparateLister)
{
    // Set before the viewer is opened, so that the separate window drives the right panel.
    Host.ActiveSide = 2;
    ShowHost();
    HWND viewer = OpenViewer(nullptr, 2, {}, true);
    HWND lister = Container(viewer);
    // The button is neither the viewer nor a child of it. A key sent to it can reach the viewer
    // through the hook alone.
    HWND button = CreateWindowExW(0, L"BUTTON", L"x", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, lister, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(lister);
    ASSERT_EQ(GetForegroundWindow(), lister);
    SetFocus(button);
    PressKey(button, 'S', true, true);
    EXPECT_EQ(Host.SelectedNames(2), (Names{u"IMG_0001.JPG", u"IMG_0002.JPG", u"IMG_0003.JPG", u"IMG_0004.JPG"}));

    // The same keystroke while the file manager is in front is not meant for this viewer.
    Host.SelectNames(2, {u"notes.txt"});
    // Index -1 addresses all entries, so the list is empty before the key is pressed and any
    // selection afterwards would come from a transfer.
    SendMessageW(Host.FileList(2), LB_SETSEL, FALSE, -1);
    SetForegroundWindow(Host.Main());
    SetFocus(Host.FileList(2));
    PressKey(Host.FileList(2), 'S', true, true);
    // The key must arrive at the list, because the viewer's own window is not in front.
    EXPECT_EQ(KeysReaching(Host, Host.FileList(2), 'S'), 1);
    EXPECT_TRUE(Host.SelectedNames(2).empty());
}

TEST_F(TLinkTest, ViewersOfAThreadShareOneHook)
{
    // The expected starting point: no viewer of an earlier test has left its hook behind.
    EXPECT_EQ(ThreadKeyHook(), nullptr);
    HWND automatic = OpenViewer(nullptr, 1);
    EXPECT_EQ(ThreadKeyHook(), nullptr) << "only manual mode registers";
    HWND first = OpenViewer(Host.Panel(1), 2);
    const HHOOK hook = ThreadKeyHook();
    ASSERT_NE(hook, nullptr);
    HWND second = OpenViewer(Host.Panel(2), 2);
    // The second viewer joins the hook that exists. With two hooks one keystroke could be handled
    // twice.
    EXPECT_EQ(ThreadKeyHook(), hook);

    CloseMapViewer(first);
    // Closing the first viewer must not remove the hook, as the second still needs it.
    EXPECT_EQ(ThreadKeyHook(), hook);
    ShowHost();
    SetFocus(Host.FileList(1));  // the target list of the remaining viewer
    PressKey(Host.FileList(1), 'S', true, true);
    // The key is swallowed, so the shared hook still works for the viewer that remains, which sits
    // on the right and drives the left list.
    EXPECT_EQ(KeysReaching(Host, Host.FileList(1), 'S'), 0);
    EXPECT_EQ(Host.SelectedNames(1).size(), 4u);

    CloseMapViewer(second);
    // The last manual viewer takes the hook with it, although the automatic one is still open. The
    // next key press therefore reaches the file list untouched.
    EXPECT_EQ(ThreadKeyHook(), nullptr);
    PressKey(Host.FileList(1), 'S', true, true);
    EXPECT_EQ(KeysReaching(Host, Host.FileList(1), 'S'), 1);
    CloseMapViewer(automatic);
}

TEST_F(TLinkTest, DigitKeysReachLister)
{
    HWND viewer = OpenViewer(nullptr, 2);
    HWND lister = Container(viewer);
    // In WM_KEYDOWN the low word of lParam is the repeat count, here 1, and the next byte is the
    // scan code, here 6. The value must be passed on unchanged.
    SendMessageW(viewer, WM_KEYDOWN, '5', 0x00060001);
    MSG down{}, up{};
    // The viewer posts both messages to its parent, and they wait in this thread's queue because
    // nothing pumps it. The range filters pick out each kind without handling it.
    ASSERT_TRUE(PeekMessageW(&down, lister, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&up, lister, WM_KEYUP, WM_KEYUP, PM_REMOVE));
    EXPECT_EQ(down.wParam, static_cast<WPARAM>('5'));
    EXPECT_EQ(down.lParam, 0x00060001);
    // The test sent no key release, so the viewer adds this one itself.
    EXPECT_EQ(up.wParam, static_cast<WPARAM>('5'));
    EXPECT_EQ(up.lParam, 0);
}

// ---- a hung file manager --------------------------------------------------

TEST(TLinkHang, HungHostCostsOneTimeOutAndChangesNothing)
{
    // The host runs in a thread of its own, so it can hang while the test thread goes on waiting
    // and measuring.
    THostThread thread(1000, 700);
    ASSERT_TRUE(thread.Started());
    THostMainWindow& host = thread.Host();
    TTempDir dir;
    host.SetFolder(1, dir.Path(), PanelNames);
    host.SelectNames(1, {u"notes.txt"});

    HWND lister = CreateHostContainer(nullptr, 0, 0, 600, 400, false);
    TGeoOptions options;
    options.UseTiles = false;  // no network
    options.ShowThumbnails = PreviewOff;
    options.SelectionSync = 1;
    // A photo without a position is enough, because this transfer follows the selected flag.
    auto photos = MakePhotos({{u"IMG_0001.JPG", 0, 0, false}}, dir.Path());
    photos->GetPhoto(0).Selected = true;
    host.ActiveSide = 1;
    HWND viewer = CreateMapViewer(lister, std::move(photos), options, false, false, {});
    ASSERT_NE(viewer, nullptr);
    TViewerState& s = *StateOf(viewer);
    // The owner must be found while the host still answers, or the transfer below would fail for
    // another reason.
    ASSERT_EQ(s.TCWindow, reinterpret_cast<THandle>(host.Main()));

    host.Hang(10000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(TransferSelection(s, false));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Further queries after the first time-out would each add their own wait. The limit leaves
    // room for a slow machine but stays well below the hang.
    EXPECT_LT(elapsed, std::chrono::milliseconds(5000)) << "one timed query gives up after about 1000 ms, not after the 10 s hang";
    // The waiting state must end with the time-out, or a late reply would be accepted as the
    // answer to a query long given up.
    EXPECT_FALSE(s.TCWaiting);
    host.Release();
    // Gives messages delayed by the hang time to arrive before the selection is checked.
    PumpMessagesFor(50);
    EXPECT_EQ(host.SelectedNames(1), Names{u"notes.txt"});

    // The earlier failure leaves nothing behind that blocks the link, and the same viewer succeeds
    // without being opened again.
    EXPECT_TRUE(TransferSelection(s, false)) << "the host answers again";
    EXPECT_EQ(host.SelectedNames(1), Names{u"IMG_0001.JPG"});
    CloseMapViewer(viewer);
    DestroyWindow(lister);
}
