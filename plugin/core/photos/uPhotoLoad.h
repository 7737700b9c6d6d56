// A photo source loaded in the background: the listing and the metadata run on
// threads of their own while the viewer stays responsive; the viewer reads the
// progress when it likes and is told once when the list is complete.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "model/uPinshotTypes.h"
#include "photos/uPhotoSources.h"
#include "settings/uOptions.h"
#include "uPlatform.h"

class TPhotoLoad {
public:
    // Starts loading source. onDone runs once, on the load's thread, when the
    // list is complete; never after Cancel or for a cancelled load.
    TPhotoLoad(TPhotoSource source, const TGeoOptions& options, std::function<void()> onDone,
               TMetadataReader reader = ReadPhotoMetadata);
    // Cancels and waits for the load's threads (each ends after the file it is
    // reading).
    ~TPhotoLoad();
    TPhotoLoad(const TPhotoLoad&) = delete;
    TPhotoLoad& operator=(const TPhotoLoad&) = delete;

    void Cancel() { progress_.Cancelled = true; }
    // The list is complete; TakePhotos may be called.
    bool Done() const { return done_; }
    std::int32_t PhotosFound() const { return progress_.Found; }
    std::int32_t PhotosRead() const { return progress_.Read; }
    // The loaded list once Done, else nullptr; the load keeps nothing.
    std::unique_ptr<TPinshotList> TakePhotos();

private:
    void Run();

    const TPhotoSource source_;
    const TGeoOptions options_;
    const std::function<void()> onDone_;
    const TMetadataReader reader_;
    std::unique_ptr<TPinshotList> photos_;
    TLoadProgress progress_;
    std::atomic<bool> done_{false};
    plat::TThread thread_;
};
