/*
 * Works out whether the viewer is dark and applies that to two child controls. The sidebar list
 * gets a dark Explorer theme and a brush kept in the viewer state, while the toggle button has its
 * window procedure replaced so that PaintDarkToggle draws it. The button's previous procedure
 * lives in the PropToggleOrig window property, which also marks the button as already switched.
 * Messages other than painting, erasing and destruction go straight on to that procedure.
 */
#include "uTheme.h"

#include <uxtheme.h>

#include "uGdiObjects.h"
#include "uViewerClass.h"
#include "uViewerFont.h"
#include "uWinHelpers.h"

namespace {

constexpr COLORREF DarkToggleFace = RGB(55, 55, 55);
constexpr COLORREF DarkTogglePressed = RGB(20, 20, 20);
constexpr COLORREF DarkToggleBorder = RGB(90, 90, 90);
constexpr COLORREF DarkToggleCaption = RGB(200, 200, 200);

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

void PaintDarkToggle(HWND button)
{
    const TPaintDC paint(button);
    const HDC dc = paint.Get();
    if (!dc) return;
    RECT r{};
    GetClientRect(button, &r);
    // The button answers this through ToggleDarkProc, which hands it to the previous procedure, so
    // the pressed state is still the standard control's own.
    const bool pressed = (SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    {
        // The selections are declared after the brush and pen and so end before them: GDI does not
        // delete an object that is still selected into a DC.
        const TBrush brush = SolidBrush(pressed ? DarkTogglePressed : DarkToggleFace);
        const TPen pen = SolidPen(1, DarkToggleBorder);
        const TSelection selectedBrush(dc, brush.Get());
        const TSelection selectedPen(dc, pen.Get());
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
    }
    // Room for three characters and the terminator; a longer caption is cut.
    wchar_t caption[4] = {};
    GetWindowTextW(button, caption, 4);
    const TViewerState* s = StateOf(GetParent(button));
    const TSelection font(dc, s ? ViewerFont(*s) : GetStockObject(DEFAULT_GUI_FONT));
    const TTextStyle style(dc, DarkToggleCaption);
    DrawTextW(dc, caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

bool IsSystemDarkMode()
{
    const TRegistryKey key(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
    if (!key.Get()) return false;
    DWORD value = 1, size = sizeof value;
    // The short circuit matters: value is looked at only after a successful read, so a missing or
    // oversized entry counts as light.
    return RegQueryValueExW(key.Get(), L"AppsUseLightTheme", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                            &size) == ERROR_SUCCESS &&
           value == 0;
}

bool IsDarkMode(const TGeoOptions& options, bool tcDark)
{
    switch (options.ColorTheme) {
    case ThemeLight: return false;
    case ThemeDark: return true;
    case ThemeFollowTC: return tcDark;
    default: return IsSystemDarkMode();
    }
}

void SetControlsDark(TViewerState& s, bool dark)
{
    HWND sidebar = AsHwnd(s.Sidebar), toggle = AsHwnd(s.SidebarToggle);
    if (dark) {
        if (!s.DarkListBrush) s.DarkListBrush = reinterpret_cast<std::uintptr_t>(CreateSolidBrush(DarkListColor));
        SetWindowTheme(sidebar, L"DarkMode_Explorer", nullptr);
        // The property check keeps a repeated dark call from storing ToggleDarkProc as its own
        // predecessor, which would make CallPrevious recurse.
        if (toggle && !GetPropW(toggle, PropToggleOrig)) SubclassControl(toggle, &ToggleDarkProc, PropToggleOrig);
    } else {
        plat::DeleteGdiObject(s.DarkListBrush);
        // Zeroed so that the next switch to dark creates a new brush instead of reusing a deleted
        // handle.
        s.DarkListBrush = 0;
        SetWindowTheme(sidebar, L"", nullptr);
        if (toggle) RestoreControlProc(toggle, PropToggleOrig);
    }
}

LRESULT CALLBACK ToggleDarkProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
try {
    switch (msg) {
    case WM_PAINT: PaintDarkToggle(wnd); return 0;
    // Claims the background as erased: WM_PAINT fills the whole client area, and erasing first
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_NCDESTROY: return UnsubclassOnDestroy(wnd, PropToggleOrig, msg, wParam, lParam);
    default: return CallPrevious(wnd, PropToggleOrig, msg, wParam, lParam);
    }
} catch (...) {
    // An exception must not leave a window procedure, so the message falls back to the standard
    // handling.
    return CallPrevious(wnd, PropToggleOrig, msg, wParam, lParam);
}
