// The map viewer window: creating it inside Lister's window, showing a new
// photo list in it, closing it, and its window procedure.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "uManifest.h"
#include "uOptions.h"
#include "uPinshotTypes.h"
#include "uViewerState.h"

// The state of a viewer window, or nullptr outside WM_CREATE..WM_DESTROY and
// for windows of other classes.
TViewerState* StateOf(HWND wnd);
LRESULT CALLBACK ViewerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Creates the viewer as a child filling parent's client area; 0 on failure.
// Takes the photos in every case. origin: the file manager a manifest came
// from (LiveTCOrigin), all 0 when unknown.
HWND CreateMapViewer(HWND parent, std::unique_ptr<TPinshotList> photos, const TGeoOptions& options,
                     bool sourceIsFolder, bool tcDark, const TManifestOrigin& origin);
// Shows a new photo list in an existing viewer. True when wnd is a viewer; it
// then owns the list (photos is left empty). False leaves photos to the caller.
bool ReloadMapViewer(HWND wnd, std::unique_ptr<TPinshotList>& photos, bool sourceIsFolder,
                     const TManifestOrigin& origin);
// Destroys the window, then frees its state.
void CloseMapViewer(HWND wnd);
// Fits all photos into view and repaints; nothing for a window without state.
void FitMapViewer(HWND wnd);
// Lister's dark-mode flag; applied when the colour theme follows the file manager.
void SetTCDarkMode(HWND wnd, bool dark);
// Places sidebar, toggle strip and status bar for a client height.
void LayoutChildren(TViewerState& s, int height);
// Removes the window class when the library unloads.
void UnregisterViewerClass();

// Commands of the window procedure.
void ToggleSidebar(TViewerState& s);
void OpenSelected(TViewerState& s);
void CenterPhotoPreview(TViewerState& s, int index);
void LoadCurrentPhotoDirectory(TViewerState& s);

// Invalidates the whole viewer.
void Repaint(const TViewerState& s, bool erase = false);
// No marker under the mouse any more: HoveredPhoto -1, marker tooltip off.
void ForgetHoveredPhoto(TViewerState& s);
