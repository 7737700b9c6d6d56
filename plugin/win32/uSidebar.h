// The sidebar list box of the photos, and the marker and sidebar tooltips.
#pragma once

#include <windows.h>

#include "viewer/uViewerState.h"

// Window property holding the list box's previous window procedure.
inline constexpr wchar_t PropSidebarOrig[] = L"GeoSbOrig";

// Creates the sidebar list box and its toggle strip (s.Sidebar, s.SidebarToggle).
void CreateSidebarControls(TViewerState& s);
// Creates the marker tooltip (inactive until a marker is hovered) and the
// sidebar's tooltip; after the sidebar.
void CreateTooltips(TViewerState& s);
// Destroys both tooltips: the top-level window owns them, not the viewer, so
// they would outlive it.
void DestroyTooltips(TViewerState& s);
// Shows or hides the sidebar as the settings want for a folder or a file.
void InitialSidebarVisibility(TViewerState& s, bool sourceIsFolder);
// Refills the sidebar from Photos in SidebarPhotoOrder; every item's data is
// its photo index.
void UpdateSidebar(TViewerState& s);
// Adds the items of photos first.. of Photos at the end of the sidebar (a load
// that shows its photos as they are read); the track files come with UpdateSidebar.
void AppendSidebarPhotos(TViewerState& s, int first);
// Makes photoIndex the only selected photo, in the photos and in the list box.
void SelectPhotoInSidebar(TViewerState& s, int photoIndex);
// Copies the list box selection into the photos' Selected flags.
void ReadSidebarSelection(TViewerState& s);
// Shows, changes or hides the marker tooltip for client point p.
void UpdatePhotoTooltip(TViewerState& s, TPoint p);

LRESULT CALLBACK SidebarProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
