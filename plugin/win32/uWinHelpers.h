// Small conversions and window helpers every part of the Win32 shell uses:
// handle casts, key state, UTF-16 text (uWinText.h) and the previous window procedure of a subclassed control.
#pragma once

#include <windows.h>

#include <float.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "uWinText.h"

inline HWND AsHwnd(std::uintptr_t handle) { return reinterpret_cast<HWND>(handle); }
inline std::uintptr_t AsHandle(HWND wnd) { return reinterpret_cast<std::uintptr_t>(wnd); }

// SendMessageW to a window kept as a plain handle value.
inline LRESULT SendTo(std::uintptr_t wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(AsHwnd(wnd), msg, wParam, lParam);
}

// The key is held down now (GetKeyState's high bit).
inline bool KeyHeld(int key) { return GetKeyState(key) < 0; }

// Replaces wnd's window procedure by proc and keeps the previous one in property prop.
inline void SubclassControl(HWND wnd, WNDPROC proc, const wchar_t* prop)
{
    SetPropW(wnd, prop, reinterpret_cast<HANDLE>(SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc))));
}

// Puts back the window procedure kept in property prop.
inline void RestoreControlProc(HWND wnd, const wchar_t* prop)
{
    HANDLE previous = RemovePropW(wnd, prop);
    if (previous) SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
}

// WM_NCDESTROY of a subclassed control: puts the previous procedure back,
// removes its property (properties must not outlive their window) and passes
// the message on.
inline LRESULT UnsubclassOnDestroy(HWND wnd, const wchar_t* prop, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const auto previous = reinterpret_cast<WNDPROC>(RemovePropW(wnd, prop));
    if (!previous) return DefWindowProcW(wnd, msg, wParam, lParam);
    SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    return CallWindowProcW(previous, wnd, msg, wParam, lParam);
}

// Passes a message on to the window procedure kept in property prop.
inline LRESULT CallPrevious(HWND wnd, const wchar_t* prop, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(wnd, prop));
    return previous ? CallWindowProcW(previous, wnd, msg, wParam, lParam) : DefWindowProcW(wnd, msg, wParam, lParam);
}

// Masks every floating-point exception while the plug-in runs on the host's
// thread, and gives the host its own control word back afterwards: a host that
// unmasked them would otherwise fault in the map arithmetic.
class TFloatingPointGuard {
public:
    TFloatingPointGuard() : saved_(_controlfp(0, 0)) { _controlfp(_MCW_EM, _MCW_EM); }
    ~TFloatingPointGuard() { _controlfp(saved_, _MCW_EM); }
    TFloatingPointGuard(const TFloatingPointGuard&) = delete;
    TFloatingPointGuard& operator=(const TFloatingPointGuard&) = delete;

private:
    unsigned saved_;
};
