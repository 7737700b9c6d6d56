// The tile loader, above the disk cache (uTileDisk) and the freshness rules
// (uTileExpiry): loader threads shared by every viewer of the process read
// tiles from the disk cache, download or revalidate them and decode them into
// pixels, so that a viewer's window never waits on the disk, the network or a
// decoder. A client hands over the tiles it wants in ring order and takes the
// finished pixels; a viewer's tile list (uTileList) turns them into bitmaps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/uSeams.h"
#include "tiles/uTileDisk.h"
#include "tiles/uTileExpiry.h"

// The validators of the cached copy, sent as If-None-Match and
// If-Modified-Since when not empty.
struct TTileValidators {
    std::string ETag;
    std::string LastModified;
    bool operator==(const TTileValidators&) const = default;
};

// A response: the HTTP status, the body and the caching headers.
struct TTileResponse {
    std::int32_t Status = 0;
    std::vector<std::uint8_t> Body;
    TTileCacheHeaders Headers;
};

// How long a request may take in all, whatever the server trickles; each
// single call of the HTTP client is bounded by the client's own time-outs.
inline constexpr std::uint64_t TileFetchDeadlineMs = 30000;

// Ends a running fetch: another thread cancels it, or its deadline
// (Seams().TileClock) passes. Only a flag: the fetcher checks Stopped before
// each call of its HTTP client and, once stopped, makes no further call and
// releases its own handles; nothing is ever closed under it.
class TTileFetchCancel {
public:
    TTileFetchCancel() = default;  // no deadline
    explicit TTileFetchCancel(std::uint64_t deadlineTick) : deadline_(deadlineTick) {}

    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }
    // Cancelled, or past the deadline.
    bool Stopped() const { return cancelled_ || (deadline_ != 0 && Seams().TileClock() >= deadline_); }

private:
    std::atomic<bool> cancelled_{false};
    std::uint64_t deadline_ = 0;
};


struct TTileKey {
    std::int32_t Style = 0;  // the viewer's MapStyle
    std::int32_t Z = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool operator==(const TTileKey&) const = default;
};

// One tile a viewer wants.
struct TTileRequest {
    TTileKey Key;
    std::u16string Endpoint;      // URL template of the tile's style
    bool Shown = false;           // a bitmap is shown: the server is only asked whether it changed
    TTileValidators Validators;   // of the tile shown
    std::int32_t TileSize = 256;  // the side the style's server declares (see DecodeTile)
};

// What the loader found for a tile.
struct TTileResult {
    TTileKey Key;
    TDecodedImage Image;            // new pixels; empty for a failure or a renewal
    TTileCacheRecord Record;        // of Image, or the renewed record of the tile shown
    bool Renewed = false;           // a 304: the tile shown is fresh again
    bool Answered = false;          // the server answered for it
    bool Failed = false;
    std::uint64_t RetryAfterTick = 0;  // of a failure: not wanted again before
};

// The settings a viewer's requests go with.
struct TTileSettings {
    std::u16string UserAgent;
    std::int32_t RequestDelayMs = 0;
    std::int32_t BackoffStartMs = 0;
    std::int32_t BackoffMaxMs = 0;
    std::int64_t CacheLimitBytes = 0;
};

// A queued or running piece of work: a request and how far it got.
struct TTileJob {
    TTileRequest Request;
    bool DiskChecked = false;  // the cache file was read: the network is next
    std::uint64_t StartTick = 0;  // when its request started
    std::shared_ptr<TTileFetchCancel> Cancel;  // of a network request
};

// The two kinds of loader work, each with threads of its own, so that cached
// tiles never wait behind stalled downloads.
enum class TTileWork { Disk, Network };

// One viewer's side of the loader, shared by the viewer and the loader so that
// a thread still inside a fetch can finish after the viewer has gone. Only the
// loader changes it, under its lock; the window's thread reads Pending.
class TTileClient {
public:
    explicit TTileClient(TTileSettings settings) : Settings(std::move(settings)) {}

    const TTileSettings Settings;
    std::atomic<bool> Pending{false};  // results wait: set once when the first one arrives
    // Set by a loader thread when the disk cache's folder could not be made.
    std::atomic<bool> CacheUnavailable{false};
    // Of the window's thread: what it handed over last, and whether it asked
    // for the disk cache to be made ready.
    std::vector<TTileRequest> LastWanted;
    bool CacheAsked = false;

private:
    friend class TTileQueue;
    friend class TTileLoader;
    std::deque<TTileJob> queue_;       // in ring order
    std::vector<TTileKey> order_;      // the ring order wanted
    std::vector<TTileJob*> running_;   // owned by the threads running them
    std::vector<TTileResult> results_;
    bool closed_ = false;
};

// A running job of a client.
struct TTakenJob {
    std::shared_ptr<TTileClient> Client;
    TTileJob Job;
};

// The order and pacing of the loader's work, without threads (the loader
// calls it under its lock). Clients take turns (round robin); each client's
// jobs go in ring order, a network request after the disk reads of the tiles
// before it. A network request waits for its host: at most
// MaxConnectionsPerHost at once, requests started RequestDelayMs apart, and
// after failures the growing back-off; it gets TileFetchDeadlineMs in all.
class TTileQueue {
public:
    static constexpr int MaxConnectionsPerHost = 2;

    void Open(const std::shared_ptr<TTileClient>& client);
    // Drops every queued job and running fetch of client, and its results.
    void Close(const std::shared_ptr<TTileClient>& client);
    // Replaces the client's queue by wanted (in ring order); requests no
    // longer wanted are dropped, work already done or running is kept.
    void Want(const std::shared_ptr<TTileClient>& client, const std::vector<TTileRequest>& wanted);
    // The next job of that kind that may start at now, taken out of its
    // queue; nothing when none may. wakeAt: when a job held back by pacing may
    // start (0 none).
    std::optional<TTakenJob> Take(TTileWork kind, std::uint64_t now, std::uint64_t& wakeAt);
    // Whether a job of that kind may start at now.
    bool Ready(TTileWork kind, std::uint64_t now) const;
    // Puts a job whose disk read found no fresh tile back at the front.
    void Requeue(TTakenJob&& taken);
    // Ends a running job: its result goes to the client (unless it closed)
    // and a network result sets its host's pacing.
    void Finish(TTakenJob& taken, TTileResult result, bool networkResult, std::uint64_t now);
    // The results delivered to client since the last call; clears Pending.
    std::vector<TTileResult> TakeResults(TTileClient& client);

    // Closes every client (the loader's Reset).
    void CloseAll();

    bool HasClients() const { return !clients_.empty(); }
    // No job may start now and none of an open client runs (a fetch of a
    // closed client may still hang in the network).
    bool Idle() const;
    std::int32_t BackoffMs(const std::u16string& host) const;

private:
    struct THostPacing {
        int Active = 0;
        std::uint64_t LastRequestTick = 0;  // 0: none yet
        std::uint64_t NextRequestTick = 0;
        std::int32_t BackoffMs = 0;
    };
    struct TPlace {
        std::size_t Client;
        std::size_t Job;
    };
    std::optional<TPlace> NextReady(TTileWork kind, std::uint64_t now, std::uint64_t& wakeAt) const;
    void ForgetIdleHosts();
    bool HostReady(const THostPacing& h, const TTileSettings& settings, std::uint64_t now, std::uint64_t& wakeAt) const;

    std::vector<std::shared_ptr<TTileClient>> clients_;
    std::map<std::u16string, THostPacing> hosts_;
    std::size_t nextClient_[2] = {0, 0};  // per TTileWork: whose turn it is
};

// "scheme://host:port" of url: what connections and pacing are counted by.
std::u16string TileHost(const std::u16string& url);

// Reads the job's cache file; a fresh tile ends the job, otherwise the job
// needs the network (returned true). result gets a tile found on disk.
bool ReadTileJob(TTileJob& job, TTileResult& result);
// Downloads or revalidates the job's tile through Seams().TileFetcher and keeps the
// answer in the disk cache; false when it failed or was stopped.
bool FetchTileJob(const TTileJob& job, const TTileSettings& settings, TTileResult& result);

// The process's loader: one thread for the disk cache and at most
// MaxNetworkThreads for downloads, started when work comes and ending when no
// viewer is left. Closing a client never waits.
class TTileLoader {
public:
    static constexpr int MaxNetworkThreads = 4;

    std::shared_ptr<TTileClient> Open(const TTileSettings& settings);
    void Close(const std::shared_ptr<TTileClient>& client);
    void Want(const std::shared_ptr<TTileClient>& client, const std::vector<TTileRequest>& wanted);
    std::vector<TTileResult> TakeResults(TTileClient& client);
    // Makes the disk cache's folder and trims the cache to limitBytes on the
    // disk thread, then sets client's CacheUnavailable when the folder could
    // not be made.
    void TrimDiskCache(const std::shared_ptr<TTileClient>& client, std::int64_t limitBytes);
    // Wakes the threads to look at the clock again (tests with a fake clock).
    void Wake();
    // Waits until the queue is Idle, or timeoutMs passed; true when
    // idle. For tests and tools: a window never waits on the loader.
    bool WaitUntilIdle(std::uint32_t timeoutMs);
    // Closes every client still open (which forgets the hosts' pacing and
    // back-off) and waits, at most timeoutMs, until every thread has ended;
    // after a second, threads still inside a cancelled fetch no longer count
    // (a blocked call ends only at its own time-out; its result is dropped,
    // its host keeps its connection count). For tests, so that none depends
    // on the ones before it; false when another thread still runs.
    bool Reset(std::uint32_t timeoutMs);

private:
    void StartThreadsFor(std::size_t jobs);
    bool StartThread(TTileWork kind);
    void ThreadLoop(TTileWork kind);
    void TrimFor(std::unique_lock<std::mutex>& lock);
    void Run(TTakenJob& taken);

    std::mutex lock_;
    std::condition_variable wake_;
    TTileQueue queue_;
    int threads_[2] = {0, 0};  // per TTileWork
    std::vector<const TTakenJob*> running_;  // the jobs of the threads
    std::optional<std::int64_t> trimLimit_;  // a trim wanted
    bool trimming_ = false;
    std::vector<std::weak_ptr<TTileClient>> trimClients_;  // told whether the folder could be made
};

// The one loader of the process; never destroyed, so threads that outlive
// every viewer still find it.
TTileLoader& TileLoader();

// A viewer's link to the loader; destroying it closes the client.
class TTileLoaderLink {
public:
    TTileLoaderLink() = default;
    ~TTileLoaderLink() { Close(); }
    TTileLoaderLink(const TTileLoaderLink&) = delete;
    TTileLoaderLink& operator=(const TTileLoaderLink&) = delete;

    // The client, opened with settings on first use.
    TTileClient& Client(const TTileSettings& settings);
    bool IsOpen() const { return client_ != nullptr; }
    const std::shared_ptr<TTileClient>& Shared() const { return client_; }
    void Close();

private:
    std::shared_ptr<TTileClient> client_;
};
