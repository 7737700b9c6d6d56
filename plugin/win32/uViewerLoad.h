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
// LoadProgressTimer: shows the photos the running load has read since the
// last batch, when it is time (LoadBatchInterval). The first batch that holds
// a positioned photo replaces the shown list and the map fits it unless the
// user has moved it since the load began; later ones are appended. Thumbnails wait for the complete list.
void ShowReadyPhotos(TViewerState& s);
// WM_PHOTOS_LOADED: the rest of the finished load. A list shown in batches is
// completed and fitted again unless the view has changed since the first
// batch; otherwise the list replaces the shown one, fitted unless the view has
// changed since the load began, except that a list without
// photos, tracks and refused entries leaves the viewer as it is. The notice of
// a load replaced since is ignored.
void ShowLoadedPhotos(TViewerState& s);

// The new list in place of the old: fitted unless fit is false, listed and
// with thumbnails.
void ShowNewPhotos(TViewerState& s, std::shared_ptr<TPinshotList> photos, bool sourceIsFolder, bool fit = true);
// A new source replaces the file manager the viewer answers to.
void TakeNewOrigin(TViewerState& s, const TManifestOrigin& origin);
