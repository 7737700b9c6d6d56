/*
 * Runs a real viewer as a child of a plain parent window and gives tests the means to drive and
 * inspect it. Open creates the viewer and fetches its state into s, tests then send messages
 * straight to the window, and Close ends it and clears both pointers. Points for mouse messages
 * come from AnchorOf, which repeats the map's projection, and go through PointParam. Held
 * modifiers live in the thread's keyboard state, so they outlast a message until they are reset. A
 * tile fetcher that always fails is installed before the tests run.
 */
#include "ViewerFixture.h"

#include <shellapi.h>

#include <cmath>
#include <string_view>

#include "map/uProjection.h"
#include "model/uSeams.h"
#include "TestSupport.h"
#include "tiles/uTileLoader.h"
#include "uWinHelpers.h"

THostStyle TestHostStyle()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    THostStyle style = THostStyle::Commander;
    // The bound i + 1 < argc makes sure that --host has a value after it; as the last argument it
    // is ignored.
    for (int i = 1; argv && i + 1 < argc; ++i)
        if (std::wstring_view(argv[i]) == L"--host") ParseHostStyle(U16Text(argv[i + 1]), style);
    LocalFree(argv);
    return style;
}

TGeoOptions QuietOptions()
{
    TGeoOptions options = TGeoOptions{};
    options.UseTiles = false;
    options.ShowThumbnails = 0;
    options.SelectionSync = 0;
    return options;
}

TListerWindow::TListerWindow(int clientWidth, int clientHeight)
{
    // A window class can be registered only once per process under a name, while every test builds
    // its own window. The static keeps the first atom for all of them.
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PinshotTestLister";
        return RegisterClassW(&wc);
    }();
    RECT r{0, 0, clientWidth, clientHeight};
    // Grows the rectangle by frame and caption, so that the client area, not the whole window,
    // gets the requested size.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    wnd_ = CreateWindowExW(0, MAKEINTATOM(atom), L"Lister", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    // Set only after creation, so messages sent during CreateWindowExW find a null pointer in Proc
    // and get default handling.
    SetWindowLongPtrW(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TListerWindow::~TListerWindow()
{
    // Cleared first, because DestroyWindow still sends messages and they must not reach an object
    // that is being destroyed.
    SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
    DestroyWindow(wnd_);
}

LRESULT CALLBACK TListerWindow::Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<TListerWindow*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (self && (msg == WM_KEYDOWN || msg == WM_KEYUP)) {
        self->Keys.emplace_back(msg, wParam);
        return 0;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

POINT AnchorOf(const TViewerState& s, int index)
{
    const TPinshot& photo = s.Photos->GetPhoto(index);
    TRect r;
    GetMapClientRect(s, r);
    const double left = SidebarAreaWidth(s);
    // World pixels relative to the view's centre, moved to the middle of the area right of the
    // sidebar. With a sidebar area of 200 and a right edge of 1000, a photo at CenterX lands at x
    // = 600.
    return {static_cast<LONG>(std::lround(LonToX(photo.Longitude, s.Zoom) - s.CenterX + (left + r.Right) * 0.5)),
            static_cast<LONG>(std::lround(LatToY(photo.Latitude, s.Zoom) - s.CenterY + r.Bottom * 0.5))};
}

// The casts keep the low 16 bits, so a negative coordinate survives: -1 becomes 0xFFFF and is read
// back as -1.
LPARAM PointParam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

void HoldKeys(bool ctrl, bool shift)
{
    BYTE keys[256];
    // The high bit marks a key as down. The other keys keep their state.
    GetKeyboardState(keys);
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
}

namespace {

// No test of this program reaches the network: every tile request fails at once.
const bool OfflineTiles = (Seams().TileFetcher = [](const std::u16string&, const std::u16string&,
                                                      const TTileValidators&, TTileResponse&,
                                                      TTileFetchCancel&) { return false; },
                           true);

}  // namespace

void ViewerTest::Open(std::unique_ptr<TPinshotList> photos, const TGeoOptions& options, bool sourceIsFolder)
{
    // Ownership of the photos passes on here. A viewer that is already open is not closed, so
    // tests that open several call Close in between.
    viewer = CreateMapViewer(lister_.Handle(), std::move(photos), options, sourceIsFolder, false, {});
    ASSERT_NE(viewer, nullptr);
    s = StateOf(viewer);
    ASSERT_NE(s, nullptr);
}

void ViewerTest::Close()
{
    // Also runs from the fixture's destructor, while the parent window still exists, and may be
    // called twice. Releasing the keys keeps a held Ctrl from leaking into the next test.
    HoldKeys(false, false);
    if (viewer) CloseMapViewer(viewer);
    viewer = nullptr;
    s = nullptr;
}

std::vector<std::wstring> ViewerTest::SidebarRows() const
{
    std::vector<std::wstring> rows;
    const HWND list = AsHwnd(s->Sidebar);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        // LB_GETTEXT takes no buffer size, so a row of 512 or more characters is not read. It is
        // returned as an empty string, which keeps the row count right.
        if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) < 512)
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}
