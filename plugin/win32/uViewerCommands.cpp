/*
 * Carries out viewer actions on the TViewerState it is given: fields are changed first, then the
 * window is laid out or invalidated from them. Opening files and links and copying a position go
 * through ShellSeams(), while CopyToSystemClipboard talks to Windows directly. ReplacePhotos only
 * swaps the list and clears what referred to the old one, so its caller has to refresh the sidebar
 * and the map afterwards.
 */
#include "uViewerCommands.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "map/uAttribution.h"
#include "map/uMapLabels.h"
#include "map/uMapView.h"
#include "map/uProjection.h"
#include "uShellSeams.h"
#include "uSidebar.h"
#include "uStatusBar.h"
#include "uTCLink.h"
#include "uTimelineStrip.h"
#include "uWinHelpers.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerTimeline.h"

void ToggleSidebar(TViewerState& s)
{
    // Flipped before LayoutChildren, which reads the flag to place the controls.
    s.SidebarVisible = !s.SidebarVisible;
    LayoutChildren(s, ClientHeight(s));
    ScheduleViewportSync(s);
    Repaint(s);
    // A click on the toggle button leaves the focus there; taking it back lets key presses reach
    // the viewer window again.
    SetFocus(AsHwnd(s.Wnd));
}

void OpenSelected(TViewerState& s)
{
    // A negative Selected means no photo and returns before the list is touched.
    if (s.Selected < 0 || s.Selected >= s.Photos->Count()) return;
    const std::u16string& file = s.Photos->GetPhoto(s.Selected).FileName;
    ShellSeams().OpenFile(AsHwnd(s.Wnd), L"open", WideText(file), nullptr, nullptr, SW_SHOWNORMAL);
}

void OpenAttributionPage(const TViewerState& s)
{
    const std::u16string& url = AttributionUrl(s.Options, ShownMapStyle(s));
    // The "open" verb launches whatever is registered for the string, programs included, so only
    // web links may get this far.
    if (IsWebUrl(url)) ShellSeams().OpenInBrowser(AsHwnd(s.Wnd), L"open", WideText(url), nullptr, nullptr, SW_SHOWNORMAL);
}

namespace {

const TPinshot* SelectedPositionedPhoto(const TViewerState& s)
{
    if (!s.Photos || s.Selected < 0 || s.Selected >= s.Photos->Count()) return nullptr;
    const TPinshot& photo = s.Photos->GetPhoto(s.Selected);
    return photo.HasPosition ? &photo : nullptr;
}

}  // namespace

bool CopyToSystemClipboard(HWND owner, std::u16string_view text)
{
    // One extra unit for the terminating zero that CF_UNICODETEXT requires: "abc" takes (3 + 1) *
    // 2 = 8 bytes.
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
    // Reached only while the block is still ours: the clipboard did not open or did not take it.
    GlobalFree(memory);
    return false;
}

void CopySelectedPosition(const TViewerState& s)
{
    if (const TPinshot* photo = SelectedPositionedPhoto(s))
        ShellSeams().CopyTextToClipboard(AsHwnd(s.Wnd), PositionClipboardText(photo->Latitude, photo->Longitude));
}

void OpenSelectedOnWebMap(const TViewerState& s)
{
    if (const TPinshot* photo = SelectedPositionedPhoto(s))
        ShellSeams().OpenInBrowser(AsHwnd(s.Wnd), L"open", WideText(WebMapUrl(photo->Latitude, photo->Longitude, s.Zoom)), nullptr,
                      nullptr, SW_SHOWNORMAL);
}

void CenterPhotoPreview(TViewerState& s, int index)
{
    double x = 0, y = 0;
    // On failure the centre stays as it was, so callers may pass -1.
    if (!PreviewCentre(*s.Photos, s.Options, MapViewOf(s), index, x, y)) return;
    s.CenterX = x;
    s.CenterY = y;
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
    // Clamped for a window shorter than its status bar: height 10 with a bar of 22 gives 0, not
    // -12.
    const int contentHeight = std::max(0, height - StatusBarHeight(s));
    HWND sidebar = AsHwnd(s.Sidebar), toggle = AsHwnd(s.SidebarToggle);
    if (s.SidebarVisible) {
        ShowWindow(sidebar, SW_SHOW);
        MoveWindow(sidebar, 0, 0, SidebarWidth(s), contentHeight, TRUE);
        MoveWindow(toggle, SidebarWidth(s), 0, SidebarToggleStrip(s), contentHeight, TRUE);
    } else {
        ShowWindow(sidebar, SW_HIDE);
        // With the sidebar hidden, the toggle strip moves to the left edge so that it can still be
        // clicked.
        MoveWindow(toggle, 0, 0, SidebarToggleStrip(s), contentHeight, TRUE);
    }
    SetWindowTextW(toggle, s.SidebarVisible ? L"<" : L">");
}

int ClientHeight(const TViewerState& s)
{
    RECT r{};
    GetClientRect(AsHwnd(s.Wnd), &r);
    return r.bottom;
}

void ReplacePhotos(TViewerState& s, std::shared_ptr<TPinshotList> photos)
{
    s.Photos = std::move(photos);
    s.TrackLines.Reset();
    // Selected and ExpandedClusterPhoto are indexes into the old list and would point at unrelated
    // photos in the new one.
    s.Selected = -1;
    s.HomeCtrlOnExisting = false;
    s.ExpandedClusterPhoto = -1;
    ResetTimeline(s, PhotoTimeZoneOffsetMinutes(s.Options));
}
