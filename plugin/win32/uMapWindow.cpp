#include "uMapWindow.h"

#include <commctrl.h>

#include <atomic>
#include <utility>

#include "map/uProjection.h"
#include "photos/uPhotoSources.h"
#include "thumbnails/uThumbnails.h"
#include "tiles/uTileDisk.h"
#include "uGdiObjects.h"
#include "uMapPaint.h"
#include "uShellThumbnail.h"
#include "uSidebar.h"
#include "uStatusBar.h"
#include "uTCLink.h"
#include "uTheme.h"
#include "uViewerClass.h"
#include "uViewerCommands.h"
#include "uViewerInput.h"
#include "uWinHelpers.h"
#include "uWinInetFetch.h"
#include "viewer/uViewerTiles.h"

namespace {

constexpr UINT_PTR TileTimer = 1;

bool GermanUILanguage() { return (GetUserDefaultUILanguage() & 0x3FF) == LANG_GERMAN; }

// The language decision of new states; tests replace it afterwards.
const bool LanguageInstalled = (IsGermanUserLanguage = &GermanUILanguage, true);

// The system services of the core's seams, unless a test installed its own.
void InstallShellSeams()
{
    if (!TileFetcher) TileFetcher = &WinInetFetch;
    if (!ShellThumbnail) ShellThumbnail = &CreateShellThumbnail;
}

HWND CreateChild(const TViewerState& s, DWORD exStyle, const wchar_t* className, const wchar_t* caption,
                 DWORD style, int x, int y, int width, int height, int id)
{
    return CreateWindowExW(exStyle, className, caption, style, x, y, width, height, AsHwnd(s.Wnd),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ViewerInstance(), nullptr);
}

void SetDefaultFont(HWND wnd) { SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE); }

// A tooltip owned by owner with one tool for toolWnd showing text.
HWND CreateTooltip(HWND owner, HWND toolWnd, std::u16string& text)
{
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0,
                               0, 0, 0, owner, nullptr, ViewerInstance(), nullptr);
    if (!tip) return nullptr;
    text.clear();
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = toolWnd;
    ti.uId = reinterpret_cast<UINT_PTR>(toolWnd);
    ti.lpszText = WideBuffer(text);
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    return tip;
}

void CreateSidebarControls(TViewerState& s)
{
    HWND sidebar = CreateChild(s, WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL |
                                   LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                               0, 0, s.Options.SidebarWidth, 100, IDC_SIDEBAR);
    s.Sidebar = AsHandle(sidebar);
    if (sidebar) {
        SubclassControl(sidebar, &SidebarProc, PropSidebarOrig);
        SetDefaultFont(sidebar);
    }
    s.SidebarToggle = AsHandle(CreateChild(s, 0, L"BUTTON", L"<", WS_CHILD | WS_VISIBLE, s.Options.SidebarWidth, 0,
                                           SidebarToggleWidth, 100, IDC_TOGGLE_SIDEBAR));
}

void CreateStatusBar(TViewerState& s, bool dark)
{
    HWND status = CreateChild(s, 0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, IDC_STATUSBAR);
    s.StatusBar = AsHandle(status);
    if (!status) return;
    SetDefaultFont(status);
    SubclassControl(status, &StatusBarDarkProc, PropStatusOrig);
    SetStatusBarDark(status, dark);
}

void CreateTooltips(TViewerState& s)
{
    HWND tip = CreateTooltip(AsHwnd(s.Wnd), AsHwnd(s.Wnd), s.TooltipText);
    s.Tooltip = AsHandle(tip);
    if (tip) SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
    s.SidebarTooltip = AsHandle(CreateTooltip(AsHwnd(s.Sidebar), AsHwnd(s.Sidebar), s.SidebarTooltipText));
}

void InitialSidebarVisibility(TViewerState& s, bool sourceIsFolder)
{
    s.SidebarVisible = sourceIsFolder ? !s.Options.NoSidebarForFolder : !s.Options.NoSidebarForFile;
}

void ReadTCOrigin(TViewerState& s, const TManifestOrigin& origin)
{
    s.TCWindow = origin.TCWindow;
    s.TCPid = origin.TCPid;
    s.TCSide = origin.Side;
}

// Viewers alive in this process. The tile session closes with the last one:
// WinINet must not be called while the library unloads (under the loader lock).
std::atomic<int> LiveViewers{0};

LRESULT OnCreate(HWND wnd, LPARAM lParam)
{
    // The window owns its state from here on: WM_DESTROY frees it, also when
    // creation fails below.
    auto& owner = *static_cast<std::unique_ptr<TViewerState>*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    TViewerState* s = owner.release();
    ++LiveViewers;
    s->Wnd = AsHandle(wnd);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    try {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        const bool dark = IsDarkMode(s->Options, s->TCDarkMode);
        CreateSidebarControls(*s);
        CreateStatusBar(*s, dark);
        UpdateStatusBar(*s);
        if (dark) SetControlsDark(*s, true);
        CreateTooltips(*s);
        UpdateSidebar(*s);
        LayoutChildren(*s, 100);
        StartThumbnailWorkers(*s);
        SetTimer(wnd, TileTimer, static_cast<UINT>(TileTimerInterval(s->Options)), nullptr);
        return 0;
    } catch (...) {
        return -1;  // the window is destroyed again, and its state with it
    }
}

LRESULT OnDestroy(HWND wnd, TViewerState& s)
{
    DetachKeyHook(s);
    s.ViewportSyncPending = false;
    KillTimer(wnd, TileTimer);
    KillTimer(wnd, ViewportSyncTimer);
    // The tooltips are owned by the top-level window, not by the viewer, and
    // would outlive it.
    for (THandle tip : {s.Tooltip, s.SidebarTooltip})
        if (tip) DestroyWindow(AsHwnd(tip));
    s.Tooltip = s.SidebarTooltip = 0;
    SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    // The window owns its state: freed here whether the host closed the
    // viewer or destroyed its own window with the viewer inside.
    delete &s;
    if (--LiveViewers == 0) CloseWinInetSession();
    return 0;
}

LRESULT OnSize(TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    LayoutChildren(s, HIWORD(lParam));
    if (s.ViewportSyncReady && wParam != SIZE_MINIMIZED) ScheduleViewportSync(s);
    Repaint(s, true);
    return 0;
}

LRESULT OnPaint(HWND wnd, TViewerState& s)
{
    TPaintDC dc(wnd);
    if (dc.Get()) PaintBuffered(s, dc.Get());
    return 0;
}

LRESULT OnTimer(TViewerState& s, WPARAM id)
{
    if (id == LoadProgressTimer) {
        UpdateStatusBar(s);
        return 0;
    }
    if (id == ViewportSyncTimer) {
        AutoTransferViewport(s);
        return 0;
    }
    if (UpdateTiles(s)) Repaint(s);
    return 0;
}

LRESULT OnCtlColorListBox(HWND wnd, TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    if (!IsDarkMode(s.Options, s.TCDarkMode)) return DefWindowProcW(wnd, WM_CTLCOLORLISTBOX, wParam, lParam);
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, DarkListText);
    SetBkColor(dc, DarkListColor);
    if (s.DarkListBrush) return static_cast<LRESULT>(s.DarkListBrush);
    return DefWindowProcW(wnd, WM_CTLCOLORLISTBOX, wParam, lParam);
}

LRESULT OnCopyData(HWND wnd, TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    if (AcceptTCReply(s, wParam, lParam)) return 1;
    return DefWindowProcW(wnd, WM_COPYDATA, wParam, lParam);
}

// The new list in place of the old: refitted, listed and with thumbnails.
void ShowNewPhotos(TViewerState& s, std::unique_ptr<TPinshotList> photos, bool sourceIsFolder)
{
    StopThumbnailWorkers(s);
    ForgetHoveredPhoto(s);
    ReplacePhotos(s, std::move(photos));
    InitialSidebarVisibility(s, sourceIsFolder);
    LayoutChildren(s, ClientHeight(s));
    UpdateSidebar(s);
    FitState(s);
    StartThumbnailWorkers(s);
}

// A new source replaces the file manager the viewer answers to.
void TakeNewOrigin(TViewerState& s, const TManifestOrigin& origin)
{
    KillTimer(AsHwnd(s.Wnd), ViewportSyncTimer);
    s.ViewportSyncPending = false;
    ReadTCOrigin(s, origin);
    ResolveOwnTC(s);
}

// The background load has finished: its list replaces the shown one. A list
// without photos and tracks leaves the viewer as it is.
void ShowLoadedPhotos(TViewerState& s)
{
    if (!s.Loading.Load || !s.Loading.Load->Done()) return;  // the notice of a load replaced since
    TViewerLoad finished = std::exchange(s.Loading, TViewerLoad{});
    std::unique_ptr<TPinshotList> photos = finished.Load->TakePhotos();
    finished.Load.reset();
    KillTimer(AsHwnd(s.Wnd), LoadProgressTimer);
    UpdateStatusBar(s);
    if (!photos || (photos->Count() == 0 && photos->Tracks.empty())) return;
    if (finished.Origin) TakeNewOrigin(s, *finished.Origin);
    ShowNewPhotos(s, std::move(photos), finished.SourceIsFolder);
    if (finished.TransferSelection) AutoTransferSelection(s);
    Repaint(s, true);
}

LRESULT DispatchViewerMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_ERASEBKGND) return 1;  // painting covers everything
    if (msg == WM_CREATE) return OnCreate(wnd, lParam);
    TViewerState* s = StateOf(wnd);
    if (!s) return DefWindowProcW(wnd, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY: return OnDestroy(wnd, *s);
    case WM_SIZE: return OnSize(*s, wParam, lParam);
    case WM_PAINT: return OnPaint(wnd, *s);
    case WM_COPYDATA: return OnCopyData(wnd, *s, wParam, lParam);
    case WM_KEYDOWN: return OnKeyDown(*s, wParam, lParam);
    case WM_CHAR: return OnChar(*s, wParam, lParam);
    case WM_COMMAND: return OnCommand(*s, wParam, lParam);
    case WM_TIMER: return OnTimer(*s, wParam);
    case WM_CTLCOLORLISTBOX: return OnCtlColorListBox(wnd, *s, wParam, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(*s, lParam);
    case WM_LBUTTONDOWN: return OnLButtonDown(*s, wParam, lParam);
    case WM_LBUTTONUP: return OnLButtonUp(*s);
    case WM_CAPTURECHANGED: return OnCaptureChanged(*s);
    case WM_LBUTTONDBLCLK: return OnLButtonDblClk(*s, wParam, lParam);
    case WM_MOUSEWHEEL: return OnMouseWheel(*s, wParam, lParam);
    case WM_SETCURSOR: return OnSetCursor(*s, wParam, lParam);
    case WM_THUMBNAIL_READY:
        ThumbnailReadyHandled(*s);
        Repaint(*s);
        return 0;
    case WM_PHOTOS_LOADED: ShowLoadedPhotos(*s); return 0;
    case WM_TC_TRANSFER: ManualTransferSelection(*s); return 0;
    default: return DefWindowProcW(wnd, msg, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK ViewerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const TFloatingPointGuard fpu;
    try {
        return DispatchViewerMessage(wnd, msg, wParam, lParam);
    } catch (...) {
        // An exception must not unwind into the host's message loop.
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }
}

void (*AfterViewerWindowCreated)(HWND wnd) = nullptr;

HWND CreateMapViewer(HWND parent, std::unique_ptr<TPinshotList> photos, const TGeoOptions& options,
                     bool sourceIsFolder, bool tcDark, const TManifestOrigin& origin)
{
    if (!RegisterViewerClass(&ViewerProc)) return nullptr;
    InstallShellSeams();
    auto s = std::make_unique<TViewerState>();
    s->Parent = AsHandle(parent);
    s->Photos = std::move(photos);
    s->Options = options;
    s->TCDarkMode = tcDark;
    ReadTCOrigin(*s, origin);
    // Also with tiles off: the H key may turn them on.
    const bool cacheFolderMade = UseTileCacheFolder(TileCacheFolderFor(s->Options));
    if (s->Options.UseTiles) {
        s->TileCacheUnavailable = !cacheFolderMade;
        TileLoader().TrimDiskCache(TileCacheLimitBytes(s->Options));
    }
    InitialSidebarVisibility(*s, sourceIsFolder);
    RECT r{};
    GetClientRect(parent, &r);
    // WM_CREATE takes the state over; without it s frees the state here.
    HWND wnd = CreateWindowExW(0, WideText(ViewerClassName), nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               r.right - r.left, r.bottom - r.top, parent, nullptr, ViewerInstance(), &s);
    if (!wnd) return nullptr;
    try {
        TViewerState& state = *StateOf(wnd);
        ResolveOwnTC(state);
        AttachKeyHook(state);
        if (AfterViewerWindowCreated) AfterViewerWindowCreated(wnd);
        FitMapViewer(wnd);
        state.ViewportSyncReady = true;
        return wnd;
    } catch (...) {
        DestroyWindow(wnd);  // stops its timers and workers and frees the state with the photos
        return nullptr;
    }
}

bool ReloadMapViewer(HWND wnd, std::unique_ptr<TPinshotList>& photos, bool sourceIsFolder,
                     const TManifestOrigin& origin)
{
    TViewerState* s = StateOf(wnd);
    if (!s) return false;
    TakeNewOrigin(*s, origin);
    ShowNewPhotos(*s, std::move(photos), sourceIsFolder);
    Repaint(*s, true);
    return true;
}

bool LoadMapViewer(HWND wnd, TPhotoSource source, const TGeoOptions& options, bool sourceIsFolder,
                   std::optional<TManifestOrigin> origin)
{
    TViewerState* s = StateOf(wnd);
    if (!s) return false;
    StartPhotoLoad(*s, std::move(source), options, TViewerLoad{nullptr, sourceIsFolder, origin, false});
    return true;
}

void CloseMapViewer(HWND wnd)
{
    if (wnd) DestroyWindow(wnd);  // WM_DESTROY frees the state
}

void FitMapViewer(HWND wnd)
{
    TViewerState* s = StateOf(wnd);
    if (!s) return;
    FitState(*s);
    Repaint(*s, true);
}

void SetTCDarkMode(HWND wnd, bool dark)
{
    TViewerState* s = StateOf(wnd);
    if (!s || s->Options.ColorTheme != ThemeFollowTC || dark == s->TCDarkMode) return;
    s->TCDarkMode = dark;
    HWND sidebar = AsHwnd(s->Sidebar), toggle = AsHwnd(s->SidebarToggle), status = AsHwnd(s->StatusBar);
    SetStatusBarDark(status, dark);
    SetControlsDark(*s, dark);
    for (HWND w : {wnd, sidebar, toggle, status})
        if (w) InvalidateRect(w, nullptr, TRUE);
}
