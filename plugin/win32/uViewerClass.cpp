/*
 * Registers the viewer's window class once per module, creates child controls for it and maps a
 * window handle back to its viewer state. The state pointer sits in the window's user data and is
 * trusted only after the class name matches.
 */
#include "uViewerClass.h"

#include "uWinHelpers.h"

namespace {

bool ClassRegistered = false;

}  // namespace

HINSTANCE ViewerInstance()
{
    HMODULE module = nullptr;
    // Looks the module up by an address inside it, which gives the plugin's own handle rather than
    // the host program's. The reference count is unchanged, so nobody has to free it.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&StateOf), &module);
    return module;
}

bool RegisterViewerClass(WNDPROC proc)
{
    if (ClassRegistered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without this style Windows sends no double-click messages, which the timeline needs to clear
    // its range.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = ViewerInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = WideText(ViewerClassName);
    ClassRegistered = RegisterClassExW(&wc) != 0;
    return ClassRegistered;
}

void UnregisterViewerClass()
{
    if (!ClassRegistered) return;
    UnregisterClassW(WideText(ViewerClassName), ViewerInstance());
    ClassRegistered = false;
}

TViewerState* StateOf(HWND wnd)
{
    // Other windows (Lister's own, for one) may keep their own data in the
    // same slot: only a window of the viewer class carries a state.
    wchar_t name[64];
    if (!wnd || !GetClassNameW(wnd, name, 64) || wcscmp(name, WideText(ViewerClassName)) != 0) return nullptr;
    // User data starts at zero, so this is null until a state has been stored; callers must check.
    return reinterpret_cast<TViewerState*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
}

HWND CreateViewerChild(const TViewerState& s, DWORD exStyle, const wchar_t* className, const wchar_t* caption,
                       DWORD style, int x, int y, int width, int height, int id)
{
    // For a child window the menu parameter carries the control id.
    return CreateWindowExW(exStyle, className, caption, style, x, y, width, height, AsHwnd(s.Wnd),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ViewerInstance(), nullptr);
}
