/*
 * Creates the viewer's two-part status bar, fills in its texts and, through its own window
 * procedure, paints it dark and turns a click on the second part into a help toggle.
 * UpdateStatusBar stores the texts in the control, and the dark painting reads them back from
 * there. The dark flag is a window property, set by SetStatusBarDark and looked up by
 * StatusBarDarkProc for each message.
 */
#include "uStatusBar.h"

#include <commctrl.h>
#include <windowsx.h>

#include "uGdiObjects.h"
#include "uMapPaint.h"
#include "uViewerClass.h"
#include "uViewerFont.h"
#include "uWinHelpers.h"
#include "viewer/uSidebarTexts.h"

namespace {

constexpr COLORREF DarkStatusBackground = RGB(32, 32, 32);
constexpr COLORREF DarkStatusText = RGB(220, 220, 220);
constexpr COLORREF DarkStatusSeparator = RGB(72, 72, 72);
constexpr int MaxStatusTextLength = 2047;
constexpr int StatusTextPadding = 12;  // 96-DPI pixels of a part that text does not use

// Click on the "?" part toggles the help overlay.
bool ToggleHelpFromStatusBar(HWND statusBar, LPARAM lParam)
{
    RECT part{};
    // Fails when the bar has no part 1 yet; the click then goes on to the previous procedure.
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

void PaintDarkStatusPart(HWND statusBar, HDC dc, int part)
{
    const int length = LOWORD(SendMessageW(statusBar, SB_GETTEXTLENGTHW, part, 0));
    // SB_GETTEXTW is not told the size of the buffer, so a text longer than its 2047 characters
    // plus terminator has to be refused before the read.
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
    const TViewerState* s = StateOf(GetParent(statusBar));
    // Falls back to a stock font when the parent has no viewer state.
    const TSelection font(dc, s ? ViewerFont(*s) : GetStockObject(DEFAULT_GUI_FONT));
    const TTextStyle style(dc, DarkStatusText);
    PaintDarkStatusPart(statusBar, dc, 0);
    PaintDarkStatusPart(statusBar, dc, 1);
}

}  // namespace

void UpdateStatusBar(TViewerState& s)
{
    if (!s.StatusBar) return;
    RECT client{};
    GetClientRect(AsHwnd(s.StatusBar), &client);
    // A right edge of -1 extends the last part to the end of the bar.
    int parts[2] = {StatusFirstPartRight(client.right, s.Dpi), -1};
    SendTo(s.StatusBar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    // Room for the text inside the part's borders and padding.
    const int room = parts[0] - ScaleForDpi(StatusTextPadding, s.Dpi);
    const std::u16string text = StatusBarText(s, room, ViewerTextMeasure(s));
    SendTo(s.StatusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendTo(s.StatusBar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"?"));
}

void SetStatusBarDark(HWND statusBar, bool dark)
{
    // A flag of 0 is stored as a null handle, so GetPropW gives null both for it and for a missing
    // property, and both mean the standard look. Nothing is invalidated here; the change shows
    // with the next painting.
    SetPropW(statusBar, PropStatusDark, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dark ? 1 : 0)));
}

LRESULT CALLBACK StatusBarDarkProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
try {
    const bool dark = GetPropW(wnd, PropStatusDark) != nullptr;
    switch (msg) {
    case WM_LBUTTONUP:
        if (ToggleHelpFromStatusBar(wnd, lParam)) return 0;
        break;
    case WM_ERASEBKGND:
        if (!dark) break;
        FillClient(wnd, reinterpret_cast<HDC>(wParam), DarkStatusBackground);
        // A nonzero answer tells Windows that the background is done, so it is not erased again in
        // the standard colour.
        return 1;
    case WM_PAINT:
        if (!dark) break;
        PaintDarkStatusBar(wnd);
        return 0;
    case WM_NCDESTROY:
        // Window properties have to be removed before their window is gone, and this is its last
        // message.
        RemovePropW(wnd, PropStatusDark);
        return UnsubclassOnDestroy(wnd, PropStatusOrig, msg, wParam, lParam);
    default: break;
    }
    return CallPrevious(wnd, PropStatusOrig, msg, wParam, lParam);
} catch (...) {
    return CallPrevious(wnd, PropStatusOrig, msg, wParam, lParam);
}

void CreateStatusBar(TViewerState& s, bool dark)
{
    HWND status = CreateViewerChild(s, 0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, IDC_STATUSBAR);
    s.StatusBar = AsHandle(status);
    if (!status) return;
    SetViewerFont(s, status);
    SubclassControl(status, &StatusBarDarkProc, PropStatusOrig);
    // Until this is set, the procedure installed above treats the bar as standard and passes its
    // painting on.
    SetStatusBarDark(status, dark);
}
