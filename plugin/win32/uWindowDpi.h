// Dots per inch of a window, also on systems older than per-window DPI.
#pragma once

#include <windows.h>

#include <cstdint>

#include "uPlatform.h"

using TGetDpiForWindow = UINT(WINAPI*)(HWND);

// GetDpiForWindow when user32 has it (looked up on every call), else the
// horizontal logical pixels per inch of the window's device context; 96 when
// neither gives a positive value.
std::int32_t WindowDPI(plat::TWindowHandle wnd);
// WindowDPI with the lookup already done; getDpiForWindow may be null.
std::int32_t WindowDPIWith(TGetDpiForWindow getDpiForWindow, plat::TWindowHandle wnd);
