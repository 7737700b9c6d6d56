#include "photos/uPhotoLoad.h"

#include <utility>

#include "uThreadStacks.h"

TPhotoLoad::TPhotoLoad(TPhotoSource source, const TGeoOptions& options, std::function<void()> onDone,
                       TMetadataReader reader)
    : source_(std::move(source)), options_(options), onDone_(std::move(onDone)), reader_(reader),
      photos_(std::make_unique<TPinshotList>())
{
    // Without a thread of its own the load runs here: slow, but complete.
    if (!thread_.Start([this] { Run(); }, MetadataWorkerStackSize)) Run();
}

TPhotoLoad::~TPhotoLoad()
{
    Cancel();
    thread_.Join();
}

void TPhotoLoad::Run()
{
    try {
        LoadPhotoSource(source_, *photos_, options_, &progress_, reader_);
    } catch (...) {
        // Out of memory while listing: what was found so far is shown.
    }
    if (progress_.Cancelled) return;
    done_ = true;
    if (onDone_) onDone_();
}

std::unique_ptr<TPinshotList> TPhotoLoad::TakePhotos()
{
    if (!done_) return nullptr;
    return std::move(photos_);
}
