// Real WinINet downloads from tools/tileserver.py (started by
// tools/with-tileserver.sh, which passes its port in PINSHOT_TILESERVER_PORT)
// and GDI drawing of tiles.
#include <windows.h>

#include <thread>

#include "../tiles/TileFixture.h"
#include "model/uSeams.h"
#include "TestFrame.h"
#include "uMapWindow.h"
#include "uTileDraw.h"
#include "uWinInetFetch.h"

namespace {

// The background colour of the server's tile z/x/y (as tileserver.py makes it).
std::uint32_t ServerTileColour(int z, int x, int y)
{
    const unsigned r = (z * 53 + x * 97) % 200 + 40, g = (x * 31 + y * 59) % 200 + 40, b = (y * 71 + z * 17) % 200 + 40;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

std::uint32_t Pixel(plat::TBitmapHandle bitmap, int x, int y)
{
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    if (!plat::ReadBitmap32(bitmap, w, h, px) || x >= w || y >= h) return 0;
    return px[static_cast<std::size_t>(y) * w + x];
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

// The map area of the fixture's viewer, given directly so that drawing needs
// no window (and no display).
constexpr TRect MapR{20, 0, 532, 512};

}  // namespace

class WinTileTest : public TileTest {
protected:
    WinTileTest()
    {
        Seams().TileFetcher = &WinInetFetch;
        Seams().TileClock = &plat::TickCount;
        const char* port = std::getenv("PINSHOT_TILESERVER_PORT");
        if (port) server_ = u"http://127.0.0.1:" + U16(port);
        s.Options.UserAgent = u"PinshotLister-wine-test/1";
        Fetch(u"/stats?reset=1");
    }
    void SetUp() override
    {
        if (server_.empty()) GTEST_SKIP() << "PINSHOT_TILESERVER_PORT is not set (run through tools/with-tileserver.sh)";
    }

    std::string Fetch(const std::u16string& path)
    {
        TTileResponse r;
        TTileFetchCancel cancel;
        if (server_.empty() || !WinInetFetch(server_ + path, u"stats", {}, r, cancel)) return {};
        return std::string(r.Body.begin(), r.Body.end());
    }
    // A download of tile (z, x, y) from the endpoint server + prefix, as a
    // loader thread makes it; the tile shows what came.
    const TMapTile& Download(const std::u16string& prefix, const char16_t* extension, int z, int x, int y)
    {
        s.Options.StandardTileEndpoint = server_ + prefix + u"/{z}/{x}/{y}" + extension;
        s.Tiles.clear();
        TTileJob job;
        job.Request = {{s.MapStyle, z, x, y}, s.Options.StandardTileEndpoint, false, {}};
        TTileResult result;
        TMapTile& tile = AddTile(s.Tiles, View(), s.Options, z, x, y);
        if (FetchTileJob(job, TileSettingsOf(s.Options), result))
            tile.Bitmap = plat::CreateBitmap32(result.Image.Width, result.Image.Height, result.Image.Pixels.data());
        return tile;
    }

    std::u16string server_;
};

TEST_F(WinTileTest, DownloadsWithTheConfiguredUserAgentAndCaches)
{
    const TMapTile& tile = Download(u"", u".png", 3, 1, 2);
    ASSERT_NE(tile.Bitmap, 0u);
    EXPECT_EQ(Pixel(tile.Bitmap, 0, 0), ServerTileColour(3, 1, 2));
    EXPECT_TRUE(plat::FileExists(TileCacheFileName(View(), 3, 1, 2)));

    const std::string stats = Fetch(u"/stats");
    EXPECT_NE(stats.find("\"requests\": 1,"), std::string::npos) << stats;
    EXPECT_NE(stats.find("\"/3/1/2.png\""), std::string::npos) << stats;
    EXPECT_NE(stats.find("\"PinshotLister-wine-test/1\""), std::string::npos) << stats;

    // Cached now: read from disk, fresh, no request.
    TTileJob job;
    job.Request = {{s.MapStyle, 3, 1, 2}, s.Options.StandardTileEndpoint, false, {}};
    TTileResult cached;
    EXPECT_FALSE(ReadTileJob(job, cached));
    EXPECT_EQ(cached.Image.Width, 256);
}

TEST_F(WinTileTest, ServerFaults)
{
    const struct {
        const char16_t* Prefix;
        const char16_t* Extension;
        bool Shown;
    } cases[] = {
        {u"/status500", u".png", false},
        {u"/empty", u".png", false},
        {u"/404png", u".png", true},  // a placeholder image is a tile, whatever the status
        {u"/exact4m", u".png", true},
        {u"/over4m", u".png", false},
        {u"/truncated", u".png", false},
        {u"/truncated", u".jpg", false},  // a cut JPEG would still decode
        {u"/slow/300", u".png", true},
    };
    for (const auto& c : cases) {
        const TMapTile& tile = Download(c.Prefix, c.Extension, 4, 3, 5);
        const std::u16string name = TileCacheFileName(View(), 4, 3, 5);
        EXPECT_EQ(tile.Bitmap != 0, c.Shown) << Show(c.Prefix);
        EXPECT_EQ(plat::FileExists(name), c.Shown) << Show(c.Prefix);
        if (c.Shown) {
            EXPECT_EQ(Pixel(tile.Bitmap, 0, 0), ServerTileColour(4, 3, 5)) << Show(c.Prefix);
        }
        plat::DeleteFilePath(name);
    }
    server_ = u"http://127.0.0.1:1";  // nothing listens here: the request fails
    EXPECT_EQ(Download(u"", u".png", 1, 0, 0).Bitmap, 0u);
}

namespace {
// A clock that passes a fetch's deadline at its call number StopAtCall (from 0).
std::atomic<int> ClockCalls{0};
int StopAtCall = 0;
std::uint64_t CountingClock() { return ClockCalls++ < StopAtCall ? 0 : 1; }
}  // namespace

// The fetch looks at its cancel before each WinINet call and, once stopped,
// makes none (its handles it closes itself): stopped before the request is
// sent, the server never sees it.
TEST_F(WinTileTest, StopsBeforeEachWinInetCall)
{
    const std::u16string url = server_ + u"/2/1/1.png";
    Seams().TileClock = &CountingClock;
    auto fetch = [&](int stopAt) {
        ClockCalls = 0;
        StopAtCall = stopAt;
        TTileResponse r;
        TTileFetchCancel cancel(1);  // stopped once the clock says 1
        return WinInetFetch(url, u"agent", {}, r, cancel);
    };
    ASSERT_TRUE(fetch(1000000));
    const int checks = ClockCalls;
    ASSERT_GE(checks, 6);  // connect, open, add headers, send, at least one query and read
    for (int k = 0; k < checks; ++k) {
        Fetch(u"/stats?reset=1");
        EXPECT_FALSE(fetch(k)) << k;
        EXPECT_EQ(ClockCalls, k + 1) << "no call after the stop";
        const std::string stats = Fetch(u"/stats");
        EXPECT_EQ(stats.find("\"requests\": 0,") != std::string::npos, k < 4) << k << " " << stats;
    }
}

TEST_F(WinTileTest, JpegTiles)
{
    const TMapTile& tile = Download(u"", u".jpg", 5, 9, 11);
    ASSERT_NE(tile.Bitmap, 0u);
    const std::uint32_t base = ServerTileColour(5, 9, 11);
    EXPECT_TRUE(Near(Pixel(tile.Bitmap, 8, 0), base, 3)) << std::hex << Pixel(tile.Bitmap, 8, 0);
    EXPECT_TRUE(Near(Pixel(tile.Bitmap, 0, 0), ~base | 0xFF000000u, 3)) << std::hex << Pixel(tile.Bitmap, 0, 0);
}

TEST_F(WinTileTest, TransparentPngIsDrawnWithItsStoredColours)
{
    ViewAt(0, 0);
    const TMapTile& tile = Download(u"/alpha", u".png", 3, 0, 0);
    ASSERT_NE(tile.Bitmap, 0u);
    TTestFrame frame(532, 512, 0xFFFF00FF);
    DrawTiles(s, frame.DC(), MapR);
    EXPECT_EQ(frame.Pixel(20 + 10, 10) | 0xFF000000u, ServerTileColour(3, 0, 0));   // transparent in the file
    EXPECT_EQ(frame.Pixel(20 + 200, 10) | 0xFF000000u, ServerTileColour(3, 0, 0));  // opaque
    EXPECT_EQ(frame.Pixel(20 + 300, 10) | 0xFF000000u, 0xFFFF00FFu);                // tile (1, 0) is not loaded
}

TEST_F(WinTileTest, OverZoomEnlargesByPixelReplication)
{
    s.Options.MapTypeOrder[0] = 2;  // topographic, highest zoom 17
    ViewAt(0, 0, 19);
    std::vector<std::uint32_t> checker(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) checker[y * 256 + x] = (x + y) % 2 ? 0xFF000000u : 0xFFFFFFFFu;
    AddTile(s.Tiles, View(), s.Options, 17, 0, 0).Bitmap = plat::CreateBitmap32(256, 256, checker.data());

    TTestFrame frame(532, 512, 0xFFFF00FF);
    DrawTiles(s, frame.DC(), MapR);
    for (int y = 0; y < 512; y += 37) {
        for (int x = 20; x < 532; x += 29) {
            const int sx = (x - 20) / 4, sy = y / 4;
            ASSERT_EQ(frame.Pixel(x, y) | 0xFF000000u, checker[sy * 256 + sx]) << x << "," << y;
        }
    }
}

TEST_F(WinTileTest, ViewsAreCachedAndRevalidatedWithTheVersionedAgent)
{
    Fetch(u"/stats?reset=1&maxage=60");
    s.Options = TGeoOptions{};
    s.Options.StandardTileEndpoint = server_ + u"/{z}/{x}/{y}.png";
    s.Options.RequestDelayMs = 0;
    s.Options.PrefetchRings = 0;
    ViewAt(0, 0);  // 4 tiles
    auto openView = [&] {
        s.Tiles.clear();
        s.TileLoad.Close();
        Settle();
        for (const auto& p : TileRangeInRingOrder(View(), s.Options.PrefetchRings))
            EXPECT_NE(FindTile(s.Tiles, s.MapStyle, p.Z, p.X, p.Y)->Bitmap, 0u);
    };

    openView();
    std::string stats = Fetch(u"/stats");
    EXPECT_NE(stats.find("\"requests\": 4,"), std::string::npos) << stats;
    openView();  // fresh on disk: no request
    EXPECT_NE(Fetch(u"/stats").find("\"requests\": 4,"), std::string::npos);

    WallNow += 61;  // past the server's max-age: conditional requests only
    openView();
    stats = Fetch(u"/stats?maxage=-1");
    EXPECT_NE(stats.find("\"requests\": 8,"), std::string::npos) << stats;
    EXPECT_NE(stats.find("\"results\": {\"200\": 4, \"304\": 4}"), std::string::npos) << stats;
    EXPECT_EQ(stats.find("no-cache"), std::string::npos) << stats;
    EXPECT_EQ(stats.find("Cookie"), std::string::npos) << stats;
    const std::string agent = "\"PinshotLister/" PINSHOT_VERSION "\"";
    std::string agents;
    for (int i = 0; i < 8; ++i) agents += (i ? ", " : "") + agent;
    EXPECT_NE(stats.find("\"userAgents\": [" + agents + "]"), std::string::npos) << stats;
}

TEST_F(WinTileTest, NeverMoreThanTwoConnections)
{
    s.Options.StandardTileEndpoint = server_ + u"/slow/200/{z}/{x}/{y}.png";
    s.Options.RequestDelayMs = 0;
    s.Options.PrefetchRings = 1;
    ViewAt(0, 0);
    Settle();
    for (const auto& p : TileRangeInRingOrder(View(), s.Options.PrefetchRings))
        EXPECT_NE(FindTile(s.Tiles, s.MapStyle, p.Z, p.X, p.Y)->Bitmap, 0u);
    const std::string stats = Fetch(u"/stats");
    // The stats request itself is counted: two tile connections at most, plus it.
    const std::size_t at = stats.find("\"maxConnections\": ");
    ASSERT_NE(at, std::string::npos) << stats;
    EXPECT_LE(std::stoi(stats.substr(at + 18)), 3) << stats;
}

namespace {

// A viewer on a thread of its own with its own message loop, as in the file
// manager, so that the test can ask whether its window answers.
class TViewerThread {
public:
    explicit TViewerThread(const TGeoOptions& options)
    {
        thread_ = std::thread([this, options] { Run(options); });
        WaitUntil([this] { return ready_.load(); }, 60000);
    }
    ~TViewerThread()
    {
        if (thread_.joinable()) thread_.join();
    }
    HWND Viewer() const { return viewer_; }
    // Ends the message loop; the viewer's thread then closes the viewer.
    // The milliseconds closing took; a hang fails the test at the bound.
    std::uint64_t Close()
    {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        return closeMs_;
    }

private:
    void Run(const TGeoOptions& options)
    {
        threadId_ = GetCurrentThreadId();
        HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                                      nullptr, nullptr);
        viewer_ = CreateMapViewer(parent, std::make_unique<TPinshotList>(), options, false, false, {});
        ready_ = true;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const std::uint64_t start = plat::TickCount();
        CloseMapViewer(viewer_);
        closeMs_ = plat::TickCount() - start;
        DestroyWindow(parent);
    }

    std::thread thread_;
    std::atomic<bool> ready_{false};
    DWORD threadId_ = 0;
    HWND viewer_ = nullptr;
    std::uint64_t closeMs_ = 0;
};

}  // namespace

TEST_F(WinTileTest, ViewerAnswersWhileTheServerHangsAndClosesAtOnce)
{
    // Another name of the server: fetches still hanging after the test keep
    // their connections to "localhost" and do not hold back the other tests.
    const std::u16string hangingServer = u"http://localhost:" + server_.substr(server_.rfind(u':') + 1);
    for (const char16_t* mode : {u"/silent", u"/trickle"}) {
        TGeoOptions o;
        o.StandardTileEndpoint = hangingServer + mode + u"/{z}/{x}/{y}.png";
        TViewerThread viewer(o);
        ASSERT_NE(viewer.Viewer(), nullptr);
        for (int i = 0; i < 24; ++i) {  // a few seconds of panning
            PostMessageW(viewer.Viewer(), WM_KEYDOWN, i % 8 < 4 ? VK_RIGHT : VK_DOWN, 0);
            DWORD_PTR result = 0;
            EXPECT_NE(SendMessageTimeoutW(viewer.Viewer(), WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result), 0u)
                << Show(mode) << " " << i;
            Sleep(100);
        }
        EXPECT_LT(viewer.Close(), 5000u) << Show(mode);  // a hang detector, not a timing check
    }
    const std::string stats = Fetch(u"/stats");
    EXPECT_NE(stats.find("\"maxConnections\": "), std::string::npos) << stats;
}

