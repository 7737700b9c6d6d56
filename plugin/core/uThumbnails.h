// Marker thumbnails made by worker threads of a viewer.
#pragma once

#include <atomic>

#include "uPlatform.h"

class TViewerState;

// One thumbnail worker thread of a viewer; started when created.
class TThumbnailWorker {
public:
    explicit TThumbnailWorker(TViewerState& state);
    ~TThumbnailWorker();  // terminates and waits
    TThumbnailWorker(const TThumbnailWorker&) = delete;
    TThumbnailWorker& operator=(const TThumbnailWorker&) = delete;

    void Terminate() { terminated_ = true; }
    void WaitFor() { thread_.Join(); }

private:
    void Execute();

    TViewerState& FState;
    std::atomic<bool> terminated_{false};
    plat::TThread thread_;
};

// Stops running workers, then starts min(ThumbnailWorkers, photos) workers
// unless thumbnails are off or there are no photos.
void StartThumbnailWorkers(TViewerState& state);
// Returns when every worker has ended; the list is then empty.
void StopThumbnailWorkers(TViewerState& state);
