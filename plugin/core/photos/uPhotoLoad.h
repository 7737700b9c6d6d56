// A photo source loaded in the background: the listing and the metadata run on
// threads of their own while the viewer stays responsive; the viewer reads the
// progress when it likes, may take the photos read so far in list order, and
// is told once when the list is complete.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "model/uPinshotTypes.h"
#include "photos/uPhotoSources.h"
#include "settings/uOptions.h"

// How long a viewer waits after showing a batch of the photos read before it
// shows the next: at least 150 ms, and longer as the list grows, so that laying
// out the markers again takes a bounded share of the window's time.
std::uint64_t LoadBatchInterval(int photosShown);

// What a load shares with its thread.
struct TPhotoLoadState;

class TPhotoLoad {
public:
    // Starts loading source on a detached thread. onDone runs once, on the
    // load's thread, when the list is complete; never once Cancel has
    // returned. It must be quick (Cancel waits for one that runs).
    TPhotoLoad(TPhotoSource source, const TGeoOptions& options, std::function<void()> onDone,
               TMetadataReader reader = ReadPhotoMetadata);
    // Cancels and returns at once. A thread still reading gives up or ends
    // after the file in hand; the last of the load and its thread frees the
    // state and the list.
    ~TPhotoLoad();
    TPhotoLoad(const TPhotoLoad&) = delete;
    TPhotoLoad& operator=(const TPhotoLoad&) = delete;

    void Cancel();
    // The list is complete; TakePhotos may be called.
    bool Done() const;
    std::int32_t PhotosFound() const;
    std::int32_t PhotosRead() const;
    // Photos whose metadata is read, counted from the first in list order:
    // they may be taken.
    std::int32_t PhotosReady() const;
    // Appends to into the ready photos not taken yet and returns how many;
    // once Done also the rest, the track files and the refused-entry count.
    // From one thread only (the viewer's).
    int TakeReadyPhotos(TPinshotList& into);
    // The loaded list once Done, else nullptr; the load keeps nothing.
    std::unique_ptr<TPinshotList> TakePhotos();

private:
    std::shared_ptr<TPhotoLoadState> state_;
    int taken_ = 0;  // photos handed over by TakeReadyPhotos
    bool restTaken_ = false;
};
