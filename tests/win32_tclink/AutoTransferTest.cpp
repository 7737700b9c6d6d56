// Automatic mode: every change of the visible area the user makes is
// transferred once the map has come to rest, never before the first fit and
// never while the window is minimised.
#include "TCLinkFixture.h"

#include <functional>

namespace {

using Names = std::vector<std::u16string>;

// The message is sent and not posted, so a transfer it sets off has finished when this returns.
void DelayRunsOut(HWND viewer) { SendMessageW(viewer, WM_TIMER, ViewportSyncTimer, 0); }

// WM_MOUSEWHEEL carries screen coordinates, hence the conversion. The point lies 40 pixels from
// the right edge at half height, over the map and away from the sidebar: (440, 300) in a client
// area of 480 by 600.
void Wheel(HWND viewer, int delta)
{
    RECT client{};
    GetClientRect(viewer, &client);
    POINT p{client.right - 40, client.bottom / 2};
    ClientToScreen(viewer, &p);
    SendMessageW(viewer, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(p.x, p.y));
}

void Resize(HWND viewer, int width, int height)
{
    SetWindowPos(viewer, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

TEST_F(TLinkTest, EveryViewChangeTransfersOnceAfterTheDelay)
{
    const TManualViewportTimer timer;
    // The timer replacement must exist before the viewer, or starts during creation would go
    // uncounted.
    HWND viewer = OpenViewer(Host.Panel(1), 1);
    TViewerState& s = State(viewer);
    EXPECT_EQ(timer.Starts, 0) << "the sizes of the creation come before the first fit";
    EXPECT_FALSE(s.ViewportSyncPending);

    RECT client{};
    GetClientRect(viewer, &client);
    const struct {
        const char* name;
        std::function<void()> act;
    } actions[] = {
        {"arrow key", [&] { PressKey(viewer, VK_LEFT, false, false); }},
        {"wheel", [&] { Wheel(viewer, WHEEL_DELTA); }},
        {"F", [&] { PressKey(viewer, 'F', false, false); }},
        {"Ctrl+D", [&] { PressKey(viewer, 'D', true, false); }},
        {"WM_SIZE", [&] { Resize(viewer, client.right - 60, client.bottom - 40); }},
    };
    for (const auto& a : actions) {
        // Each action begins with an empty selection and cleared counters, so what is found
        // afterwards is its own work.
        Host.SetFolder(2, Folder, PanelNames);  // nothing selected
        Host.PathQueries = 0;
        timer.Starts = 0;
        a.act();
        // One action may change the view in several steps and start the delay more than once. That
        // is allowed, as the starts still end in a single transfer.
        EXPECT_GE(timer.Starts, 1) << a.name;
        EXPECT_TRUE(s.ViewportSyncPending) << a.name;
        EXPECT_EQ(Host.PathQueries, 0) << a.name << ": nothing before the delay";
        DelayRunsOut(viewer);
        // A transfer asks for the panel's path twice, the second time to notice a panel that
        // changed meanwhile. Two queries therefore mean one transfer.
        EXPECT_EQ(Host.PathQueries, 2) << a.name << ": one transfer";
        EXPECT_FALSE(s.TCSyncFailed) << a.name;
        EXPECT_FALSE(Host.SelectedNames(2).empty()) << a.name;
        // The first timer message cleared the pending state, so another one finds nothing to do.
        DelayRunsOut(viewer);
        EXPECT_EQ(Host.PathQueries, 2) << a.name << ": only one";
    }
}

TEST_F(TLinkTest, AMinimisedListerTransfersNothingUntilRestored)
{
    const TManualViewportTimer timer;
    HWND viewer = OpenViewer(nullptr, 1, {}, true);
    ASSERT_NE(viewer, nullptr);
    TViewerState& s = State(viewer);
    HWND lister = Container(viewer);
    // The size is taken before minimising, because it is needed again for the restore.
    RECT client{};
    GetClientRect(lister, &client);

    // A pan waits for its delay; then the user minimises Lister, which sizes
    // the plug-in window down to nothing as the host does.
    PressKey(viewer, VK_RIGHT, false, false);
    ASSERT_TRUE(s.ViewportSyncPending);
    ShowWindow(lister, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(lister));
    Host.PathQueries = 0;
    timer.Starts = 0;
    // Two size messages arrive, one from the empty size and one flagged as minimised. Neither may
    // start the delay.
    Resize(viewer, 0, 0);
    SendMessageW(viewer, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(timer.Starts, 0);
    // The delay of the earlier pan is still open and ends now. It must not transfer an area that
    // has no size.
    DelayRunsOut(viewer);
    EXPECT_EQ(Host.PathQueries, 0) << "no transfer while minimised";
    EXPECT_FALSE(s.TCSyncFailed);

    ShowWindow(lister, SW_RESTORE);
    // The new size starts a fresh delay, so the view reaches the panel although the pan's own
    // delay has passed unused.
    Resize(viewer, client.right, client.bottom);
    EXPECT_GE(timer.Starts, 1);
    DelayRunsOut(viewer);
    EXPECT_EQ(Host.PathQueries, 2) << "the restored view is transferred";
    EXPECT_FALSE(s.TCSyncFailed);
}
