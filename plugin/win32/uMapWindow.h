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
