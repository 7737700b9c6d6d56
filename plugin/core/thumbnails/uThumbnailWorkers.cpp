#include "thumbnails/uThumbnailWorkers.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "thumbnails/uThumbnails.h"
#include "uCancel.h"
#include "uThreadStacks.h"

// Restarts (thumbnail mode cycled, reload failed) begin again at photo 0 but
// skip every photo that already holds a thumbnail: the settings that shape a
// thumbnail never change during a viewer's life, so the old thumbnail is as
// good as a new one, and none the window may be drawing is ever replaced.
// A terminated job's late worker and its successor may make the same photo's
// thumbnail; SetThumbnail keeps the first and frees the other.

struct TThumbnailWork {
    TThumbnailWork(std::shared_ptr<TPinshotList> photos, const TGeoOptions& options, TThumbnailNotify notify)
        : Photos(std::move(photos)), Options(options), Notify(std::move(notify))
    {
    }

    const std::shared_ptr<TPinshotList> Photos;
    const TGeoOptions Options;
    const TThumbnailNotify Notify;
    std::atomic<std::int32_t> NextIndex{0};
    std::atomic<bool> Terminated{false};
};

namespace {

std::unique_ptr<TThumbnailImage> MakeThumbnail(const TPinshot& photo, const TGeoOptions& options)
{
    try {
        return TThumbnailImage::Create(
            CreateThumb(photo.FileName, options.ThumbnailSize, options.UseExifThumbnails, photo.Orientation,
                        photo.ExifThumbnail));
    } catch (...) {
        return nullptr;  // only this photo stays without a thumbnail
    }
}

void MakeThumbnails(TThumbnailWork& work)
{
    const TCancelScope cancel(work.Terminated);
    TPinshotList& photos = *work.Photos;
    for (;;) {
        const int i = work.NextIndex.fetch_add(1);
        if (i >= photos.Count() || work.Terminated) return;
        TPinshot& photo = photos.GetPhoto(i);
        // A photo without a position is never drawn, so it needs no thumbnail.
        if (!photo.HasPosition || photo.Thumbnail.load(std::memory_order_acquire)) continue;
        if (!ThumbnailMemoryHasRoom(work.Options.ThumbnailSize)) continue;

        std::unique_ptr<TThumbnailImage> thumbnail = MakeThumbnail(photo, work.Options);
        if (work.Terminated) return;
        if (thumbnail && photo.SetThumbnail(std::move(thumbnail)) && work.Notify) work.Notify(i);
    }
}

}  // namespace

TThumbnailJob::TThumbnailJob(std::shared_ptr<TPinshotList> photos, const TGeoOptions& options,
                             TThumbnailNotify notify)
    : work_(std::make_shared<TThumbnailWork>(std::move(photos), options, std::move(notify)))
{
    const int count = work_->Photos ? work_->Photos->Count() : 0;
    if (options.ShowThumbnails == PreviewOff || count == 0) return;
    const int workers = std::min(options.ThumbnailWorkers, count);
    for (int k = 0; k < workers; ++k)
        if (plat::StartDetachedThread([work = work_] { MakeThumbnails(*work); }, ThumbnailStackSize)) ++workers_;
}

void TThumbnailJob::Terminate() { work_->Terminated = true; }

void TThumbnailNotice::Post(plat::TWindowHandle wnd, unsigned message, int index)
{
    if (pending_.exchange(true)) return;
    if (!plat::PostWindowMessage(wnd, message, static_cast<std::uintptr_t>(index), 0)) pending_ = false;
}
