// The thumbnail workers: threads that give the positioned photos of a list
// their thumbnails, and the notice that tells the window showing them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "model/uPinshotTypes.h"
#include "settings/uOptions.h"
#include "uPlatform.h"

// Runs on a worker thread each time photo index got its thumbnail.
using TThumbnailNotify = std::function<void(int index)>;

// What a job shares with its workers.
struct TThumbnailWork;

// One run of thumbnail workers over a photo list, started when created:
// min(ThumbnailWorkers, photos) detached workers take photo indexes from
// photo 0 on until none is left, unless thumbnails are off. Only photos with a
// position and without a thumbnail get one. The workers share the list, the
// settings and notify with the job, so nothing they use is freed under them:
// the last of the job and its workers frees it. The list must not change
// while a worker may run.
class TThumbnailJob {
public:
    TThumbnailJob(std::shared_ptr<TPinshotList> photos, const TGeoOptions& options, TThumbnailNotify notify);
    // Terminates and returns at once; a worker still making a thumbnail
    // discards it and ends.
    ~TThumbnailJob() { Terminate(); }
    TThumbnailJob(const TThumbnailJob&) = delete;
    TThumbnailJob& operator=(const TThumbnailJob&) = delete;

    // Asks every worker to end; decoders that poll CancelRequested() give up
    // the photo in hand.
    void Terminate();
    std::size_t WorkerCount() const { return workers_; }
    // Every worker has ended and let go of the list.
    bool Finished() const { return work_.use_count() == 1; }

private:
    std::shared_ptr<TThumbnailWork> work_;
    std::size_t workers_ = 0;
};

// Tells a window that thumbnails are ready: posts message (wParam the photo
// index) only while none is pending, so one repaint shows every thumbnail
// finished until then and the host's message queue never fills. It outlives
// jobs: a message still pending after a restart still counts. Shared between
// the viewer and its workers' notify, so a late worker never posts through a
// freed one.
class TThumbnailNotice {
public:
    // From any worker thread.
    void Post(plat::TWindowHandle wnd, unsigned message, int index);
    // The window handled the message: the next thumbnail posts again.
    void Handled() { pending_ = false; }

private:
    std::atomic<bool> pending_{false};
};
