#include "uSidebar.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "uGdiObjects.h"
#include "uMapWindow.h"
#include "uMarkerLayout.h"
#include "uSidebarTexts.h"
#include "uViewerInput.h"

namespace {

constexpr COLORREF DarkStatusBackground = RGB(32, 32, 32);
constexpr COLORREF DarkStatusText = RGB(220, 220, 220);
constexpr COLORREF DarkStatusSeparator = RGB(72, 72, 72);
constexpr COLORREF DarkToggleFace = RGB(55, 55, 55);
constexpr COLORREF DarkTogglePressed = RGB(20, 20, 20);
constexpr COLORREF DarkToggleBorder = RGB(90, 90, 90);
constexpr COLORREF DarkToggleCaption = RGB(200, 200, 200);
constexpr int MaxStatusTextLength = 2047;

// A registry key opened for reading values; closed in the destructor.
class TRegistryKey {
public:
    TRegistryKey(HKEY root, const wchar_t* path)
    {
        if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~TRegistryKey()
    {
        if (key_) RegCloseKey(key_);
    }
    TRegistryKey(const TRegistryKey&) = delete;
    TRegistryKey& operator=(const TRegistryKey&) = delete;

    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

LRESULT CallPrevious(HWND wnd, const wchar_t* prop, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(wnd, prop));
    return previous ? CallWindowProcW(previous, wnd, msg, wParam, lParam) : DefWindowProcW(wnd, msg, wParam, lParam);
}

LRESULT Send(std::uintptr_t wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(AsHWND(wnd), msg, wParam, lParam);
}

int PhotoCount(const TViewerState& s) { return s.Photos ? s.Photos->Count() : 0; }

// Sets the text of the tool that tooltip keeps for window tool (its own id).
void UpdateToolText(HWND tooltip, HWND tool, UINT flags, std::u16string& text)
{
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = flags;
    ti.hwnd = tool;
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    ti.lpszText = reinterpret_cast<wchar_t*>(text.data());
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

bool KeyHeld(int key) { return GetKeyState(key) < 0; }

// Keys that act on the map even while the sidebar has the focus.
bool IsViewerKey(WPARAM key)
{
    if (key == VK_ESCAPE || (key >= '1' && key <= '8')) return true;
    switch (key) {
    case 'D': case 'F': case 'H': case 'I': case 'M': case 'T': return true;
    default: return false;
    }
}

void TrackSidebarHover(HWND listBox, LPARAM lParam)
{
    TViewerState* s = StateOf(GetParent(listBox));
    if (!s || !s->SidebarTooltip) return;
    const HWND tooltip = AsHWND(s->SidebarTooltip);
    const LRESULT hit = SendMessageW(listBox, LB_ITEMFROMPOINT, 0, lParam);
    if (HIWORD(hit) != 0) {
        if (s->SidebarHoveredItem >= 0) {
            s->SidebarHoveredItem = -1;
            SendMessageW(tooltip, TTM_POP, 0, 0);
        }
        return;
    }
    const LRESULT data = SendMessageW(listBox, LB_GETITEMDATA, LOWORD(hit), 0);
    if (data < 0 || data >= PhotoCount(*s) || data == s->SidebarHoveredItem) return;
    s->SidebarHoveredItem = static_cast<int>(data);
    s->SidebarTooltipText = s->Photos->GetPhoto(s->SidebarHoveredItem).DisplayName;
    UpdateToolText(tooltip, listBox, TTF_IDISHWND, s->SidebarTooltipText);
    SendMessageW(tooltip, TTM_POP, 0, 0);
}

// Click on the "?" part toggles the help overlay.
bool ToggleHelpFromStatusBar(HWND statusBar, LPARAM lParam)
{
    RECT part{};
    if (!SendMessageW(statusBar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part))) return false;
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!PtInRect(&part, p)) return false;
    const HWND viewer = GetParent(statusBar);
    if (TViewerState* s = StateOf(viewer)) {
        s->HelpVisible = !s->HelpVisible;
        SetFocus(viewer);
        InvalidateRect(viewer, nullptr, FALSE);
        InvalidateRect(statusBar, nullptr, FALSE);
    }
    return true;
}

void FillClient(HWND wnd, HDC dc, COLORREF color)
{
    RECT client{};
    GetClientRect(wnd, &client);
    const TBrush brush = SolidBrush(color);
    if (brush) FillRect(dc, &client, brush.Get());
}

void PaintDarkStatusPart(HWND statusBar, HDC dc, int part)
{
    const int length = LOWORD(SendMessageW(statusBar, SB_GETTEXTLENGTHW, part, 0));
    if (length == 0 || length > MaxStatusTextLength) return;
    wchar_t text[MaxStatusTextLength + 1] = {};
    SendMessageW(statusBar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
    RECT r{};
    SendMessageW(statusBar, SB_GETRECT, part, reinterpret_cast<LPARAM>(&r));
    if (part == 1) {
        const TPen pen = SolidPen(1, DarkStatusSeparator);
        const TSelection selected(dc, pen.Get());
        MoveToEx(dc, r.left, r.top, nullptr);
        LineTo(dc, r.left, r.bottom);
    }
    r.left += 4;
    r.right -= 4;
    DrawTextW(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (part == 0 ? DT_LEFT : DT_CENTER));
}

void PaintDarkStatusBar(HWND statusBar)
{
    const TPaintDC paint(statusBar);
    const HDC dc = paint.Get();
    if (!dc) return;
    FillClient(statusBar, dc, DarkStatusBackground);
    const TSelection font(dc, GetStockObject(DEFAULT_GUI_FONT));
    const TTextStyle style(dc, DarkStatusText);
    PaintDarkStatusPart(statusBar, dc, 0);
    PaintDarkStatusPart(statusBar, dc, 1);
}

void PaintDarkToggle(HWND button)
{
    const TPaintDC paint(button);
    const HDC dc = paint.Get();
    if (!dc) return;
    RECT r{};
    GetClientRect(button, &r);
    const bool pressed = (SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    {
        const TBrush brush = SolidBrush(pressed ? DarkTogglePressed : DarkToggleFace);
        const TPen pen = SolidPen(1, DarkToggleBorder);
        const TSelection selectedBrush(dc, brush.Get());
        const TSelection selectedPen(dc, pen.Get());
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
    }
    wchar_t caption[4] = {};
    GetWindowTextW(button, caption, 4);
    const TSelection font(dc, GetStockObject(DEFAULT_GUI_FONT));
    const TTextStyle style(dc, DarkToggleCaption);
    DrawTextW(dc, caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

bool IsSystemDarkMode()
{
    const TRegistryKey key(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
    if (!key.Get()) return false;
    DWORD value = 1, size = sizeof value;
    return RegQueryValueExW(key.Get(), L"AppsUseLightTheme", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                            &size) == ERROR_SUCCESS &&
           value == 0;
}

bool IsDarkMode(const TGeoOptions& options, bool tcDark)
{
    switch (options.ColorTheme) {
    case 1: return false;
    case 2: return true;
    case 3: return tcDark;
    default: return IsSystemDarkMode();
    }
}

void UpdateSidebar(TViewerState& s)
{
    const HWND listBox = AsHWND(s.Sidebar);
    if (!listBox) return;
    // Without redrawing in between, so that long lists fill quickly.
    SendMessageW(listBox, WM_SETREDRAW, FALSE, 0);
    SendMessageW(listBox, LB_RESETCONTENT, 0, 0);
    int maxWidth = 0;
    {
        const TWindowDC dc(listBox);
        for (int i = 0; i < PhotoCount(s); ++i) {
            const TPinshot& photo = s.Photos->GetPhoto(i);
            if (!SidebarListsPhoto(s, photo)) continue;
            const std::u16string text = SidebarItemText(photo);
            const LRESULT item = SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            if (item >= 0) {
                SendMessageW(listBox, LB_SETITEMDATA, static_cast<WPARAM>(item), i);
                if (photo.Selected) SendMessageW(listBox, LB_SETSEL, TRUE, item);
            }
            if (dc.Get()) maxWidth = std::max(maxWidth, MeasureText(dc.Get(), text));
        }
    }
    SendMessageW(listBox, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(maxWidth + 16), 0);
    SendMessageW(listBox, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(listBox, nullptr, TRUE);
}

void SelectPhotoInSidebar(TViewerState& s, int photoIndex)
{
    for (int i = 0; i < PhotoCount(s); ++i) s.Photos->GetPhoto(i).Selected = i == photoIndex;
    if (!s.Sidebar) return;
    const LRESULT count = Send(s.Sidebar, LB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        if (Send(s.Sidebar, LB_GETITEMDATA, static_cast<WPARAM>(item), 0) != photoIndex) continue;
        Send(s.Sidebar, LB_SETSEL, FALSE, -1);
        Send(s.Sidebar, LB_SETSEL, TRUE, item);
        Send(s.Sidebar, LB_SETCARETINDEX, static_cast<WPARAM>(item), FALSE);
        return;
    }
}

void ReadSidebarSelection(TViewerState& s)
{
    if (!s.Sidebar) return;
    const LRESULT count = Send(s.Sidebar, LB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        const LRESULT data = Send(s.Sidebar, LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
        if (data >= 0 && data < PhotoCount(s))
            s.Photos->GetPhoto(static_cast<int>(data)).Selected = Send(s.Sidebar, LB_GETSEL, static_cast<WPARAM>(item), 0) > 0;
    }
}

void UpdateStatusBar(TViewerState& s)
{
    if (!s.StatusBar) return;
    RECT client{};
    GetClientRect(AsHWND(s.StatusBar), &client);
    int parts[2] = {StatusFirstPartRight(client.right), -1};
    Send(s.StatusBar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    const std::u16string text = StatusBarText(s);
    Send(s.StatusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Send(s.StatusBar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"?"));
}

void UpdatePhotoTooltip(TViewerState& s, TPoint p)
{
    const int index = s.Options.ShowFileNames ? -1 : PhotoAtPoint(s, p, ViewerTextMeasure(s));
    if (index == s.HoveredPhoto) return;
    s.HoveredPhoto = index;
    const HWND tooltip = AsHWND(s.Tooltip);
    if (tooltip) SendMessageW(tooltip, TTM_ACTIVATE, index >= 0, 0);
    if (index < 0 || index >= PhotoCount(s)) return;
    s.TooltipText = s.Photos->GetPhoto(index).DisplayName;
    if (tooltip) UpdateToolText(tooltip, AsHWND(s.Wnd), TTF_IDISHWND | TTF_SUBCLASS, s.TooltipText);
}

LRESULT CALLBACK SidebarProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
        if ((wParam == 'S' && KeyHeld(VK_CONTROL) && KeyHeld(VK_SHIFT)) || IsViewerKey(wParam)) {
            SendMessageW(GetParent(wnd), msg, wParam, lParam);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == '?') {
            SendMessageW(GetParent(wnd), msg, wParam, lParam);
            return 0;
        }
        break;
    case WM_MOUSEMOVE: TrackSidebarHover(wnd, lParam); break;
    default: break;
    }
    return CallPrevious(wnd, PropSidebarOrig, msg, wParam, lParam);
}

LRESULT CALLBACK StatusBarDarkProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const bool dark = GetPropW(wnd, PropStatusDark) != nullptr;
    switch (msg) {
    case WM_LBUTTONUP:
        if (ToggleHelpFromStatusBar(wnd, lParam)) return 0;
        break;
    case WM_ERASEBKGND:
        if (!dark) break;
        FillClient(wnd, reinterpret_cast<HDC>(wParam), DarkStatusBackground);
        return 1;
    case WM_PAINT:
        if (!dark) break;
        PaintDarkStatusBar(wnd);
        return 0;
    default: break;
    }
    return CallPrevious(wnd, PropStatusOrig, msg, wParam, lParam);
}

LRESULT CALLBACK ToggleDarkProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: PaintDarkToggle(wnd); return 0;
    case WM_ERASEBKGND: return 1;
    default: return CallPrevious(wnd, PropToggleOrig, msg, wParam, lParam);
    }
}
