// The thumbnail workers: threads that give the positioned photos of a list
// their thumbnails, and the notice that tells the window showing them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>

#include "model/uPinshotTypes.h"
#include "settings/uOptions.h"
#include "uPlatform.h"

// Runs on a worker thread each time photo index got its thumbnail.
using TThumbnailNotify = std::function<void(int index)>;

// One run of thumbnail workers over a photo list, started when created:
// min(ThumbnailWorkers, photos) workers take photo indexes from photo 0 on
// until none is left, unless thumbnails are off. Only photos with a position
// and without a thumbnail get one. The owner keeps the list alive and
// unchanged until the job is destroyed.
class TThumbnailJob {
public:
    TThumbnailJob(TPinshotList& photos, const TGeoOptions& options, TThumbnailNotify notify);
    // Terminates, then waits for every worker (a photo in progress is
    // finished and discarded).
    ~TThumbnailJob();
    TThumbnailJob(const TThumbnailJob&) = delete;
    TThumbnailJob& operator=(const TThumbnailJob&) = delete;

    // Asks every worker to end after the photo it is making.
    void Terminate() { terminated_ = true; }
    // Waits until every worker has ended.
    void WaitFor();
    std::size_t WorkerCount() const { return threads_.size(); }

private:
    void Execute();

    TPinshotList& photos_;
    const TGeoOptions options_;
    const TThumbnailNotify notify_;
    std::atomic<std::int32_t> nextIndex_{0};
    std::atomic<bool> terminated_{false};
    std::list<plat::TThread> threads_;
};

// Tells a window that thumbnails are ready: posts message (wParam the photo
// index) only while none is pending, so one repaint shows every thumbnail
// finished until then and the host's message queue never fills. It outlives
// jobs: a message still pending after a restart still counts.
class TThumbnailNotice {
public:
    // From any worker thread.
    void Post(plat::TWindowHandle wnd, unsigned message, int index);
    // The window handled the message: the next thumbnail posts again.
    void Handled() { pending_ = false; }

private:
    std::atomic<bool> pending_{false};
};
