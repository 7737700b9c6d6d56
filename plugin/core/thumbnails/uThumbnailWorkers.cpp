#include "thumbnails/uThumbnailWorkers.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "thumbnails/uThumbnails.h"
#include "uThreadStacks.h"

// Restarts (thumbnail mode cycled, reload failed) begin again at photo 0 but
// skip every photo that already holds a thumbnail: the settings that shape a
// thumbnail never change during a viewer's life, so the old thumbnail is as
// good as a new one, and none the window may be drawing is ever replaced.
// A worker thus writes a photo's thumbnail fields at most once, and the photo
// alone owns the pixels from then on.

TThumbnailJob::TThumbnailJob(TPinshotList& photos, const TGeoOptions& options, TThumbnailNotify notify)
    : photos_(photos), options_(options), notify_(std::move(notify))
{
    if (options_.ShowThumbnails == PreviewOff || photos_.Count() == 0) return;
    const int workers = std::min(options_.ThumbnailWorkers, photos_.Count());
    for (int k = 0; k < workers; ++k) threads_.emplace_back().Start([this] { Execute(); }, ThumbnailStackSize);
}

TThumbnailJob::~TThumbnailJob()
{
    Terminate();
    WaitFor();
}

void TThumbnailJob::WaitFor()
{
    for (plat::TThread& thread : threads_) thread.Join();
}

void TThumbnailJob::Execute()
{
    for (;;) {
        const int i = nextIndex_.fetch_add(1);
        if (i >= photos_.Count() || terminated_) return;
        TPinshot& photo = photos_.GetPhoto(i);
        // A photo without a position is never drawn, so it needs no thumbnail.
        if (!photo.HasPosition || photo.Thumbnail.load(std::memory_order_acquire)) continue;
        if (!ThumbnailMemoryHasRoom(options_.ThumbnailSize)) continue;

        std::unique_ptr<TThumbnailImage> thumbnail;
        try {
            thumbnail = TThumbnailImage::Create(
                CreateThumb(photo.FileName, options_.ThumbnailSize, options_.UseExifThumbnails, photo.Orientation));
        } catch (...) {
            continue;  // only this photo stays without a thumbnail
        }
        if (terminated_) return;
        if (!thumbnail) continue;
        photo.SetThumbnail(std::move(thumbnail));
        if (notify_) notify_(i);
    }
}

void TThumbnailNotice::Post(plat::TWindowHandle wnd, unsigned message, int index)
{
    if (pending_.exchange(true)) return;
    if (!plat::PostWindowMessage(wnd, message, static_cast<std::uintptr_t>(index), 0)) pending_ = false;
}
