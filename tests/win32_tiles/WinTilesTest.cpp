// Real WinINet downloads from tools/tileserver.py (started by
// tools/with-tileserver.sh, which passes its port in PINSHOT_TILESERVER_PORT)
// and GDI drawing of tiles.
#include <windows.h>

#include "../tiles/TileFixture.h"
#include "TestFrame.h"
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
        TileFetcher = &WinInetFetch;
        TileClock = &plat::TickCount;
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
        if (server_.empty() || !WinInetFetch(server_ + path, u"stats", {}, r)) return {};
        return std::string(r.Body.begin(), r.Body.end());
    }
    // A fresh download of tile (z, x, y) from the endpoint server + prefix.
    const TMapTile& Download(const std::u16string& prefix, const char16_t* extension, int z, int x, int y)
    {
        s.Options.StandardTileEndpoint = server_ + prefix + u"/{z}/{x}/{y}" + extension;
        s.Tiles.clear();
        s.CurrentBackoffMs = 0;
        return DownloadTile(s, z, x, y);
    }

    std::u16string server_;
};

TEST_F(WinTileTest, DownloadsWithTheConfiguredUserAgentAndCaches)
{
    const TMapTile& tile = Download(u"", u".png", 3, 1, 2);
    ASSERT_NE(tile.Bitmap, 0u);
    EXPECT_EQ(Pixel(tile.Bitmap, 0, 0), ServerTileColour(3, 1, 2));
    EXPECT_TRUE(plat::FileExists(TileCacheFileName(s, 3, 1, 2)));
    EXPECT_EQ(s.CurrentBackoffMs, 0);

    const std::string stats = Fetch(u"/stats");
    EXPECT_NE(stats.find("\"requests\": 1,"), std::string::npos) << stats;
    EXPECT_NE(stats.find("\"/3/1/2.png\""), std::string::npos) << stats;
    EXPECT_NE(stats.find("\"PinshotLister-wine-test/1\""), std::string::npos) << stats;

    // Cached now: a new viewer loads it without a request.
    s.Tiles.clear();
    EXPECT_TRUE(DownloadTile(s, 3, 1, 2).Bitmap != 0);
    EXPECT_NE(Fetch(u"/stats").find("\"requests\": 1,"), std::string::npos);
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
        const std::u16string name = TileCacheFileName(s, 4, 3, 5);
        EXPECT_EQ(tile.Bitmap != 0, c.Shown) << Show(c.Prefix);
        EXPECT_EQ(plat::FileExists(name), c.Shown) << Show(c.Prefix);
        EXPECT_EQ(s.CurrentBackoffMs, c.Shown ? 0 : 500) << Show(c.Prefix);
        if (c.Shown) {
            EXPECT_EQ(Pixel(tile.Bitmap, 0, 0), ServerTileColour(4, 3, 5)) << Show(c.Prefix);
        }
        plat::DeleteFilePath(name);
    }
    // Nothing listens here: the request fails and backs off.
    s.Options.StandardTileEndpoint = u"http://127.0.0.1:1/{z}/{x}/{y}.png";
    s.Tiles.clear();
    EXPECT_EQ(DownloadTile(s, 1, 0, 0).Bitmap, 0u);
    EXPECT_EQ(s.CurrentBackoffMs, 500);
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
    AddTile(s, 17, 0, 0).Bitmap = plat::CreateBitmap32(256, 256, checker.data());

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
        s.LastTileRequestTick = s.NextTileRequestTick = 0;
        for (int i = 0; i < 8; ++i) {
            LoadCachedVisibleTiles(s);
            DownloadOneVisibleTile(s);
        }
        for (const auto& p : TileRangeInRingOrder(s)) EXPECT_NE(FindTile(s, p.Z, p.X, p.Y)->Bitmap, 0u);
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
