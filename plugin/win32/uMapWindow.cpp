#include "uMapWindow.h"

#include <commctrl.h>

#include <atomic>
#include <utility>

#include "map/uProjection.h"
#include "model/uSeams.h"
#include "photos/uPhotoSources.h"
#include "thumbnails/uThumbnails.h"
#include "tiles/uTileDisk.h"
#include "uDateFormat.h"
#include "uGdiObjects.h"
#include "uMapPaint.h"
#include "uShellSeams.h"
#include "uShellThumbnail.h"
#include "uSidebar.h"
#include "uStatusBar.h"
#include "uTCLink.h"
#include "uTheme.h"
#include "uTimelineStrip.h"
#include "uViewerClass.h"
#include "uViewerCommands.h"
#include "uViewerFont.h"
#include "uViewerInput.h"
#include "uViewerLoad.h"
#include "uWinHelpers.h"
#include "uWinInetFetch.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerMessages.h"
#include "viewer/uViewerTiles.h"
#include "viewer/uViewerTimeline.h"

namespace {

bool GermanUILanguage() { return (GetUserDefaultUILanguage() & 0x3FF) == LANG_GERMAN; }

// The language decision of new states and the shell's thumbnails, installed
// when the library loads; tests replace them afterwards.
const bool LanguageInstalled = (Seams().IsGermanUserLanguage = &GermanUILanguage, true);
const bool ShellThumbnailInstalled = (Seams().ShellThumbnail = &ShellThumbnailWithDeadline, true);
const bool DateFormatInstalled = (Seams().FormatDateTime = &UserDateTime, true);

// The system services of the core's seams, unless a test installed its own.
void InstallShellSeams()
{
    TCoreSeams& seams = Seams();
    if (!seams.TileFetcher) seams.TileFetcher = &WinInetFetch;
}

// The DPI messages, also where the headers predate them.
constexpr UINT DpiChangedMessage = 0x02E0;             // WM_DPICHANGED, top-level windows
constexpr UINT DpiChangedAfterParentMessage = 0x02E3;  // WM_DPICHANGED_AFTERPARENT, child windows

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
        ApplyViewerDpi(*s);  // the children take its font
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
    DestroyTooltips(s);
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

// The window moved to a screen of another scale: fonts, children and map
// follow it; the map keeps its centre and its ground scale (world pixels).
LRESULT OnDpiChanged(TViewerState& s)
{
    const std::int32_t old = s.Dpi;
    ApplyViewerDpi(s);
    if (s.Dpi == old) return 0;
    LayoutChildren(s, ClientHeight(s));
    UpdateSidebar(s);
    ScheduleViewportSync(s);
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
        ShowReadyPhotos(s);
        return 0;
    }
    if (id == ViewportSyncTimer) {
        AutoTransferViewport(s);
        return 0;
    }
    const bool cacheWasUnavailable = s.TileCacheUnavailable;
    if (UpdateTiles(s)) Repaint(s);
    if (s.TileCacheUnavailable != cacheWasUnavailable) UpdateStatusBar(s);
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
    case DpiChangedMessage:
    case DpiChangedAfterParentMessage: return OnDpiChanged(*s);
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
        s->ThumbnailReady->Handled();
        Repaint(*s);
        return 0;
    case WM_PHOTOS_LOADED: ShowLoadedPhotos(*s); return 0;
    case WM_TRACK_LINES_READY:
        s->TrackLines.TakeResult();
        Repaint(*s);
        return 0;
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


HWND CreateMapViewer(HWND parent, std::unique_ptr<TPinshotList> photos, const TGeoOptions& options,
                     bool sourceIsFolder, bool tcDark, const TManifestOrigin& origin)
{
    if (!RegisterViewerClass(&ViewerProc)) return nullptr;
    InstallShellSeams();
    auto s = std::make_unique<TViewerState>();
    s->Parent = AsHandle(parent);
    s->Photos = std::move(photos);
    s->Options = options;
    s->SettingsFile = IniPath();
    s->TCDarkMode = tcDark;
    ReadTCOrigin(*s, origin);
    // Only the name: a loader thread makes the folder once tiles are on.
    UseTileCacheFolder(TileCacheFolderFor(s->Options));
    InitialSidebarVisibility(*s, sourceIsFolder);
    ResetTimeline(*s, PhotoTimeZoneOffsetMinutes(s->Options));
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
        if (ShellSeams().AfterViewerWindowCreated) ShellSeams().AfterViewerWindowCreated(wnd);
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

void CopyMapViewerPosition(HWND wnd)
{
    if (const TViewerState* s = StateOf(wnd)) CopySelectedPosition(*s);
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
