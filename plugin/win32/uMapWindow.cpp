#include "uMapWindow.h"

#include <algorithm>

#include <commctrl.h>
#include <shellapi.h>
#include <uxtheme.h>

#include "uGdiObjects.h"
#include "uMapPaint.h"
#include "uPhotoSources.h"
#include "uProjection.h"
#include "uShellThumbnail.h"
#include "uSidebar.h"
#include "uTCLink.h"
#include "uThumbnails.h"
#include "uTileCache.h"
#include "uTileFetch.h"
#include "uViewerInput.h"
#include "uWinInetFetch.h"

namespace {

constexpr UINT_PTR TileTimer = 1;
constexpr COLORREF DarkListColor = RGB(28, 28, 28);

bool ClassRegistered = false;
ATOM ViewerClassAtom = 0;

const wchar_t* WideName(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
HWND AsHwnd(THandle h) { return reinterpret_cast<HWND>(h); }
THandle AsHandle(HWND wnd) { return reinterpret_cast<THandle>(wnd); }

// The module that contains the viewer: the plug-in library, or the program
// that links the viewer in directly (tests).
HINSTANCE ViewerInstance()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ViewerProc), &module);
    return module;
}

bool GermanUILanguage() { return (GetUserDefaultUILanguage() & 0x3FF) == LANG_GERMAN; }

// The language decision of new states; tests replace it afterwards.
const bool LanguageInstalled = (IsGermanUserLanguage = &GermanUILanguage, true);

// The system services of the core's seams, unless a test installed its own.
void InstallShellSeams()
{
    if (!TileFetcher) TileFetcher = &WinInetFetch;
    if (!ShellThumbnail) ShellThumbnail = &CreateShellThumbnail;
}

bool RegisterViewerClass()
{
    if (ClassRegistered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &ViewerProc;
    wc.hInstance = ViewerInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = WideName(ViewerClassName);
    ViewerClassAtom = RegisterClassExW(&wc);
    ClassRegistered = ViewerClassAtom != 0;
    return ClassRegistered;
}

void SubclassWindow(HWND wnd, WNDPROC proc, const wchar_t* prop)
{
    SetPropW(wnd, prop, reinterpret_cast<HANDLE>(SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc))));
}

void RestoreWindowProc(HWND wnd, const wchar_t* prop)
{
    HANDLE previous = RemovePropW(wnd, prop);
    if (previous) SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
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
    ti.lpszText = reinterpret_cast<wchar_t*>(text.data());
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    return tip;
}

void CreateSidebarControls(TViewerState& s, bool dark)
{
    HWND sidebar = CreateChild(s, WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL |
                                   LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                               0, 0, s.Options.SidebarWidth, 100, IDC_SIDEBAR);
    s.Sidebar = AsHandle(sidebar);
    if (sidebar) {
        SubclassWindow(sidebar, &SidebarProc, PropSidebarOrig);
        SetDefaultFont(sidebar);
    }
    if (dark) {
        s.DarkListBrush = reinterpret_cast<std::uintptr_t>(CreateSolidBrush(DarkListColor));
        SetWindowTheme(sidebar, L"DarkMode_Explorer", nullptr);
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
    SubclassWindow(status, &StatusBarDarkProc, PropStatusOrig);
    SetPropW(status, PropStatusDark, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dark ? 1 : 0)));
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

int ClientHeight(const TViewerState& s)
{
    RECT r{};
    GetClientRect(AsHwnd(s.Wnd), &r);
    return r.bottom;
}

LRESULT OnCreate(HWND wnd, LPARAM lParam)
{
    auto* s = static_cast<TViewerState*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    s->Wnd = AsHandle(wnd);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    const bool dark = IsDarkMode(s->Options, s->TCDarkMode);
    CreateSidebarControls(*s, dark);
    CreateStatusBar(*s, dark);
    UpdateStatusBar(*s);
    if (dark && s->SidebarToggle) SubclassWindow(AsHwnd(s->SidebarToggle), &ToggleDarkProc, PropToggleOrig);
    CreateTooltips(*s);
    UpdateSidebar(*s);
    LayoutChildren(*s, 100);
    StartThumbnailWorkers(*s);
    SetTimer(wnd, TileTimer, static_cast<UINT>(TileTimerInterval(*s)), nullptr);
    return 0;
}

LRESULT OnDestroy(HWND wnd, TViewerState& s)
{
    DetachKeyHook(s);
    s.ViewportSyncPending = false;
    KillTimer(wnd, TileTimer);
    KillTimer(wnd, ViewportSyncTimer);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    // The window owns its state: freed here whether the host closed the
    // viewer or destroyed its own window with the viewer inside.
    delete &s;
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
    if (id == ViewportSyncTimer) {
        AutoTransferViewport(s);
        return 0;
    }
    const bool loaded = LoadCachedVisibleTiles(s);
    const bool downloaded = DownloadOneVisibleTile(s);
    if (loaded || downloaded) Repaint(s);
    return 0;
}

LRESULT OnCtlColorListBox(HWND wnd, TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    if (!IsDarkMode(s.Options, s.TCDarkMode)) return DefWindowProcW(wnd, WM_CTLCOLORLISTBOX, wParam, lParam);
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, RGB(220, 220, 220));
    SetBkColor(dc, DarkListColor);
    if (s.DarkListBrush) return static_cast<LRESULT>(s.DarkListBrush);
    return DefWindowProcW(wnd, WM_CTLCOLORLISTBOX, wParam, lParam);
}

LRESULT OnCopyData(HWND wnd, TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    if (AcceptTCReply(s, wParam, lParam)) return 1;
    return DefWindowProcW(wnd, WM_COPYDATA, wParam, lParam);
}

// Replaces the photo list; the thumbnail workers must be stopped.
void ReplacePhotos(TViewerState& s, std::unique_ptr<TPinshotList> photos)
{
    s.Photos = std::move(photos);
    s.Selected = -1;
    s.HomeCtrlOnExisting = false;
    s.ExpandedClusterPhoto = -1;
}

// The folder of a file without its trailing separator, except for a drive root.
std::u16string PhotoFolder(const std::u16string& fileName)
{
    const std::size_t cut = fileName.find_last_of(u"\\/");
    if (cut == std::u16string::npos) return {};
    std::u16string folder = fileName.substr(0, cut);
    if (folder.size() == 2 && folder[1] == u':') folder += fileName[cut];
    return folder;
}

}  // namespace

void ForgetHoveredPhoto(TViewerState& s)
{
    s.HoveredPhoto = -1;
    if (s.Tooltip) SendMessageW(AsHwnd(s.Tooltip), TTM_ACTIVATE, FALSE, 0);
}

TViewerState* StateOf(HWND wnd)
{
    // Other windows (Lister's own, for one) may keep their own data in the
    // same slot: only a window of the viewer class carries a state.
    wchar_t name[64];
    if (!wnd || !GetClassNameW(wnd, name, 64) || wcscmp(name, WideName(ViewerClassName)) != 0) return nullptr;
    return reinterpret_cast<TViewerState*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
}

void Repaint(const TViewerState& s, bool erase) { InvalidateRect(AsHwnd(s.Wnd), nullptr, erase ? TRUE : FALSE); }

LRESULT CALLBACK ViewerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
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
    case WM_LBUTTONDBLCLK: return OnLButtonDblClk(*s, wParam, lParam);
    case WM_MOUSEWHEEL: return OnMouseWheel(*s, wParam, lParam);
    case WM_THUMBNAIL_READY: Repaint(*s); return 0;
    case WM_TC_TRANSFER: ManualTransferSelection(*s); return 0;
    default: return DefWindowProcW(wnd, msg, wParam, lParam);
    }
}

HWND CreateMapViewer(HWND parent, std::unique_ptr<TPinshotList> photos, const TGeoOptions& options,
                     bool sourceIsFolder, bool tcDark, const TManifestOrigin& origin)
{
    if (!RegisterViewerClass()) return nullptr;
    InstallShellSeams();
    auto s = std::make_unique<TViewerState>();
    s->Parent = AsHandle(parent);
    s->Photos = std::move(photos);
    s->Options = options;
    s->CurrentBackoffMs = 0;
    s->TCDarkMode = tcDark;
    ReadTCOrigin(*s, origin);
    TrimTileDiskCache(s->Options.MaxBitmaps);
    InitialSidebarVisibility(*s, sourceIsFolder);
    RECT r{};
    GetClientRect(parent, &r);
    HWND wnd = CreateWindowExW(0, WideName(ViewerClassName), nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               r.right - r.left, r.bottom - r.top, parent, nullptr, ViewerInstance(), s.get());
    if (!wnd) return nullptr;
    TViewerState& state = *s.release();  // the window holds it until it is destroyed
    ResolveOwnTC(state);
    AttachKeyHook(state);
    FitMapViewer(wnd);
    state.ViewportSyncReady = true;
    return wnd;
}

bool ReloadMapViewer(HWND wnd, std::unique_ptr<TPinshotList>& photos, bool sourceIsFolder,
                     const TManifestOrigin& origin)
{
    TViewerState* s = StateOf(wnd);
    if (!s) return false;
    KillTimer(wnd, ViewportSyncTimer);
    s->ViewportSyncPending = false;
    ReadTCOrigin(*s, origin);
    ResolveOwnTC(*s);
    StopThumbnailWorkers(*s);
    ForgetHoveredPhoto(*s);
    ReplacePhotos(*s, std::move(photos));
    InitialSidebarVisibility(*s, sourceIsFolder);
    LayoutChildren(*s, ClientHeight(*s));
    UpdateSidebar(*s);
    FitState(*s);
    StartThumbnailWorkers(*s);
    Repaint(*s, true);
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
    if (!s || s->Options.ColorTheme != 3 || dark == s->TCDarkMode) return;
    s->TCDarkMode = dark;
    HWND sidebar = AsHwnd(s->Sidebar), toggle = AsHwnd(s->SidebarToggle), status = AsHwnd(s->StatusBar);
    SetPropW(status, PropStatusDark, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dark ? 1 : 0)));
    if (dark) {
        if (!s->DarkListBrush) s->DarkListBrush = reinterpret_cast<std::uintptr_t>(CreateSolidBrush(DarkListColor));
        SetWindowTheme(sidebar, L"DarkMode_Explorer", nullptr);
        if (toggle && !GetPropW(toggle, PropToggleOrig)) SubclassWindow(toggle, &ToggleDarkProc, PropToggleOrig);
    } else {
        plat::DeleteGdiObject(s->DarkListBrush);
        s->DarkListBrush = 0;
        SetWindowTheme(sidebar, L"", nullptr);
        if (toggle) RestoreWindowProc(toggle, PropToggleOrig);
    }
    for (HWND w : {wnd, sidebar, toggle, status})
        if (w) InvalidateRect(w, nullptr, TRUE);
}

void LayoutChildren(TViewerState& s, int height)
{
    if (s.StatusBar) {
        SendMessageW(AsHwnd(s.StatusBar), WM_SIZE, 0, 0);  // docks itself at the bottom
        UpdateStatusBar(s);
    }
    const int contentHeight = std::max(0, height - StatusBarHeight(s));
    HWND sidebar = AsHwnd(s.Sidebar), toggle = AsHwnd(s.SidebarToggle);
    if (s.SidebarVisible) {
        ShowWindow(sidebar, SW_SHOW);
        MoveWindow(sidebar, 0, 0, s.Options.SidebarWidth, contentHeight, TRUE);
        MoveWindow(toggle, s.Options.SidebarWidth, 0, SidebarToggleWidth, contentHeight, TRUE);
    } else {
        ShowWindow(sidebar, SW_HIDE);
        MoveWindow(toggle, 0, 0, SidebarToggleWidth, contentHeight, TRUE);
    }
    SetWindowTextW(toggle, s.SidebarVisible ? L"<" : L">");
}

void UnregisterViewerClass()
{
    if (!ClassRegistered) return;
    UnregisterClassW(WideName(ViewerClassName), ViewerInstance());
    ClassRegistered = false;
    ViewerClassAtom = 0;
}

void ToggleSidebar(TViewerState& s)
{
    s.SidebarVisible = !s.SidebarVisible;
    LayoutChildren(s, ClientHeight(s));
    ScheduleViewportSync(s);
    Repaint(s);
    SetFocus(AsHwnd(s.Wnd));
}

void OpenSelected(TViewerState& s)
{
    if (s.Selected < 0 || s.Selected >= s.Photos->Count()) return;
    const std::u16string& file = s.Photos->GetPhoto(s.Selected).FileName;
    ShellExecuteW(AsHwnd(s.Wnd), L"open", WideName(file.c_str()), nullptr, nullptr, SW_SHOWNORMAL);
}

void CenterPhotoPreview(TViewerState& s, int index)
{
    if (index < 0 || index >= s.Photos->Count()) return;
    const TPinshot& photo = s.Photos->GetPhoto(index);
    if (!photo.HasPosition) return;
    const int offset = s.Options.LabelCollisionAvoidance ? 0 : (index % 5) * 8;
    int tw = photo.ThumbWidth, th = photo.ThumbHeight;
    if (s.Options.ShowThumbnails == 0 || !photo.Thumbnail.load(std::memory_order_acquire)) tw = th = 12;
    s.CenterX = LonToX(photo.Longitude, s.Zoom) + offset + 11 + tw * 0.5;
    s.CenterY = LatToY(photo.Latitude, s.Zoom);
    if (!s.Options.LabelCollisionAvoidance) s.CenterY += -offset - (th / 2) - 1 + th * 0.5;
}

void LoadCurrentPhotoDirectory(TViewerState& s)
{
    if (s.Photos->Count() == 0) return;
    StopThumbnailWorkers(s);
    ForgetHoveredPhoto(s);
    const int index = s.Selected >= 0 && s.Selected < s.Photos->Count() ? s.Selected : 0;
    auto photos = std::make_unique<TPinshotList>();
    if (!LoadPhotoDirectory(PhotoFolder(s.Photos->GetPhoto(index).FileName), *photos, s.Options)) {
        StartThumbnailWorkers(s);  // the old list stays
        return;
    }
    ReplacePhotos(s, std::move(photos));
    s.SidebarVisible = !s.Options.NoSidebarForFolder;
    LayoutChildren(s, ClientHeight(s));
    UpdateSidebar(s);
    FitState(s);
    StartThumbnailWorkers(s);
    AutoTransferSelection(s);
    Repaint(s);
}
