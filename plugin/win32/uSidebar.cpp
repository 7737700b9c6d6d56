/*
 * Fills and drives the list box of photos and the two hover tooltips. A photo's row carries the
 * photo's index as item data, which ties rows to photos whatever the row order; track rows carry
 * -1, which the range checks reject. Selection passes both ways between the rows and the photos'
 * Selected flags. SidebarProc sees the list's messages first, takes out the keys meant for the
 * map, follows the mouse for the tooltip and leaves the rest to the previous procedure.
 * CreateSidebarControls has to run before CreateTooltips, which attaches a tool to the list box.
 */
#include "uSidebar.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "map/uMarkerLayout.h"
#include "uGdiObjects.h"
#include "uMapPaint.h"
#include "uViewerClass.h"
#include "uViewerFont.h"
#include "uWinHelpers.h"
#include "viewer/uKeyTable.h"
#include "viewer/uPhotoTimes.h"
#include "viewer/uSidebarTexts.h"
#include "viewer/uViewerMap.h"

namespace {

int PhotoCount(const TViewerState& s) { return s.Photos ? s.Photos->Count() : 0; }

// Item data of the track files' rows, which stand for no photo.
constexpr LPARAM NoPhotoItem = -1;

// Sets the text of the tool that tooltip keeps for window tool (its own id).
void UpdateToolText(HWND tooltip, HWND tool, UINT flags, std::u16string& text)
{
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = flags;
    ti.hwnd = tool;
    // The tooltip control finds its tool by hwnd and uId together, so both must match what
    // CreateTooltip registered.
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    ti.lpszText = WideBuffer(text);
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

// utcMs in the user's time zone and short date and time formats; empty
// texts when Windows cannot convert it.
TDateTimeText LocalDateTimeText(std::int64_t utcMs)
{
    constexpr std::int64_t FileTimeOf1970 = 116444736000000000;  // 100-ns units from 1601
    if (utcMs < 0) return {};
    // One millisecond is 10000 ticks: utcMs 1000 becomes 116444736010000000. Negative times were
    // refused above, so the unsigned cast keeps the value.
    const std::uint64_t ticks = static_cast<std::uint64_t>(utcMs) * 10000 + FileTimeOf1970;
    const FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utcTime{}, localTime{};
    // The null time zone means the one currently set in Windows.
    if (!FileTimeToSystemTime(&utc, &utcTime) || !SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &localTime))
        return {};
    wchar_t date[80] = {}, time[80] = {};
    if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &localTime, nullptr, date, 80, nullptr) <= 0 ||
        GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &localTime, nullptr, time, 80) <= 0)
        return {};
    return {reinterpret_cast<const char16_t*>(date), reinterpret_cast<const char16_t*>(time)};
}

// Keys that act on the map even while the sidebar has the focus.
bool IsViewerKey(WPARAM key)
{
    const TKeyBinding* binding =
        FindKeyBinding(static_cast<std::int32_t>(key), KeyHeld(VK_CONTROL), KeyHeld(VK_SHIFT), true);
    return binding && binding->FromSidebar;
}

// Keeps the tooltip in step with the row under the mouse. LB_ITEMFROMPOINT takes client
// coordinates packed as in WM_MOUSEMOVE, so lParam is passed on unchanged; a nonzero high word in
// the answer means the point is outside the client area.
void TrackSidebarHover(HWND listBox, LPARAM lParam)
{
    TViewerState* s = StateOf(GetParent(listBox));
    if (!s || !s->SidebarTooltip) return;
    const HWND tooltip = AsHwnd(s->SidebarTooltip);
    const LRESULT hit = SendMessageW(listBox, LB_ITEMFROMPOINT, 0, lParam);
    if (HIWORD(hit) != 0) {
        if (s->SidebarHoveredItem >= 0) {
            s->SidebarHoveredItem = -1;
            SendMessageW(tooltip, TTM_POP, 0, 0);
        }
        return;
    }
    const LRESULT data = SendMessageW(listBox, LB_GETITEMDATA, LOWORD(hit), 0);
    // A track row's -1 and LB_ERR both fail the first test. PhotoCount is 0 without Photos, so
    // passing the second one also proves that Photos can be dereferenced below.
    if (data < 0 || data >= PhotoCount(*s) || data == s->SidebarHoveredItem) return;
    s->SidebarHoveredItem = static_cast<int>(data);
    s->SidebarTooltipText = PhotoTooltipText(s->Photos->GetPhoto(s->SidebarHoveredItem));
    UpdateToolText(tooltip, listBox, TTF_IDISHWND, s->SidebarTooltipText);
    // The tool is the whole list box, so moving from row to row does not leave it; the tip of the
    // previous row has to be taken down explicitly.
    SendMessageW(tooltip, TTM_POP, 0, 0);
}

// A tooltip owned by owner with one tool for toolWnd showing text in the viewer's font.
HWND CreateTooltip(const TViewerState& s, HWND owner, HWND toolWnd, std::u16string& text)
{
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0,
                               0, 0, 0, owner, nullptr, ViewerInstance(), nullptr);
    if (!tip) return nullptr;
    SetViewerFont(s, tip);
    text.clear();
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // With TTF_SUBCLASS the tooltip watches the tool window's mouse messages itself, so nobody has
    // to relay them.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = toolWnd;
    ti.uId = reinterpret_cast<UINT_PTR>(toolWnd);
    ti.lpszText = WideBuffer(text);
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    return tip;
}

}  // namespace

void CreateSidebarControls(TViewerState& s)
{
    // LBS_EXTENDEDSEL allows several selected rows, which is why the selection is read and set row
    // by row with LB_GETSEL and LB_SETSEL. LBS_SORT is left out, so that rows stay in the order in
    // which they are added.
    HWND sidebar = CreateViewerChild(s, WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
                                     WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL |
                                         LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                                     0, 0, SidebarWidth(s), 100, IDC_SIDEBAR);
    s.Sidebar = AsHandle(sidebar);
    if (sidebar) {
        SubclassControl(sidebar, &SidebarProc, PropSidebarOrig);
        SetViewerFont(s, sidebar);
    }
    s.SidebarToggle = AsHandle(CreateViewerChild(s, 0, L"BUTTON", L"<", WS_CHILD | WS_VISIBLE, SidebarWidth(s), 0,
                                                 SidebarToggleStrip(s), 100, IDC_TOGGLE_SIDEBAR));
    if (s.SidebarToggle) SetViewerFont(s, AsHwnd(s.SidebarToggle));
}

void CreateTooltips(TViewerState& s)
{
    HWND tip = CreateTooltip(s, AsHwnd(s.Wnd), AsHwnd(s.Wnd), s.TooltipText);
    s.Tooltip = AsHandle(tip);
    // The tool covers the whole viewer window, so an active tip would also appear away from the
    // markers; UpdatePhotoTooltip switches it on and off.
    if (tip) SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
    s.SidebarTooltip = AsHandle(CreateTooltip(s, AsHwnd(s.Sidebar), AsHwnd(s.Sidebar), s.SidebarTooltipText));
}

void DestroyTooltips(TViewerState& s)
{
    for (THandle tip : {s.Tooltip, s.SidebarTooltip})
        if (tip) DestroyWindow(AsHwnd(tip));
    // Cleared handles make a second call harmless and let the checks for a tooltip elsewhere skip
    // it.
    s.Tooltip = s.SidebarTooltip = 0;
}

void InitialSidebarVisibility(TViewerState& s, bool sourceIsFolder)
{
    s.SidebarVisible = sourceIsFolder ? !s.Options.NoSidebarForFolder : !s.Options.NoSidebarForFile;
}

namespace {

// Adds the items of the photos at indices to the list box; the widest text, measured in dc when there is one.
int AddPhotoItems(const TViewerState& s, HWND listBox, HDC dc, const std::vector<int>& indices)
{
    int maxWidth = 0;
    for (const int i : indices) {
        const TPinshot& photo = s.Photos->GetPhoto(i);
        const std::u16string text = SidebarItemText(photo, s.GermanUI);
        const LRESULT item = SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // LB_ADDSTRING answers with a negative value on failure; the row is then left out and the
        // others still follow.
        if (item >= 0) {
            SendMessageW(listBox, LB_SETITEMDATA, static_cast<WPARAM>(item), i);
            // UpdateSidebar empties the list, which loses the selection with the rows, so it is
            // restored from the photos' flags.
            if (photo.Selected) SendMessageW(listBox, LB_SETSEL, TRUE, item);
        }
        if (dc) maxWidth = std::max(maxWidth, MeasureText(dc, text));
    }
    return maxWidth;
}

// Adds a margin to the widest text. AppendSidebarPhotos subtracts the same margin to get the text
// width back, so the two must change together.
void SetSidebarExtent(const TViewerState& s, HWND listBox, int maxWidth)
{
    SendMessageW(listBox, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(maxWidth + ScaleForDpi(16, s.Dpi)), 0);
}

}  // namespace

void UpdateSidebar(TViewerState& s)
{
    const HWND listBox = AsHwnd(s.Sidebar);
    if (!listBox) return;
    // The hovered item's tooltip belongs to the old list.
    s.SidebarHoveredItem = -1;
    if (s.SidebarTooltip) SendMessageW(AsHwnd(s.SidebarTooltip), TTM_POP, 0, 0);
    // Without redrawing in between, so that long lists fill quickly.
    SendMessageW(listBox, WM_SETREDRAW, FALSE, 0);
    SendMessageW(listBox, LB_RESETCONTENT, 0, 0);
    int maxWidth = 0;
    {
        // Measured in the list's own font, so that the scroll range covers the longest row.
        const TWindowDC dc(listBox);
        const TSelection font(dc.Get(), dc.Get() ? ViewerFont(s) : nullptr);
        maxWidth = AddPhotoItems(s, listBox, dc.Get(), SidebarPhotoOrder(s));
        // Gives the loop below an empty list to run over when there are no Photos.
        const TTrackList noTracks;
        for (const TTrack& track : s.Photos ? s.Photos->Tracks : noTracks) {
            const std::u16string text = TrackSidebarText(track, s.GermanUI, LocalDateTimeText);
            const LRESULT item = SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            // Without this the item data would stay 0 and the row would pass for photo 0.
            if (item >= 0) SendMessageW(listBox, LB_SETITEMDATA, static_cast<WPARAM>(item), NoPhotoItem);
            if (dc.Get()) maxWidth = std::max(maxWidth, MeasureText(dc.Get(), text));
        }
    }
    SetSidebarExtent(s, listBox, maxWidth);
    SendMessageW(listBox, WM_SETREDRAW, TRUE, 0);
    // Switching redrawing on again paints nothing by itself, so the filled list is invalidated as
    // a whole.
    InvalidateRect(listBox, nullptr, TRUE);
}

// Leaves the existing rows and their selection as they are. A first at or beyond the photo count
// adds nothing.
void AppendSidebarPhotos(TViewerState& s, int first)
{
    const HWND listBox = AsHwnd(s.Sidebar);
    if (!listBox) return;
    const int pad = ScaleForDpi(16, s.Dpi);
    // Recovers the widest text so far from the stored extent: with a margin of 16, an extent of
    // 216 gives 200, and an extent of 0 gives -16, which is raised to 0. Only the new rows then
    // need measuring.
    int maxWidth = std::max(0, static_cast<int>(SendMessageW(listBox, LB_GETHORIZONTALEXTENT, 0, 0)) - pad);
    {
        const TWindowDC dc(listBox);
        const TSelection font(dc.Get(), dc.Get() ? ViewerFont(s) : nullptr);
        // In list order while the load runs; the sidebar is sorted once it is complete.
        std::vector<int> added;
        for (int i = first; i < PhotoCount(s); ++i)
            if (SidebarListsPhoto(s, s.Photos->GetPhoto(i))) added.push_back(i);
        maxWidth = std::max(maxWidth, AddPhotoItems(s, listBox, dc.Get(), added));
    }
    SetSidebarExtent(s, listBox, maxWidth);
}

// The photos' flags are set first, so they hold even without a sidebar or when the photo has no
// row; in both cases the list box is left alone. Otherwise the row is searched by its item data,
// since row number and photo index can differ.
void SelectPhotoInSidebar(TViewerState& s, int photoIndex)
{
    for (int i = 0; i < PhotoCount(s); ++i) s.Photos->GetPhoto(i).Selected = i == photoIndex;
    if (!s.Sidebar) return;
    const LRESULT count = SendTo(s.Sidebar, LB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        if (SendTo(s.Sidebar, LB_GETITEMDATA, static_cast<WPARAM>(item), 0) != photoIndex) continue;
        // Item -1 stands for all rows, so this clears the whole selection before the one row is
        // set.
        SendTo(s.Sidebar, LB_SETSEL, FALSE, -1);
        SendTo(s.Sidebar, LB_SETSEL, TRUE, item);
        // Moves the caret as well, so that the keyboard continues from this row; FALSE scrolls the
        // list until the row is fully visible.
        SendTo(s.Sidebar, LB_SETCARETINDEX, static_cast<WPARAM>(item), FALSE);
        return;
    }
}

// Writes only the flags of photos that have a row; a photo the sidebar does not list keeps the
// flag it had.
void ReadSidebarSelection(TViewerState& s)
{
    if (!s.Sidebar) return;
    const LRESULT count = SendTo(s.Sidebar, LB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        const LRESULT data = SendTo(s.Sidebar, LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
        // LB_GETSEL is positive for a selected row, 0 for an unselected one and negative on
        // failure, which therefore counts as unselected.
        if (data >= 0 && data < PhotoCount(s))
            s.Photos->GetPhoto(static_cast<int>(data)).Selected = SendTo(s.Sidebar, LB_GETSEL, static_cast<WPARAM>(item), 0) > 0;
    }
}

void UpdatePhotoTooltip(TViewerState& s, TPoint p)
{
    // With file names shown on the map no marker counts as hovered, and the tooltip stays off.
    const int index = s.Options.ShowFileNames ? -1 : PhotoAtPoint(MarkerSceneOf(s), p, ViewerTextMeasure(s));
    // Mouse moves within the same marker, or between markers, end here without touching the
    // tooltip.
    if (index == s.HoveredPhoto) return;
    s.HoveredPhoto = index;
    const HWND tooltip = AsHwnd(s.Tooltip);
    if (tooltip) SendMessageW(tooltip, TTM_ACTIVATE, index >= 0, 0);
    if (index < 0 || index >= PhotoCount(s)) return;
    s.TooltipText = PhotoTooltipText(s.Photos->GetPhoto(index));
    if (tooltip) UpdateToolText(tooltip, AsHwnd(s.Wnd), TTF_IDISHWND | TTF_SUBCLASS, s.TooltipText);
}

LRESULT CALLBACK SidebarProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
try {
    // The character that a passed-on key press produces would otherwise make
    // the list jump to a matching name.
    static thread_local bool keyPassedOn = false;
    switch (msg) {
    case WM_KEYDOWN:
        // Set afresh on each key press, so that a passed-on key that produces no character cannot
        // swallow the character of a later key.
        keyPassedOn = IsViewerKey(wParam);
        if (keyPassedOn) {
            SendMessageW(GetParent(wnd), msg, wParam, lParam);
            return 0;
        }
        break;
    case WM_CHAR:
        if (keyPassedOn) {
            keyPassedOn = false;
            return 0;
        }
        // Handled as a character because the key that types it differs between keyboard layouts.
        if (wParam == '?') {
            SendMessageW(GetParent(wnd), msg, wParam, lParam);
            return 0;
        }
        break;
    case WM_MOUSEMOVE: TrackSidebarHover(wnd, lParam); break;
    case WM_NCDESTROY: return UnsubclassOnDestroy(wnd, PropSidebarOrig, msg, wParam, lParam);
    default: break;
    }
    return CallPrevious(wnd, PropSidebarOrig, msg, wParam, lParam);
} catch (...) {
    return CallPrevious(wnd, PropSidebarOrig, msg, wParam, lParam);
}
