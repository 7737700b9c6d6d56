/*
 * Loads tiles for the viewers of the process on background threads, first from the disk cache and
 * then from the network. Want replaces a client's queue; the disk thread reads each missing tile,
 * and one that is absent or stale goes back into the queue for a network thread. Finish keeps
 * results until the window takes them and sets the back-off of each host. TTileQueue takes no lock
 * itself: TTileLoader calls it with lock_ held, while reading, fetching and trimming run with the
 * lock released. Threads start on demand and end once no client is open.
 */
#include "tiles/uTileLoader.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "uThreadStacks.h"

// ---- queue ----------------------------------------------------------------

std::u16string TileHost(const std::u16string& url)
{
    // Scheme and port stay in the result, so the same host under another port is paced on its own.
    // A text without a scheme is searched from its start, and one without a slash after the host
    // is returned whole.
    const std::size_t scheme = url.find(u"://");
    const std::size_t from = scheme == std::u16string::npos ? 0 : scheme + 3;
    return url.substr(0, url.find(u'/', from));
}

namespace {

std::u16string HostOf(const TTileRequest& r)
{
    // The numbers are filled in first because a placeholder may stand in the host part, where it
    // leads to different hosts.
    return TileHost(TileUrl(r.Endpoint, r.Key.Z, r.Key.X, r.Key.Y));
}

// A shown tile goes straight to the network; a missing one is read from disk first.
TTileJob NewJob(const TTileRequest& r)
{
    TTileJob job;
    job.Request = r;
    job.DiskChecked = r.Shown;
    return job;
}

bool Contains(const std::vector<TTileJob*>& jobs, const TTileKey& key)
{
    return std::any_of(jobs.begin(), jobs.end(), [&](const TTileJob* j) { return j->Request.Key == key; });
}

bool Contains(const std::vector<TTileResult>& results, const TTileKey& key)
{
    return std::any_of(results.begin(), results.end(), [&](const TTileResult& r) { return r.Key == key; });
}

}  // namespace

void TTileQueue::Open(const std::shared_ptr<TTileClient>& client) { clients_.push_back(client); }

void TTileQueue::Close(const std::shared_ptr<TTileClient>& client)
{
    // Worker threads may still hold this client through a taken job; the flag makes Finish and
    // Requeue drop what they bring back.
    client->closed_ = true;
    client->queue_.clear();
    client->results_.clear();
    // Running disk reads have no Cancel and simply run to their end.
    for (TTileJob* job : client->running_)
        if (job->Cancel) job->Cancel->Cancel();
    std::erase(clients_, client);
    ForgetIdleHosts();
}

void TTileQueue::CloseAll()
{
    // A copy, because Close erases from clients_ while the loop runs.
    const std::vector<std::shared_ptr<TTileClient>> open = clients_;
    for (const auto& client : open) Close(client);
}

// Hosts with requests still out keep their entry, so that Finish can lower Active there; it then
// calls this again for a closed client.
void TTileQueue::ForgetIdleHosts()
{
    // Pacing and back-off live as long as some viewer is open, as they did per viewer.
    if (clients_.empty()) std::erase_if(hosts_, [](const auto& h) { return h.second.Active == 0; });
}

void TTileQueue::Want(const std::shared_ptr<TTileClient>& client, const std::vector<TTileRequest>& wanted)
{
    if (client->closed_) return;
    std::deque<TTileJob> queue;
    for (const TTileRequest& r : wanted) {
        // A tile being worked on, or whose result still waits for the window, is not queued twice.
        // Once the window has taken the result, it hands over its list again and can ask anew.
        if (Contains(client->running_, r.Key) || Contains(client->results_, r.Key)) continue;
        // A job already under way keeps what it found on disk.
        auto old = std::find_if(client->queue_.begin(), client->queue_.end(),
                                [&](const TTileJob& j) { return j.Request.Key == r.Key; });
        // A missing tile not found on disk keeps DiskChecked this way and is not read a second
        // time. If Shown differs, the old job no longer fits: Shown decides whether the disk is
        // read at all.
        if (old != client->queue_.end() && old->Request.Shown == r.Shown)
            queue.push_back(std::move(*old));
        else
            queue.push_back(NewJob(r));
    }
    // Waiting jobs that are no longer wanted vanish with the old queue, while running ones go on.
    client->queue_ = std::move(queue);
    // Holds the keys of running and finished tiles as well, because NextReady and Requeue rank
    // jobs by their position here.
    client->order_.clear();
    for (const TTileRequest& r : wanted) client->order_.push_back(r.Key);
}

bool TTileQueue::HostReady(const THostPacing& h, const TTileSettings& settings, std::uint64_t now,
                           std::uint64_t& wakeAt) const
{
    // No wake time is set in this case: the end of one of the running requests wakes the threads.
    if (h.Active >= MaxConnectionsPerHost) return false;
    std::uint64_t readyAt = 0;
    // A LastRequestTick of 0 means the host has not been asked yet, so it is ready at once.
    // Otherwise the later time counts: with a last request at 1000, a delay of 250 and a back-off
    // until 3600, the host is ready at 3600.
    if (h.LastRequestTick != 0)
        readyAt = std::max(h.LastRequestTick + static_cast<std::uint64_t>(std::max(settings.RequestDelayMs, 0)),
                           h.NextRequestTick);
    if (now >= readyAt) return true;
    // 0 stands for no time yet; over several hosts the earliest one remains, so a thread does not
    // sleep past it.
    if (wakeAt == 0 || readyAt < wakeAt) wakeAt = readyAt;
    return false;
}

std::optional<TTileQueue::TPlace> TTileQueue::NextReady(TTileWork kind, std::uint64_t now, std::uint64_t& wakeAt) const
{
    wakeAt = 0;
    const THostPacing unused;
    const std::size_t count = clients_.size();
    for (std::size_t turn = 0; turn < count; ++turn) {
        // The search starts after the client served last, so one with a long queue cannot hold up
        // the others: with three clients and a start of 2, the order is 2, 0, 1. Each kind of work
        // has its own turn.
        const std::size_t c = (nextClient_[static_cast<int>(kind)] + turn) % count;
        const TTileClient& client = *clients_[c];
        const auto& queue = client.queue_;
        if (kind == TTileWork::Disk) {
            for (std::size_t j = 0; j < queue.size(); ++j)
                if (!queue[j].DiskChecked) return TPlace{c, j};
            continue;
        }
        // Requests go out in ring order: none passes a tile still to be read
        // from disk (queued, or running without a cancel).
        const auto& order = client.order_;
        // A key that is not in the list gets order.size(), behind all the wanted ones.
        auto rank = [&](const TTileKey& key) { return std::find(order.begin(), order.end(), key) - order.begin(); };
        auto firstReading = static_cast<std::ptrdiff_t>(order.size());
        // A missing Cancel marks a disk read, as Take gives one only to network jobs.
        for (const TTileJob* job : client.running_)
            if (!job->Cancel) firstReading = std::min(firstReading, rank(job->Request.Key));
        for (std::size_t j = 0; j < queue.size(); ++j) {
            if (!queue[j].DiskChecked) break;  // the queue is in ring order
            // With A, B, C wanted and A still being read, B has rank 1 > 0 and waits, since A may
            // come back needing the network first.
            if (rank(queue[j].Request.Key) > firstReading) continue;
            const auto host = hosts_.find(HostOf(queue[j].Request));
            // A host without an entry is judged by empty pacing, so its first request may go out
            // at once.
            if (HostReady(host == hosts_.end() ? unused : host->second, client.Settings, now, wakeAt))
                return TPlace{c, j};
        }
    }
    return std::nullopt;
}

std::optional<TTakenJob> TTileQueue::Take(TTileWork kind, std::uint64_t now, std::uint64_t& wakeAt)
{
    const std::optional<TPlace> place = NextReady(kind, now, wakeAt);
    if (!place) return std::nullopt;
    // May equal the number of clients; NextReady takes the remainder, which also covers clients
    // closed since.
    nextClient_[static_cast<int>(kind)] = place->Client + 1;
    const auto& client = clients_[place->Client];
    const auto it = client->queue_.begin() + static_cast<std::ptrdiff_t>(place->Job);
    if (kind == TTileWork::Network) {
        THostPacing& host = hosts_[HostOf(it->Request)];
        ++host.Active;
        // Set in the same locked step as the choice of the job, so the next thread already sees
        // the pause and cannot start a second request too early.
        host.LastRequestTick = now;
        it->StartTick = now;
        // The deadline counts from the moment the job is taken.
        it->Cancel = std::make_shared<TTileFetchCancel>(now + TileFetchDeadlineMs);
    }
    // The shared pointer keeps the client alive until the job ends, even if its viewer closes
    // meanwhile.
    TTakenJob taken{client, std::move(*it)};
    client->queue_.erase(it);
    return taken;
}

bool TTileQueue::Ready(TTileWork kind, std::uint64_t now) const
{
    std::uint64_t wakeAt = 0;
    return NextReady(kind, now, wakeAt).has_value();
}

void TTileQueue::Requeue(TTakenJob&& taken)
{
    TTileClient& client = *taken.Client;
    if (client.closed_) return;
    const auto& order = client.order_;
    auto rank = [&](const TTileKey& key) { return std::find(order.begin(), order.end(), key) - order.begin(); };
    const auto jobRank = rank(taken.Job.Request.Key);
    if (jobRank == static_cast<std::ptrdiff_t>(order.size())) return;  // no longer wanted
    // Inserted before the first job of higher rank: with ranks 0, 2, 5 waiting, rank 3 goes
    // between 2 and 5. NextReady relies on this order when it stops at the first unread tile.
    const auto at = std::find_if(client.queue_.begin(), client.queue_.end(),
                                 [&](const TTileJob& j) { return rank(j.Request.Key) > jobRank; });
    client.queue_.insert(at, std::move(taken.Job));
}

void TTileQueue::Finish(TTakenJob& taken, TTileResult result, bool networkResult, std::uint64_t now)
{
    TTileClient& client = *taken.Client;
    // Done for closed clients as well, since Active would otherwise stay raised and the host entry
    // could not be forgotten.
    if (networkResult) {
        THostPacing& host = hosts_[HostOf(taken.Job.Request)];
        host.Active = std::max(host.Active - 1, 0);
        const TTileSettings& o = client.Settings;
        if (!result.Failed) {
            host.BackoffMs = 0;
            // The pause counts from the start of the request, so a slow answer has already used it
            // up.
            host.NextRequestTick = taken.Job.StartTick + static_cast<std::uint64_t>(std::max(o.RequestDelayMs, 0));
        } else if (!client.closed_) {  // an aborted fetch says nothing about the host
            // Failures in a row double the wait up to the maximum: with 1000 and 5000 it goes
            // 1000, 2000, 4000, 5000. Doubling in 64 bits keeps a large value from overflowing.
            if (host.BackoffMs < o.BackoffStartMs)
                host.BackoffMs = o.BackoffStartMs;
            else
                host.BackoffMs = static_cast<std::int32_t>(
                    std::min<std::int64_t>(std::int64_t{2} * host.BackoffMs, o.BackoffMaxMs));
            host.NextRequestTick = now + static_cast<std::uint64_t>(std::max(host.BackoffMs, 0));
            // ApplyTileResults copies this into the tile, and WantedTiles leaves the tile out
            // until then.
            result.RetryAfterTick = host.NextRequestTick;
        }
    }
    if (client.closed_) {
        ForgetIdleHosts();  // the last fetch of the last viewer may end after it closed
        return;
    }
    client.results_.push_back(std::move(result));
    client.Pending = true;
}

std::vector<TTileResult> TTileQueue::TakeResults(TTileClient& client)
{
    client.Pending = false;
    return std::exchange(client.results_, {});
}

bool TTileQueue::Idle() const
{
    const std::uint64_t now = Seams().TileClock();
    // Jobs that only wait for a pause or back-off to pass are not ready, so the queue can count as
    // idle while it still holds them.
    return !Ready(TTileWork::Disk, now) && !Ready(TTileWork::Network, now) &&
           std::all_of(clients_.begin(), clients_.end(), [](const auto& c) { return c->running_.empty(); });
}

std::int32_t TTileQueue::BackoffMs(const std::u16string& host) const
{
    const auto it = hosts_.find(host);
    return it == hosts_.end() ? 0 : it->second.BackoffMs;
}

// ---- the work of a job ----------------------------------------------------

namespace {

std::u16string CacheFileOf(const TTileRequest& r)
{
    return TileCacheFileName(r.Endpoint, r.Key.Style, r.Key.Z, r.Key.X, r.Key.Y);
}

}  // namespace

bool ReadTileJob(TTileJob& job, TTileResult& result)
{
    result = {};
    result.Key = job.Request.Key;
    // Set before the read, so that a job whose read throws goes on to the network instead of being
    // read from disk again and again.
    job.DiskChecked = true;
    if (!ReadTileFromDisk(CacheFileOf(job.Request), job.Request.TileSize, result.Image, result.Record)) return true;
    // The result says whether the network is still needed: false for a fresh tile, true for an
    // absent or stale one.
    if (result.Record.Expires > Seams().TileWallClock()) return false;
    // Stale: shown now, revalidated next.
    job.Request.Shown = true;
    // With these the server can answer 304, and the pixels need not be sent again.
    job.Request.Validators = {result.Record.ETag, result.Record.LastModified};
    return true;
}

bool FetchTileJob(const TTileJob& job, const TTileSettings& settings, TTileResult& result)
{
    const TTileRequest& q = job.Request;
    result = {};
    result.Key = q.Key;
    TTileResponse r;
    TTileFetchCancel noCancel;
    TTileFetchCancel& cancel = job.Cancel ? *job.Cancel : noCancel;
    // Without a fetcher, or with a job cancelled or past its deadline before it began, the request
    // counts as failed.
    if (!Seams().TileFetcher || cancel.Stopped() ||
        !Seams().TileFetcher(TileUrl(q.Endpoint, q.Key.Z, q.Key.X, q.Key.Y), settings.UserAgent, q.Validators, r, cancel))
        return false;
    TTileCacheRecord record{TileExpiry(r.Status, r.Headers, Seams().TileWallClock()), r.Headers.ETag, r.Headers.LastModified};
    if (r.Status == 304) {
        // There is no bitmap that a 304 could renew, so the tile would stay empty.
        if (!q.Shown) return false;
        // A 304 may leave out validators that did not change.
        if (record.ETag.empty()) record.ETag = q.Validators.ETag;
        if (record.LastModified.empty()) record.LastModified = q.Validators.LastModified;
        RenewTileOnDisk(CacheFileOf(q), record);
        result.Record = record;
        // Renewed tells ApplyTileResults to take the record although there are no pixels.
        result.Renewed = result.Answered = true;
        return true;
    }
    // The HTTP status is otherwise ignored on purpose: a body that decodes is a
    // tile (servers answer missing tiles with a placeholder image and status 404).
    if (r.Body.empty() || r.Body.size() > MaxTileBodyBytes || !DecodeTile(r.Body, q.TileSize, result.Image))
        return false;
    // Saved only after decoding succeeded, so a body that is not an image, such as an error page,
    // does not reach the cache.
    SaveTileToDisk(CacheFileOf(q), r.Body, record, settings.CacheLimitBytes);
    result.Record = record;
    result.Answered = true;
    return true;
}

// ---- loader ---------------------------------------------------------------

std::shared_ptr<TTileClient> TTileLoader::Open(const TTileSettings& settings)
{
    auto client = std::make_shared<TTileClient>(settings);
    const std::lock_guard lock(lock_);
    queue_.Open(client);
    return client;
}

void TTileLoader::Close(const std::shared_ptr<TTileClient>& client)
{
    {
        const std::lock_guard lock(lock_);
        queue_.Close(client);
    }
    // Notified after the lock is released, so that a woken thread does not at once block on it.
    wake_.notify_all();  // idle threads end when no client is left
}

void TTileLoader::Want(const std::shared_ptr<TTileClient>& client, const std::vector<TTileRequest>& wanted)
{
    {
        const std::lock_guard lock(lock_);
        queue_.Want(client, wanted);
        // Two wanted tiles bring the network threads to at most two; more are added when a longer
        // list comes.
        StartThreadsFor(wanted.size());
    }
    wake_.notify_all();
}

std::vector<TTileResult> TTileLoader::TakeResults(TTileClient& client)
{
    const std::lock_guard lock(lock_);
    return queue_.TakeResults(client);
}

void TTileLoader::TrimDiskCache(const std::shared_ptr<TTileClient>& client, std::int64_t limitBytes)
{
    {
        const std::lock_guard lock(lock_);
        // A newer limit replaces one not yet carried out, but each client that asked is remembered
        // and learns the outcome.
        trimLimit_ = limitBytes;
        trimClients_.push_back(client);
        // Zero jobs start just the disk thread, which does the trimming.
        StartThreadsFor(0);
    }
    wake_.notify_all();
}

void TTileLoader::Wake() { wake_.notify_all(); }

bool TTileLoader::WaitUntilIdle(std::uint32_t timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(lock_);
    for (;;) {
        // Tested before the time limit, so a timeout of 0 still gives one honest look.
        if (!trimLimit_ && !trimming_ && queue_.Idle()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        // The lock must be free during the pause, or no thread could finish its work.
        lock.unlock();
        wake_.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lock.lock();
    }
}

bool TTileLoader::Reset(std::uint32_t timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(lock_);
    // With all clients closed, threads leave ThreadLoop as soon as their current job is done.
    queue_.CloseAll();
    for (;;) {
        // Counts the fetches that were cancelled but have not returned.
        const auto hanging = std::count_if(running_.begin(), running_.end(), [](const TTakenJob* t) {
            return t->Job.Cancel && t->Job.Cancel->Cancelled();
        });
        const auto now = std::chrono::steady_clock::now();
        const bool graceOver = now >= start + std::chrono::seconds(1);
        // In the first second no thread may be left. After that, threads stuck in cancelled
        // fetches are accepted: with two still running and both hanging, 2 == 2 ends the wait.
        if (!trimLimit_ && !trimming_ && threads_[0] + threads_[1] == (graceOver ? hanging : 0)) return true;
        if (now >= end) return false;
        lock.unlock();
        wake_.notify_all();  // idle threads end when no client is left
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lock.lock();
    }
}

// Caller holds lock_. The disk thread always; network threads for up to jobs.
void TTileLoader::StartThreadsFor(std::size_t jobs)
{
    if (threads_[static_cast<int>(TTileWork::Disk)] == 0) StartThread(TTileWork::Disk);
    const int wanted = static_cast<int>(std::min<std::size_t>(jobs, MaxNetworkThreads));
    // Also ends when a thread cannot be started; the next call tries again.
    while (threads_[static_cast<int>(TTileWork::Network)] < wanted && StartThread(TTileWork::Network)) {
    }
}

bool TTileLoader::StartThread(TTileWork kind)
{
    // The new thread first waits for lock_, which the caller holds, so it is counted here before
    // it can count itself out.
    if (!plat::StartDetachedThread([this, kind] { ThreadLoop(kind); }, TileLoaderStackSize)) return false;
    ++threads_[static_cast<int>(kind)];
    return true;
}

// Caller holds lock (of lock_), released meanwhile.
void TTileLoader::TrimFor(std::unique_lock<std::mutex>& lock)
{
    // Taking the request out first lets a new one arrive during the trim; ThreadLoop then finds it
    // on its next round.
    const std::int64_t limit = *std::exchange(trimLimit_, std::nullopt);
    const std::vector<std::weak_ptr<TTileClient>> clients = std::exchange(trimClients_, {});
    // The limit is already cleared, so this flag is what keeps WaitUntilIdle and Reset waiting.
    trimming_ = true;
    lock.unlock();
    // Stays false when trimming throws, and the clients are then told that the cache is
    // unavailable.
    bool made = false;
    try {
        made = TrimTileDiskCache(limit);
    } catch (...) {
    }
    lock.lock();
    trimming_ = false;
    for (const auto& weak : clients)
        if (const auto client = weak.lock()) client->CacheUnavailable = !made;
}

void TTileLoader::ThreadLoop(TTileWork kind)
{
    std::unique_lock lock(lock_);
    for (;;) {
        try {
            // Trimming goes before the reads, so a waiting request is done before the next tile is
            // taken from disk.
            if (kind == TTileWork::Disk && trimLimit_) {
                TrimFor(lock);
                continue;
            }
            std::uint64_t wakeAt = 0;
            const std::uint64_t now = Seams().TileClock();
            std::optional<TTakenJob> taken = queue_.Take(kind, now, wakeAt);
            if (taken) {
                // The client's list keeps Want from queuing the tile again, the loader's list lets
                // Reset find hanging fetches. Both point at the local taken, so they must be
                // cleared before it goes.
                taken->Client->running_.push_back(&taken->Job);
                running_.push_back(&*taken);
                lock.unlock();
                Run(*taken);
                lock.lock();
                // Run has normally done this already, and erasing a pointer that is gone does
                // nothing. Requeue moves only the job out, so Client is still set.
                std::erase(taken->Client->running_, &taken->Job);
                std::erase(running_, &*taken);
                wake_.notify_all();  // a read may have made a request ready, a request a host
                continue;
            }
            // The lock is held from this test until the thread has been counted out, so
            // StartThreadsFor sees either a thread that will serve its jobs or none.
            if (!queue_.HasClients() && queue_.Idle()) break;
            // Sleeps until the earliest host is ready, but at most a second: wakeAt 1250 at now
            // 1000 gives 250 ms, no known time gives 1000 ms.
            const std::uint64_t waitMs = wakeAt > now ? std::min<std::uint64_t>(wakeAt - now, 1000) : 1000;
            wake_.wait_for(lock, std::chrono::milliseconds(waitMs));
        } catch (...) {
            // Nothing may leave a thread procedure; the job is lost, the thread goes on.
            if (!lock.owns_lock()) lock.lock();
        }
    }
    --threads_[static_cast<int>(kind)];
}

// Runs without the lock except to hand over what it found. A job that throws
// counts as a tile not found or a failed request.
void TTileLoader::Run(TTakenJob& taken)
{
    TTileResult result;
    // One call does one stage. A job that needs both comes back through the queue, so requests are
    // still chosen in ring order and under the pacing.
    if (!taken.Job.DiskChecked) {
        bool needsNetwork = true;
        try {
            needsNetwork = ReadTileJob(taken.Job, result);
        } catch (...) {
            result = {};
            result.Key = taken.Job.Request.Key;
        }
        // One lock covers all the steps, so Want cannot run between them, find the tile neither
        // running nor queued, and add it twice.
        const std::lock_guard lock(lock_);
        std::erase(taken.Client->running_, &taken.Job);
        // A stale tile takes both ways: its pixels go to the window now, and its job returns to
        // the queue for revalidation.
        if (!result.Image.Pixels.empty()) queue_.Finish(taken, std::move(result), false, Seams().TileClock());
        if (needsNetwork) queue_.Requeue(std::move(taken));
        return;
    }
    bool ok = false;
    try {
        ok = FetchTileJob(taken.Job, taken.Client->Settings, result);
    } catch (...) {
        // Drops what was half filled in but keeps the key, by which the window finds the tile.
        result = {};
        result.Key = taken.Job.Request.Key;
    }
    result.Failed = !ok;
    const std::lock_guard lock(lock_);
    std::erase(taken.Client->running_, &taken.Job);
    queue_.Finish(taken, std::move(result), true, Seams().TileClock());
}

TTileLoader& TileLoader()
{
    // Deliberately not deleted: the threads are detached, and one still running while the process
    // ends needs the mutex and the queue.
    static TTileLoader* loader = new TTileLoader;
    return *loader;
}

// ---- link -----------------------------------------------------------------

TTileClient& TTileLoaderLink::Client(const TTileSettings& settings)
{
    // Settings count only when the client is opened; later calls return the same client with its
    // first settings until Close.
    if (!client_) client_ = TileLoader().Open(settings);
    return *client_;
}

void TTileLoaderLink::Close()
{
    if (client_) TileLoader().Close(client_);
    client_.reset();
}
