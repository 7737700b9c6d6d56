// The map viewer window: creating it inside Lister's window, showing a new
// photo list in it, closing it, and its window procedure.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "model/uPinshotTypes.h"
#include "photos/uManifest.h"
#include "photos/uPhotoSources.h"
#include "settings/uOptions.h"
#include "viewer/uViewerState.h"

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
// Loads source into an existing viewer in the background, cancelling a load
// that runs; the shown photos stay until the new list is complete. origin:
// the file manager of the new source, none to keep the current one. False
// when wnd is not a viewer.
bool LoadMapViewer(HWND wnd, TPhotoSource source, const TGeoOptions& options, bool sourceIsFolder,
                   std::optional<TManifestOrigin> origin);
// Destroys the window, then frees its state.
void CloseMapViewer(HWND wnd);
// Fits all photos into view and repaints; nothing for a window without state.
void FitMapViewer(HWND wnd);
// Copies the selected photo's position, as Ctrl+C does; nothing for a window
// without state.
void CopyMapViewerPosition(HWND wnd);
// Lister's dark-mode flag; applied when the colour theme follows the file manager.
void SetTCDarkMode(HWND wnd, bool dark);
