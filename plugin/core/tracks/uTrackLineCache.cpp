/*
 * Gives painting lines to draw at once while a detached worker computes the thinned ones. Lines
 * returns a kept zoom, or starts a worker and returns decimated lines; Run fills the job and
 * notifies, and a later TakeResult moves the result into byZoom_. Cache and worker share just the
 * TJob, through its atomic flag and its Lock. The cache's own fields have no lock, so its methods
 * must not run on two threads at once.
 */
#include "tracks/uTrackLineCache.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "map/uProjection.h"
#include "uCancel.h"
#include "uPlatform.h"
#include "uThreadStacks.h"

// What a worker shares with the cache; the worker holds it to the end, so the
// lines outlive the cache and the viewer's photo list.
struct TTrackLineCache::TJob {
    std::shared_ptr<const TGeoLines> Lines;
    std::int32_t Zoom = 0;
    std::atomic<bool> Cancelled{false};
    std::mutex Lock;
    bool Done = false;   // under Lock, as are the three below
    bool Failed = false;
    std::vector<TPixelLine> Result;
    TNotify Notify;      // empty once the cache is gone
};

namespace {

TGeoLines AllLines(const TTrackList& tracks)
{
    TGeoLines lines;
    for (const TTrack& track : tracks) lines.insert(lines.end(), track.Lines.begin(), track.Lines.end());
    return lines;
}

}  // namespace

void TTrackLineCache::Run(TJob& job)
{
    std::vector<TPixelLine> result;
    bool failed = false;
    try {
        const TCancelScope scope(job.Cancelled);
        for (const auto& line : *job.Lines) {
            // A cancelled run still ends as Done with part of the lines; TakeResult drops them by
            // the same flag.
            if (job.Cancelled) break;
            result.push_back(ThinLine(line, job.Zoom).Points);
        }
    } catch (...) {
        failed = true;  // out of memory
        result.clear();
    }
    const std::lock_guard lock(job.Lock);
    job.Result = std::move(result);
    job.Failed = failed;
    job.Done = true;
    // Called under Lock, so the destructor cannot finish during the call. A callback that called
    // TakeResult would lock a mutex its thread already holds.
    if (job.Notify) job.Notify();
}

std::vector<TPixelLine> DecimatedLines(const TGeoLines& lines, std::int32_t zoom)
{
    std::size_t total = 0;
    for (const auto& line : lines) total += line.size();
    // Rounded up: 50,000 points give 69,999 / 20,000 = 3.
    const std::size_t stride = std::max<std::size_t>(1, (total + DecimatedPoints - 1) / DecimatedPoints);
    const auto pixel = [zoom](const TGeoPoint& g) {
        return TPixelPoint{LonToX(g.Longitude, zoom), LatToY(g.Latitude, zoom)};
    };
    std::vector<TPixelLine> decimated;
    decimated.reserve(lines.size());
    for (const auto& line : lines) {
        TPixelLine& out = decimated.emplace_back();
        for (std::size_t i = 0; i < line.size(); i += stride) out.push_back(pixel(line[i]));
        // With stride 3 a line of 8 points gives indexes 0, 3 and 6, and its end, 7, is added
        // here; with 7 points the end is already in.
        if (!line.empty() && (line.size() - 1) % stride != 0) out.push_back(pixel(line.back()));
    }
    return decimated;
}

TTrackLineCache::~TTrackLineCache()
{
    if (!job_) return;
    // The worker is not waited for, as it keeps the job alive itself. Taking Lock waits out a
    // Notify under way, and clearing it rules out a later one.
    job_->Cancelled = true;
    const std::lock_guard lock(job_->Lock);
    job_->Notify = nullptr;
}

const std::vector<TPixelLine>& TTrackLineCache::Lines(const TTrackList& tracks, std::int32_t zoom,
                                                      const TNotify& notify)
{
    if (!lines_) lines_ = std::make_shared<const TGeoLines>(AllLines(tracks));
    wanted_ = zoom;
    TakeResult();
    if (const auto found = byZoom_.find(zoom); found != byZoom_.end()) return found->second;
    if (!job_)
        Start(zoom, notify);
    else if (job_->Zoom != zoom)
        job_->Cancelled = true;  // ends soon; its notice brings the next paint, which asks again
    // Start has kept the decimated lines under this zoom if no thread could be started.
    if (const auto found = byZoom_.find(zoom); found != byZoom_.end()) return found->second;
    if (decimatedZoom_ != zoom) {
        decimated_ = DecimatedLines(*lines_, zoom);
        decimatedZoom_ = zoom;
    }
    return decimated_;
}

void TTrackLineCache::TakeResult()
{
    if (!job_) return;
    std::vector<TPixelLine> result;
    bool failed = false;
    {
        const std::lock_guard lock(job_->Lock);
        if (!job_->Done) return;
        result = std::move(job_->Result);
        failed = job_->Failed;
    }
    // Emptied even when the result is dropped below, or no new worker could start.
    const std::shared_ptr<TJob> job = std::move(job_);
    // The job's pointer keeps its lines alive, so a copy made after a Reset cannot have the same
    // address, and comparing pointers is enough to spot old tracks.
    if (job->Cancelled || !lines_ || job->Lines != lines_ || job->Zoom != wanted_) return;
    // A worker that failed leaves the decimated lines for its zoom, so that no
    // paint asks again.
    Keep(job->Zoom, failed ? DecimatedLines(*lines_, job->Zoom) : std::move(result));
}

void TTrackLineCache::Reset()
{
    if (job_) job_->Cancelled = true;
    lines_.reset();
    byZoom_.clear();
    order_.clear();
    decimated_.clear();
    decimatedZoom_ = -1;
}

void TTrackLineCache::Start(std::int32_t zoom, const TNotify& notify)
{
    auto job = std::make_shared<TJob>();
    job->Lines = lines_;
    job->Zoom = zoom;
    job->Notify = notify;
    if (plat::StartDetachedThread([job] { Run(*job); }, TrackThinningStackSize))
        job_ = std::move(job);
    else
        Keep(zoom, DecimatedLines(*lines_, zoom));  // no worker: the decimated lines stay for this zoom
}

void TTrackLineCache::Keep(std::int32_t zoom, std::vector<TPixelLine> lines)
{
    if (order_.size() >= MaxZooms) {
        byZoom_.erase(order_.front());
        order_.erase(order_.begin());
    }
    order_.push_back(zoom);
    byZoom_[zoom] = std::move(lines);
}
