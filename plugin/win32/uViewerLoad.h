// A new photo list for an open viewer: a source loaded in the background
// (started here, its progress in the status bar, shown here once complete)
// or a list handed over whole.
#pragma once

#include <memory>

#include "model/uPinshotTypes.h"
#include "photos/uManifest.h"
#include "photos/uPhotoSources.h"
#include "settings/uOptions.h"
#include "viewer/uViewerState.h"

// Starts loading source for the viewer, cancelling a load that runs; the
// window gets WM_PHOTOS_LOADED when the list is complete, and the status bar
// shows the progress meanwhile (timer LoadProgressTimer). Tests pass a reader
// of their own.
void StartPhotoLoad(TViewerState& s, TPhotoSource source, const TGeoOptions& options, TViewerLoad how,
                    TMetadataReader reader = ReadPhotoMetadata);
// Loads the folder of the selected photo (else the first) in the background.
void LoadCurrentPhotoDirectory(TViewerState& s);
// WM_PHOTOS_LOADED: the finished load's list replaces the shown one. A list
// without photos, tracks and refused entries leaves the viewer as it is; the
// notice of a load replaced since is ignored.
void ShowLoadedPhotos(TViewerState& s);

// The new list in place of the old: refitted, listed and with thumbnails.
void ShowNewPhotos(TViewerState& s, std::unique_ptr<TPinshotList> photos, bool sourceIsFolder);
// A new source replaces the file manager the viewer answers to.
void TakeNewOrigin(TViewerState& s, const TManifestOrigin& origin);
