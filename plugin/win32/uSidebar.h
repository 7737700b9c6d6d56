// The sidebar list box, the status bar, the marker and sidebar tooltips and
// the dark look of the controls.
#pragma once

#include <windows.h>

#include "uOptions.h"
#include "uViewerState.h"

// Window properties holding a control's previous window procedure, and the
// status bar's dark flag (1 dark, 0 standard look).
inline constexpr wchar_t PropSidebarOrig[] = L"GeoSbOrig";
inline constexpr wchar_t PropStatusOrig[] = L"GeoStOrig";
inline constexpr wchar_t PropStatusDark[] = L"GeoStDark";
inline constexpr wchar_t PropToggleOrig[] = L"GeoTgOrig";

// Windows apps use the dark theme ("AppsUseLightTheme" is 0); false when the
// value cannot be read.
bool IsSystemDarkMode();
// The viewer's dark-mode decision by Options.ColorTheme.
bool IsDarkMode(const TGeoOptions& options, bool tcDark);

// Refills the sidebar from Photos; every item's data is its photo index.
void UpdateSidebar(TViewerState& s);
// Makes photoIndex the only selected photo, in the photos and in the list box.
void SelectPhotoInSidebar(TViewerState& s, int photoIndex);
// Copies the list box selection into the photos' Selected flags.
void ReadSidebarSelection(TViewerState& s);
// Sets the status bar's two parts: the key summary and "?".
void UpdateStatusBar(TViewerState& s);
// Shows, changes or hides the marker tooltip for client point p.
void UpdatePhotoTooltip(TViewerState& s, TPoint p);

LRESULT CALLBACK SidebarProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StatusBarDarkProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ToggleDarkProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
