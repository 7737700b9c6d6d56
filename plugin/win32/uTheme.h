// The dark look of the viewer: deciding it from the colour theme setting, and
// giving the sidebar list and its toggle strip their dark colours.
#pragma once

#include <windows.h>

#include "settings/uOptions.h"
#include "viewer/uViewerState.h"

inline constexpr COLORREF DarkListColor = RGB(28, 28, 28);
inline constexpr COLORREF DarkListText = RGB(220, 220, 220);
// Window property holding the toggle strip's previous window procedure.
inline constexpr wchar_t PropToggleOrig[] = L"GeoTgOrig";

// Windows apps use the dark theme ("AppsUseLightTheme" is 0); false when the
// value cannot be read.
bool IsSystemDarkMode();
// The viewer's dark-mode decision by Options.ColorTheme.
bool IsDarkMode(const TGeoOptions& options, bool tcDark);

// Switches the sidebar list and the toggle strip to the dark or the standard look.
void SetControlsDark(TViewerState& s, bool dark);

LRESULT CALLBACK ToggleDarkProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
