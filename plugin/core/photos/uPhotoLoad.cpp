#include "photos/uPhotoLoad.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "uCancel.h"
#include "uPlatform.h"
#include "uThreadStacks.h"

struct TPhotoLoadState {
    TPhotoLoadState(TPhotoSource source, const TGeoOptions& options, std::function<void()> onDone,
                    TMetadataReader reader)
        : Source(std::move(source)), Options(options), OnDone(std::move(onDone)), Reader(reader)
    {
    }

    const TPhotoSource Source;
    const TGeoOptions Options;
    const std::function<void()> OnDone;
    const TMetadataReader Reader;
    std::unique_ptr<TPinshotList> Photos = std::make_unique<TPinshotList>();
    TLoadProgress Progress;
    std::atomic<bool> Done{false};
    std::mutex Finishing;  // makes "not cancelled, so tell the owner" one step
};

namespace {

void Run(TPhotoLoadState& state)
{
    {
        const TCancelScope cancel(state.Progress.Cancelled);
        try {
            LoadPhotoSource(state.Source, *state.Photos, state.Options, &state.Progress, state.Reader);
        } catch (...) {
            // Out of memory while listing: what was found so far is shown.
        }
    }
    const std::lock_guard lock(state.Finishing);
    if (state.Progress.Cancelled) return;
    state.Done = true;
    if (state.OnDone) state.OnDone();
}

}  // namespace

std::uint64_t LoadBatchInterval(int photosShown)
{
    // About 150 ms per 5,000 markers: the layout's cost grows with them.
    return 150 + 150 * static_cast<std::uint64_t>(std::max(photosShown, 0)) / 5000;
}

TPhotoLoad::TPhotoLoad(TPhotoSource source, const TGeoOptions& options, std::function<void()> onDone,
                       TMetadataReader reader)
    : state_(std::make_shared<TPhotoLoadState>(std::move(source), options, std::move(onDone), reader))
{
    // Without a thread of its own the load runs here: slow, but complete.
    if (!plat::StartDetachedThread([state = state_] { Run(*state); }, MetadataWorkerStackSize)) Run(*state_);
}

TPhotoLoad::~TPhotoLoad() { Cancel(); }

void TPhotoLoad::Cancel()
{
    const std::lock_guard lock(state_->Finishing);
    state_->Progress.Cancelled = true;
}

bool TPhotoLoad::Done() const { return state_->Done; }

std::int32_t TPhotoLoad::PhotosFound() const { return state_->Progress.Found; }

std::int32_t TPhotoLoad::PhotosRead() const { return state_->Progress.Read; }

std::int32_t TPhotoLoad::PhotosReady() const { return state_->Progress.Ready.load(std::memory_order_acquire); }

int TPhotoLoad::TakeReadyPhotos(TPinshotList& into)
{
    if (restTaken_) return 0;
    // Until Done the load's threads still read photos past the ready ones and
    // the listing may still add photos.
    const bool done = Done();
    TPinshotList& photos = *state_->Photos;
    const int first = taken_;
    {
        const std::lock_guard growing(state_->Progress.Growing);
        const int end = done ? photos.Count() : PhotosReady();
        for (; taken_ < end; ++taken_) into.Add(photos.Release(taken_));
    }
    if (done) {
        for (TTrack& track : photos.Tracks) into.Tracks.push_back(std::move(track));
        into.RefusedEntries += photos.RefusedEntries;
        into.IndexUnavailable = into.IndexUnavailable || photos.IndexUnavailable;
        restTaken_ = true;
    }
    return taken_ - first;
}

std::unique_ptr<TPinshotList> TPhotoLoad::TakePhotos()
{
    if (!Done()) return nullptr;
    auto photos = std::make_unique<TPinshotList>();
    TakeReadyPhotos(*photos);
    return photos;
}
