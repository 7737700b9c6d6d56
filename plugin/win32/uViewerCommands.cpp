#include "uViewerCommands.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "map/uAttribution.h"
#include "map/uMapLabels.h"
#include "map/uMapView.h"
#include "map/uProjection.h"
#include "photos/uPhotoSources.h"
#include "thumbnails/uThumbnails.h"
#include "uSidebar.h"
#include "uStatusBar.h"
#include "uTCLink.h"
#include "uWinHelpers.h"
#include "viewer/uViewerMap.h"

HINSTANCE(WINAPI* OpenInBrowser)(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, INT) =
    &ShellExecuteW;

namespace {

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
    ShellExecuteW(AsHwnd(s.Wnd), L"open", WideText(file), nullptr, nullptr, SW_SHOWNORMAL);
}

void OpenAttributionPage(const TViewerState& s)
{
    const std::u16string& url = AttributionUrl(s.Options, ShownMapStyle(s));
    if (IsWebUrl(url)) OpenInBrowser(AsHwnd(s.Wnd), L"open", WideText(url), nullptr, nullptr, SW_SHOWNORMAL);
}

namespace {

const TPinshot* SelectedPositionedPhoto(const TViewerState& s)
{
    if (!s.Photos || s.Selected < 0 || s.Selected >= s.Photos->Count()) return nullptr;
    const TPinshot& photo = s.Photos->GetPhoto(s.Selected);
    return photo.HasPosition ? &photo : nullptr;
}

bool CopyToSystemClipboard(HWND owner, std::u16string_view text)
{
    const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
        static_cast<char16_t*>(target)[text.size()] = 0;
        GlobalUnlock(memory);
    }
    if (OpenClipboard(owner)) {
        EmptyClipboard();
        const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;  // the clipboard owns it then
        CloseClipboard();
        if (placed) return true;
    }
    GlobalFree(memory);
    return false;
}

}  // namespace

bool (*CopyTextToClipboard)(HWND owner, std::u16string_view text) = CopyToSystemClipboard;

void CopySelectedPosition(const TViewerState& s)
{
    if (const TPinshot* photo = SelectedPositionedPhoto(s))
        CopyTextToClipboard(AsHwnd(s.Wnd), PositionClipboardText(photo->Latitude, photo->Longitude));
}

void OpenSelectedOnWebMap(const TViewerState& s)
{
    if (const TPinshot* photo = SelectedPositionedPhoto(s))
        OpenInBrowser(AsHwnd(s.Wnd), L"open", WideText(WebMapUrl(photo->Latitude, photo->Longitude, s.Zoom)), nullptr,
                      nullptr, SW_SHOWNORMAL);
}

void CenterPhotoPreview(TViewerState& s, int index)
{
    double x = 0, y = 0;
    if (!PreviewCentre(*s.Photos, s.Options, s.Zoom, index, x, y)) return;
    s.CenterX = x;
    s.CenterY = y;
}

void LoadCurrentPhotoDirectory(TViewerState& s)
{
    if (s.Photos->Count() == 0) return;
    const int index = s.Selected >= 0 && s.Selected < s.Photos->Count() ? s.Selected : 0;
    const std::u16string folder = PhotoFolder(s.Photos->GetPhoto(index).FileName);
    StartPhotoLoad(s, ReadPhotoSource(folder), s.Options, TViewerLoad{nullptr, true, std::nullopt, true});
}

void StartPhotoLoad(TViewerState& s, TPhotoSource source, const TGeoOptions& options, TViewerLoad how)
{
    s.Loading.Load.reset();  // cancels the running load; its notice, if posted, is ignored
    HWND wnd = AsHwnd(s.Wnd);
    s.Loading = std::move(how);
    s.Loading.Load = std::make_unique<TPhotoLoad>(std::move(source), options, [wnd] {
        plat::PostWindowMessage(AsHandle(wnd), WM_PHOTOS_LOADED, 0, 0);
    });
    SetTimer(wnd, LoadProgressTimer, LoadProgressInterval, nullptr);
    UpdateStatusBar(s);
}

void Repaint(const TViewerState& s, bool erase) { InvalidateRect(AsHwnd(s.Wnd), nullptr, erase ? TRUE : FALSE); }

void ForgetHoveredPhoto(TViewerState& s)
{
    s.HoveredPhoto = -1;
    if (s.Tooltip) SendMessageW(AsHwnd(s.Tooltip), TTM_ACTIVATE, FALSE, 0);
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

int ClientHeight(const TViewerState& s)
{
    RECT r{};
    GetClientRect(AsHwnd(s.Wnd), &r);
    return r.bottom;
}

void ReplacePhotos(TViewerState& s, std::unique_ptr<TPinshotList> photos)
{
    s.Photos = std::move(photos);
    s.TrackLines.Reset();
    s.Selected = -1;
    s.HomeCtrlOnExisting = false;
    s.ExpandedClusterPhoto = -1;
}
