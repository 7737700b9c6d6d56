// The sidebar list box of the photos, and the marker and sidebar tooltips.
#pragma once

#include <windows.h>

#include "viewer/uViewerState.h"

// Window property holding the list box's previous window procedure.
inline constexpr wchar_t PropSidebarOrig[] = L"GeoSbOrig";

// Refills the sidebar from Photos; every item's data is its photo index.
void UpdateSidebar(TViewerState& s);
// Makes photoIndex the only selected photo, in the photos and in the list box.
void SelectPhotoInSidebar(TViewerState& s, int photoIndex);
// Copies the list box selection into the photos' Selected flags.
void ReadSidebarSelection(TViewerState& s);
// Shows, changes or hides the marker tooltip for client point p.
void UpdatePhotoTooltip(TViewerState& s, TPoint p);

LRESULT CALLBACK SidebarProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
