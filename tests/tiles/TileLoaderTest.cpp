#include <chrono>
#include <condition_variable>
#include <set>
#include <thread>

#include "TileFixture.h"

namespace {

constexpr const char16_t* HostA = u"http://a.test/{z}/{x}/{y}.png";
constexpr const char16_t* HostB = u"http://b.test/{z}/{x}/{y}.png";

// A request for tile (3, x, 0); a shown tile goes straight to the network.
TTileRequest Request(int x, const char16_t* endpoint = HostA, bool shown = false)
{
    return {{0, 3, x, 0}, endpoint, shown, {}};
}

std::shared_ptr<TTileClient> OpenClient(TTileQueue& q, std::int32_t delayMs)
{
    auto client = std::make_shared<TTileClient>(TTileSettings{u"", delayMs, 500, 4000, 0});
    q.Open(client);
    return client;
}

// The next job as the loader's threads would take it: a disk read first.
std::optional<TTakenJob> TakeAny(TTileQueue& q, std::uint64_t now, std::uint64_t& wake)
{
    auto taken = q.Take(TTileWork::Disk, now, wake);
    return taken ? std::move(taken) : q.Take(TTileWork::Network, now, wake);
}

TTileResult Outcome(const TTakenJob& taken, bool failed)
{
    TTileResult r;
    r.Key = taken.Job.Request.Key;
    r.Failed = failed;
    return r;
}

}  // namespace

TEST(TileQueue, TakesInRingOrderAndDropsWhatIsNoLongerWanted)
{
    TTileQueue q;
    auto client = OpenClient(q, 0);
    q.Want(client, {Request(0), Request(1), Request(2), Request(3)});
    std::uint64_t wake = 0;
    ASSERT_EQ(TakeAny(q, 1000, wake)->Job.Request.Key.X, 0);

    q.Want(client, {Request(3), Request(5), Request(1, HostA, true)});  // the view moved
    std::vector<int> taken;
    while (auto t = TakeAny(q, 1000, wake)) {
        taken.push_back(t->Job.Request.Key.X);
        EXPECT_EQ(t->Job.DiskChecked, t->Job.Request.Shown);  // a missing tile is read from disk first
        if (t->Job.DiskChecked) q.Finish(*t, Outcome(*t, false), true, 1000);
    }
    EXPECT_EQ(taken, (std::vector<int>{3, 5, 1}));
    EXPECT_TRUE(q.Idle());
    EXPECT_EQ(q.TakeResults(*client).size(), 1u);
    EXPECT_FALSE(client->Pending);
}

TEST(TileQueue, TwoConnectionsPerHostAndPacingAndBackOffPerHost)
{
    TTileQueue q;
    auto first = OpenClient(q, 0), second = OpenClient(q, 0);
    std::vector<TTileRequest> a, b;
    for (int x = 0; x < 8; ++x) a.push_back(Request(x, HostA, true));
    for (int x = 0; x < 3; ++x) b.push_back(Request(x, HostB, true));
    q.Want(first, a);
    q.Want(second, a);  // another viewer of the same host
    auto third = OpenClient(q, 0);
    q.Want(third, b);

    std::uint64_t wake = 0;
    std::vector<TTakenJob> running;
    while (auto t = q.Take(TTileWork::Network, 1000, wake)) running.push_back(std::move(*t));
    ASSERT_EQ(running.size(), 4u);  // two of host A for both its viewers, two of host B
    EXPECT_EQ(std::count_if(running.begin(), running.end(),
                            [](const TTakenJob& t) { return t.Job.Request.Endpoint == HostA; }),
              2);
    q.Finish(running[0], Outcome(running[0], false), true, 1000);
    EXPECT_TRUE(q.Take(TTileWork::Network, 1000, wake).has_value());  // a connection of host A is free again

    // Host A fails again and again, host B answers: A backs off alone, B keeps its pacing.
    TTileQueue paced;
    auto failing = OpenClient(paced, 75), answering = OpenClient(paced, 75);
    paced.Want(failing, a);
    paced.Want(answering, b);
    std::vector<std::uint64_t> timesA, timesB;
    for (std::uint64_t now = 1000; now <= 13000; now += 25) {
        while (auto t = paced.Take(TTileWork::Network, now, wake)) {
            const bool isA = t->Client == failing;
            (isA ? timesA : timesB).push_back(now);
            paced.Finish(*t, Outcome(*t, isA), true, now);
        }
    }
    EXPECT_EQ(timesA, (std::vector<std::uint64_t>{1000, 1500, 2500, 4500, 8500, 12500}));
    EXPECT_EQ(timesB, (std::vector<std::uint64_t>{1000, 1075, 1150}));
    EXPECT_EQ(paced.BackoffMs(u"http://a.test"), 4000);
    EXPECT_EQ(paced.BackoffMs(u"http://b.test"), 0);
    const auto results = paced.TakeResults(*failing);
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[0].RetryAfterTick, 1500u);

    // A success clears the back-off; the next request waits for the request delay only.
    paced.Want(failing, {Request(7, HostA, true)});
    EXPECT_FALSE(paced.Take(TTileWork::Network, 16499, wake).has_value());
    EXPECT_EQ(wake, 16500u);
    auto t = paced.Take(TTileWork::Network, 16500, wake);
    ASSERT_TRUE(t.has_value());
    paced.Finish(*t, Outcome(*t, false), true, 16510);
    EXPECT_EQ(paced.BackoffMs(u"http://a.test"), 0);
    paced.Want(failing, {Request(6, HostA, true)});
    EXPECT_FALSE(paced.Take(TTileWork::Network, 16574, wake).has_value());
    EXPECT_EQ(wake, 16575u);
}

// A second viewer's tiles are not starved by the first one's: the clients
// take turns, for disk reads and for requests alike.
TEST(TileQueue, ClientsTakeTurns)
{
    TTileQueue q;
    auto first = OpenClient(q, 0), second = OpenClient(q, 0);
    q.Want(first, {Request(0), Request(1), Request(2)});
    q.Want(second, {Request(0), Request(1), Request(2)});
    std::uint64_t wake = 0;
    std::vector<std::string> order;
    while (auto t = q.Take(TTileWork::Disk, 1000, wake))
        order.push_back((t->Client == first ? "a" : "b") + std::to_string(t->Job.Request.Key.X));
    EXPECT_EQ(order, (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2", "b2"}));

    q.Want(first, {Request(0, HostA, true), Request(1, HostA, true), Request(2, HostA, true)});
    q.Want(second, {Request(0, HostB, true), Request(1, HostB, true), Request(2, HostB, true)});
    order.clear();
    while (auto t = q.Take(TTileWork::Network, 1000, wake))  // two connections per host
        order.push_back((t->Client == first ? "a" : "b") + std::to_string(t->Job.Request.Key.X));
    EXPECT_EQ(order, (std::vector<std::string>{"a0", "b0", "a1", "b1"}));
}

TEST_F(TileTest, ResponseBodiesAreTilesOnlyWhenTheyDecodeWithinTheLimit)
{
    ViewAt(0, 0);
    s.Options.UserAgent = u"PinshotLister-test/1";
    auto padded = [](std::vector<std::uint8_t> bytes, std::size_t size) {
        bytes.resize(size, 0);  // the PNG decoder stops at the end of the image
        return bytes;
    };
    auto square = [](int side) { return EncodePng(side, side, SolidPixels(side, side, 0xFF336699)); };
    struct {
        const char* What;
        std::optional<std::vector<std::uint8_t>> Body;
        bool Shown;
        int DeclaredSide = 256;  // the style's tile size
        int KeptSide = 256;
    } cases[] = {
        {"PNG", TilePng(), true},
        {"JPEG", EncodeJpeg(256, 256, SolidPixels(256, 256, 0xFF4080C0)), true},
        {"exactly 4 MiB", padded(TilePng(), MaxTileBodyBytes), true},
        {"4 MiB + 1", padded(TilePng(), MaxTileBodyBytes + 1), false},
        {"empty", std::vector<std::uint8_t>{}, false},
        {"error page", Bytes("<html>500</html>"), false},
        {"over 1024 pixels", EncodePng(1025, 16, SolidPixels(1025, 16, 0xFF336699)), false},
        {"no response", std::nullopt, false},
        {"1024 x 1024: scaled down", square(1024), true},
        {"512 x 512: scaled down", square(512), true},
        {"128 x 128: too small", square(128), false},
        {"oblong", EncodePng(256, 128, SolidPixels(256, 128, 0xFF336699)), false},
        {"512 declared", square(512), true, 512, 512},
        {"1024, 512 declared", square(1024), true, 512, 512},
        {"256, 512 declared", TilePng(), false, 512},
    };
    TTileJob job;
    job.Request = {{0, 3, 1, 2}, s.Options.StandardTileEndpoint, false, {}};
    for (const auto& c : cases) {
        requests.clear();
        answer = c.Body;
        job.Request.TileSize = c.DeclaredSide;
        TTileResult result;
        EXPECT_EQ(FetchTileJob(job, TileSettingsOf(s.Options), result), c.Shown) << c.What;
        ASSERT_EQ(requests.size(), 1u) << c.What;
        EXPECT_EQ(Show(requests[0].Url), "http://tiles.test/3/1/2.png") << c.What;
        EXPECT_EQ(Show(requests[0].UserAgent), "PinshotLister-test/1") << c.What;
        EXPECT_EQ(result.Image.Width, c.Shown ? c.KeptSide : 0) << c.What;
        EXPECT_EQ(result.Image.Height, c.Shown ? c.KeptSide : 0) << c.What;
        const std::u16string name = TileCacheFileName(View(), 3, 1, 2);
        EXPECT_EQ(plat::FileExists(name), c.Shown) << c.What;
        if (c.Shown) {
            plat::TReadFile f;
            ASSERT_TRUE(f.Open(name));
            EXPECT_GT(f.Size().value_or(0), c.Body->size()) << c.What;  // the body as received and its record
        }
        plat::DeleteFilePath(name);
    }
}

// A fetcher that blocks until the test releases it or the fetch is cancelled.
class BlockingFetcher {
public:
    TTileFetcher Fetcher()
    {
        return [this](const std::u16string& url, const std::u16string&, const TTileValidators&, TTileResponse& response,
                      TTileFetchCancel& cancel) {
            std::unique_lock lock(lock_);
            urls.push_back(Show(url));
            maxActive = std::max(maxActive, ++active);
            // Looks at the cancel between waits, as a fetcher does between calls.
            while (!released && !cancel.Stopped()) changed_.wait_for(lock, std::chrono::milliseconds(5));
            --active;
            const bool stopped = !released;
            if (stopped) ++aborted;
            response.Status = 200;
            response.Body = EncodePng(256, 256, SolidPixels(256, 256, 0xFF336699));
            return !stopped;
        };
    }
    void Release(bool release)
    {
        const std::lock_guard l(lock_);
        released = release;
        changed_.notify_all();
    }
    template <class T> T Read(const T& value)
    {
        const std::lock_guard l(lock_);
        return value;
    }

    std::vector<std::string> urls;
    int active = 0, maxActive = 0, aborted = 0;
    bool released = false;

private:
    std::mutex lock_;
    std::condition_variable changed_;
};

TEST_F(TileTest, LoaderDropsUnwantedTilesAndClosingAbortsWithoutWaiting)
{
    BlockingFetcher server;
    Seams().TileFetcher = server.Fetcher();
    Seams().TileClock = &plat::TickCount;
    // A host of its own, paced by the real clock (the fixture's reset forgets it).
    s.Options.StandardTileEndpoint = u"http://blocking.test/{z}/{x}/{y}.png";
    s.Options.RequestDelayMs = 0;
    s.Options.PrefetchRings = 0;
    ViewAt(0, 0);  // tiles x 0..1, y 0..1
    UpdateTiles(s);
    ASSERT_TRUE(WaitUntil([&] { return server.Read(server.active) == 2; }, 5000));

    ViewAt(1024, 1024);  // tiles x 4..5, y 4..5: the two old tiles still queued are dropped
    UpdateTiles(s);
    server.Release(true);
    Settle();
    const std::vector<std::string> urls = server.Read(server.urls);
    ASSERT_EQ(urls.size(), 6u);
    EXPECT_EQ(std::set<std::string>(urls.begin() + 2, urls.end()),
              (std::set<std::string>{"http://blocking.test/3/4/4.png", "http://blocking.test/3/5/4.png",
                                     "http://blocking.test/3/4/5.png", "http://blocking.test/3/5/5.png"}));
    EXPECT_EQ(server.Read(server.maxActive), 2);
    EXPECT_NE(FindTile(s.Tiles, s.MapStyle, 3, 4, 5)->Bitmap, 0u);

    // Closing while two fetches block: they are aborted and their results dropped.
    server.Release(false);
    ViewAt(0, 1024);
    UpdateTiles(s);
    ASSERT_TRUE(WaitUntil([&] { return server.Read(server.active) == 2; }, 5000));
    const std::shared_ptr<TTileClient> closed = s.TileLoad.Shared();
    s.TileLoad.Close();
    EXPECT_TRUE(WaitUntil([&] { return server.Read(server.active) == 0; }, 5000));
    EXPECT_EQ(server.Read(server.aborted), 2);
    ASSERT_TRUE(TileLoader().WaitUntilIdle(10000));
    EXPECT_TRUE(TileLoader().TakeResults(*closed).empty());
    EXPECT_EQ(server.Read(server.maxActive), 2);
    EXPECT_TRUE(TileLoader().Reset(10000));  // no thread left inside the server
}

// Cached tiles never wait behind downloads: with every network thread held by
// hanging requests of other viewers, a tile on disk still comes at once.
TEST_F(TileTest, CachedTilesLoadWhileEveryDownloadHangs)
{
    BlockingFetcher server;
    Seams().TileFetcher = server.Fetcher();
    Seams().TileClock = &plat::TickCount;
    ViewAt(0, 0);
    s.Options.PrefetchRings = 0;
    s.Options.RequestDelayMs = 0;
    TMapTiles tiles[2];
    TTileLoaderLink links[2];
    for (int i = 0; i < 2; ++i) {  // two viewers of hosts that hang, two connections each
        TGeoOptions o = s.Options;
        o.StandardTileEndpoint = U16("http://hang" + std::to_string(i) + ".test/{z}/{x}/{y}.png");
        TTileView v = View();
        v.Endpoint = o.StandardTileEndpoint;
        UpdateTiles(tiles[i], links[i], v, o);
    }
    ASSERT_TRUE(WaitUntil([&] { return server.Read(server.active) == TTileLoader::MaxNetworkThreads; }, 5000));

    SaveTileToDisk(View(), s.Options, 3, 0, 0, TilePng(), Fresh());
    EXPECT_TRUE(WaitUntil(
        [&] {
            UpdateTiles(s);
            const TMapTile* tile = FindTile(s.Tiles, s.MapStyle, 3, 0, 0);
            return tile && tile->Bitmap;
        },
        5000));
    for (auto& link : links) link.Close();
    s.TileLoad.Close();
    EXPECT_TRUE(TileLoader().Reset(10000));  // the cancelled fetches have ended
}

// A server that trickles one byte a second: the request ends at its deadline.
TEST_F(TileTest, EveryRequestEndsAtItsDeadline)
{
    TTileQueue q;
    auto client = OpenClient(q, 0);
    q.Want(client, {Request(1, HostA, true)});
    std::uint64_t wake = 0;
    auto taken = q.Take(TTileWork::Network, Now, wake);
    ASSERT_TRUE(taken.has_value());
    const std::uint64_t start = Now;
    int reads = 0;
    Seams().TileFetcher = [&](const std::u16string&, const std::u16string&, const TTileValidators&,
                              TTileResponse& response, TTileFetchCancel& cancel) {
        while (!cancel.Stopped() && reads < 1000) {  // a check before each read
            response.Body.push_back(0);
            ++reads;
            Now += 1000;
        }
        return !cancel.Stopped();
    };
    TTileResult result;
    EXPECT_FALSE(FetchTileJob(taken->Job, client->Settings, result));
    EXPECT_EQ(reads, static_cast<int>(TileFetchDeadlineMs / 1000));
    EXPECT_EQ(Now - start, TileFetchDeadlineMs);
    EXPECT_FALSE(taken->Job.Cancel->Cancelled()) << "ended by its deadline, not by a viewer";
}
