#include "uSidebar.h"

bool IsSystemDarkMode() { return false; }
bool IsDarkMode(const TGeoOptions&, bool) { return false; }
void UpdateSidebar(TViewerState&) {}
void SelectPhotoInSidebar(TViewerState&, int) {}
void ReadSidebarSelection(TViewerState&) {}
void UpdateStatusBar(TViewerState&) {}
void UpdatePhotoTooltip(TViewerState&, TPoint) {}
LRESULT CALLBACK SidebarProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(wnd, msg, wParam, lParam); }
LRESULT CALLBACK StatusBarDarkProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(wnd, msg, wParam, lParam); }
LRESULT CALLBACK ToggleDarkProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(wnd, msg, wParam, lParam); }
