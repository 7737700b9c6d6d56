#include "photos/uPhotoLoad.h"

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

std::unique_ptr<TPinshotList> TPhotoLoad::TakePhotos()
{
    if (!Done()) return nullptr;
    return std::move(state_->Photos);
}
