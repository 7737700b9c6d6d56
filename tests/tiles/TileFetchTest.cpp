#include "TileFixture.h"
#include "map/uMapView.h"
#include "viewer/uViewerMap.h"

namespace {

struct TXY {
    int X, Y;
    bool operator==(const TXY&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TXY& p) { return os << "(" << p.X << "," << p.Y << ")"; }

std::vector<TXY> Columns(const std::vector<TTilePosition>& range, int zoom)
{
    std::vector<TXY> out;
    for (const auto& p : range) {
        EXPECT_EQ(p.Z, zoom);
        out.push_back({p.X, p.Y});
    }
    return out;
}

}  // namespace

TEST_F(TileTest, RingOrderWrapsColumnsAndSkipsRowsOutsideTheWorld)
{
    ViewAt(0, 0);
    s.Options.PrefetchRings = 1;
    EXPECT_EQ(Columns(TileRangeInRingOrder(s), 3),
              (std::vector<TXY>{{0, 0}, {1, 0}, {0, 1}, {1, 1},                  // visible
                                {7, 0}, {2, 0}, {7, 1}, {2, 1}, {7, 2}, {0, 2}, {1, 2}, {2, 2}}));  // ring 1

    // Half a tile west of the antimeridian, at the bottom of the world.
    ViewAt(-128, 8 * 256 - 348);
    s.Options.PrefetchRings = 0;
    EXPECT_EQ(Columns(TileRangeInRingOrder(s), 3),
              (std::vector<TXY>{{7, 6}, {0, 6}, {1, 6}, {7, 7}, {0, 7}, {1, 7}}));
}

TEST_F(TileTest, TimerIntervalIsTheRequestDelayWithinLimits)
{
    for (const auto& [delay, interval] : {std::pair{0, 15}, {15, 15}, {75, 75}, {200, 200}, {10000, 200}}) {
        s.Options.RequestDelayMs = delay;
        EXPECT_EQ(TileTimerInterval(s), interval) << delay;
    }
}

TEST_F(TileTest, UrlPlaceholders)
{
    EXPECT_EQ(Show(TileUrl(u"https://h/{z}/{x}/{y}.png?{z}{Z}{s}", 13, 4400, 2687)),
              "https://h/13/4400/2687.png?13{Z}{s}");
    EXPECT_EQ(Show(TileUrl(u"https://\u00E9/vt/lyrs=s&x={x}&y={y}&z={z}", 3, 0, 7)),
              Show(u"https://\u00E9/vt/lyrs=s&x=0&y=7&z=3"));
}

TEST_F(TileTest, FailedTileWaitsForItsRetryTime)
{
    ViewAt(0, 0);
    s.Options.PrefetchRings = 0;
    requestDurationMs = 300;  // a slow failure: the back-off counts from its end
    s.Options.RequestDelayMs = 400;  // longer than the request: no second one starts while it runs
    Settle();
    ASSERT_EQ(requests.size(), 1u);  // the next request waits for the back-off
    EXPECT_EQ(Show(requests[0].Url), "http://tiles.test/3/0/0.png");
    const TMapTile* first = FindTile(s, 3, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->RetryAfterTick, 1800u);

    // Meanwhile another viewer cached the tile: once due, it comes from disk.
    SaveTileToDisk(s, 3, 0, 0, TilePng(), Fresh());
    Now = 1799;
    Settle();
    EXPECT_EQ(first->Bitmap, 0u);
    answer = TilePng();
    Now = 1800;
    EXPECT_TRUE(Settle());
    EXPECT_NE(first->Bitmap, 0u);
    EXPECT_EQ(first->RetryAfterTick, 0u);
    EXPECT_EQ(Show(requests[1].Url), "http://tiles.test/3/1/0.png");  // the next tile, not the cached one
}

TEST_F(TileTest, ResponseBodiesAreTilesOnlyWhenTheyDecodeWithinTheLimit)
{
    ViewAt(0, 0);
    s.Options.UserAgent = u"PinshotLister-test/1";
    auto padded = [](std::vector<std::uint8_t> bytes, std::size_t size) {
        bytes.resize(size, 0);  // the PNG decoder stops at the end of the image
        return bytes;
    };
    struct {
        const char* What;
        std::optional<std::vector<std::uint8_t>> Body;
        bool Shown;
    } cases[] = {
        {"PNG", TilePng(), true},
        {"JPEG", EncodeJpeg(256, 256, SolidPixels(256, 256, 0xFF4080C0)), true},
        {"exactly 4 MiB", padded(TilePng(), MaxTileBodyBytes), true},
        {"4 MiB + 1", padded(TilePng(), MaxTileBodyBytes + 1), false},
        {"empty", std::vector<std::uint8_t>{}, false},
        {"error page", Bytes("<html>500</html>"), false},
        {"over 1024 pixels", EncodePng(1025, 16, SolidPixels(1025, 16, 0xFF336699)), false},
        {"no response", std::nullopt, false},
    };
    TTileJob job;
    job.Request = {{0, 3, 1, 2}, s.Options.StandardTileEndpoint, false, {}};
    for (const auto& c : cases) {
        requests.clear();
        answer = c.Body;
        TTileResult result;
        EXPECT_EQ(FetchTileJob(job, TileSettingsOf(s.Options), result), c.Shown) << c.What;
        ASSERT_EQ(requests.size(), 1u) << c.What;
        EXPECT_EQ(Show(requests[0].Url), "http://tiles.test/3/1/2.png") << c.What;
        EXPECT_EQ(Show(requests[0].UserAgent), "PinshotLister-test/1") << c.What;
        EXPECT_EQ(result.Image.Width, c.Shown ? 256 : 0) << c.What;
        const std::u16string name = TileCacheFileName(s, 3, 1, 2);
        EXPECT_EQ(plat::FileExists(name), c.Shown) << c.What;
        if (c.Shown) {
            plat::TReadFile f;
            ASSERT_TRUE(f.Open(name));
            EXPECT_GT(f.Size().value_or(0), c.Body->size()) << c.What;  // the body as received and its record
        }
        plat::DeleteFilePath(name);
    }
}

TEST_F(TileTest, CachedTilesLoadWithoutRequests)
{
    ViewAt(0, 0);
    s.Options.PrefetchRings = 1;
    SaveTileToDisk(s, 3, 0, 0, TilePng(), Fresh());
    SaveTileToDisk(s, 3, 7, 2, TilePng(), Fresh());  // ring 1, through the antimeridian
    ASSERT_TRUE(WriteFileBytes(TileCacheFileName(s, 3, 1, 1), Bytes("damaged")));

    answer = TilePng();
    EXPECT_TRUE(Settle());
    EXPECT_NE(FindTile(s, 3, 0, 0)->Bitmap, 0u);
    EXPECT_NE(FindTile(s, 3, 7, 2)->Bitmap, 0u);
    EXPECT_FALSE(plat::FileExists(TileCacheFileName(s, 3, 1, 1)));  // the damaged one, asked for again

    // Only the one request the pacing allows so far, for the first missing tile in ring order.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Show(requests[0].Url), "http://tiles.test/3/1/0.png");
}

TEST_F(TileTest, TilesOffDoesNothingAndOnShowsTheTilesInMemory)
{
    ViewAt(0, 0);
    SaveTileToDisk(s, 3, 0, 0, TilePng(), Fresh());
    const TRect mapR = MapAreaRect(s);
    s.Options.UseTiles = false;
    EXPECT_FALSE(Settle());
    EXPECT_TRUE(s.Tiles.empty());
    EXPECT_TRUE(requests.empty());

    s.Options.UseTiles = true;
    s.Options.PrefetchRings = 0;
    EXPECT_TRUE(Settle());
    s.Options.UseTiles = false;
    EXPECT_TRUE(PlanTileDraws(s, mapR, mapR).empty());
    s.Options.UseTiles = true;
    EXPECT_EQ(PlanTileDraws(s, mapR, mapR).size(), 1u);
}

namespace {
TMapTile& LoadedTile(TViewerState& s, int z, int x, int y)
{
    TMapTile& tile = AddTile(s, z, x, y);
    const std::vector<std::uint32_t> px(256 * 256, 0xFF000000u | static_cast<std::uint32_t>(x));
    tile.Bitmap = plat::CreateBitmap32(256, 256, px.data());
    return tile;
}
}  // namespace

TEST_F(TileTest, OverZoomDrawsMaximumZoomTilesEnlarged)
{
    s.Options.MapTypeOrder[0] = 2;  // topographic, highest zoom 17
    s.Options.PrefetchRings = 0;
    ViewAt(0, 0, 19);
    const auto range = TileRangeInRingOrder(s);
    EXPECT_EQ(Columns(range, 17), (std::vector<TXY>{{0, 0}}));  // one 1024-pixel tile covers 512 x 512

    const TMapTile& tile = LoadedTile(s, 17, 0, 0);
    const TRect mapR = MapAreaRect(s);
    const TRect everywhere{-100000, -100000, 100000, 100000};
    auto draws = PlanTileDraws(s, mapR, everywhere);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Bitmap, tile.Bitmap);
    EXPECT_EQ((std::vector<int>{draws[0].Source.Left, draws[0].Source.Top, draws[0].Source.Right,
                                draws[0].Source.Bottom}),
              (std::vector<int>{0, 0, 256, 256}));
    EXPECT_EQ((std::vector<int>{draws[0].Dest.Left, draws[0].Dest.Top, draws[0].Dest.Right, draws[0].Dest.Bottom}),
              (std::vector<int>{20, 0, 20 + 1024, 1024}));

    // Clipped to the map area: the visible quarter, still four times enlarged.
    draws = PlanTileDraws(s, mapR, mapR);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ((std::vector<int>{draws[0].Source.Left, draws[0].Source.Top, draws[0].Source.Right,
                                draws[0].Source.Bottom}),
              (std::vector<int>{0, 0, 128, 128}));
    EXPECT_EQ((std::vector<int>{draws[0].Dest.Left, draws[0].Dest.Top, draws[0].Dest.Right, draws[0].Dest.Bottom}),
              (std::vector<int>{20, 0, 20 + 512, 512}));

    // A view starting 2 screen pixels (half a source pixel) into the tile:
    // the partly visible source pixel is drawn whole, shifted left.
    ViewAt(2, 6, 19);
    draws = PlanTileDraws(s, mapR, mapR);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Source.Left, 0);
    EXPECT_EQ(draws[0].Source.Top, 1);
    EXPECT_EQ(draws[0].Dest.Left, 18);
    EXPECT_EQ(draws[0].Dest.Top, -2);
    EXPECT_EQ(draws[0].Dest.Right - draws[0].Dest.Left, 4 * (draws[0].Source.Right - draws[0].Source.Left));
}

TEST_F(TileTest, WrappedColumnIsLoadedOnceAndDrawnAtEveryRepetition)
{
    s.Options.PrefetchRings = 2;
    ViewAt(-256, 0, 1);  // world of two columns, map area from x = -256
    SaveTileToDisk(s, 1, 0, 0, TilePng(), Fresh());
    EXPECT_TRUE(Settle());
    EXPECT_NE(FindTile(s, 1, 0, 0)->Bitmap, 0u);
    ASSERT_EQ(requests.size(), 1u);  // column 1, once
    EXPECT_EQ(Show(requests[0].Url), "http://tiles.test/1/1/0.png");

    const TRect mapR = MapAreaRect(s);
    const TRect everywhere{-100000, -100000, 100000, 100000};
    std::vector<int> lefts;
    for (const auto& d : PlanTileDraws(s, mapR, everywhere)) lefts.push_back(d.Dest.Left);
    // Columns -1 .. 4 are examined; column 0 repeats at 0, 2 and 4.
    EXPECT_EQ(lefts, (std::vector<int>{20 + 256, 20 + 768, 20 + 1280}));
}

TEST_F(TileTest, RowsOutsideTheWorldAreNeverRequested)
{
    ViewAt(0, -400);
    s.Options.BackoffStartMs = 0;
    s.Options.RequestDelayMs = 0;
    for (int i = 0; i < 10; ++i, ++Now) Settle();
    ASSERT_FALSE(requests.empty());
    for (const auto& r : requests) {
        const std::string url = Show(r.Url);
        const int row = std::stoi(url.substr(url.rfind('/') + 1));
        EXPECT_TRUE(row >= 0 && row <= 2) << url;  // row 0 is visible, rows 1 and 2 are the rings
    }
}

TEST(TileExpiry, HeadersGiveTheFreshnessLifetime)
{
    constexpr std::int64_t now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    constexpr std::int64_t day = 24 * 3600;
    const struct {
        const char* What;
        std::int32_t Status;
        TTileCacheHeaders Headers;
        std::int64_t Lifetime;
    } cases[] = {
        {"nothing said", 200, {}, 7 * day},
        {"max-age", 200, {"max-age=86400", "", "", "", ""}, day},
        {"max-age among others", 200, {"public, MAX-AGE=\"600\", must-revalidate", "", "", "", ""}, 600},
        {"long max-age kept", 200, {"max-age=31536000", "", "", "", ""}, 365 * day},
        {"max-age over Expires", 200, {"max-age=60", "Sun, 06 Nov 1994 09:49:37 GMT", "", "", ""}, 60},
        {"Expires from now", 200, {"", "Sun, 06 Nov 1994 09:49:37 GMT", "", "", ""}, 3600},
        {"Expires from the server's Date", 200,
         {"", "Sun, 06 Nov 1994 09:49:37 GMT", "Sun, 06 Nov 1994 09:19:37 GMT", "", ""}, 1800},
        {"Expires in the past", 200, {"", "Sat, 05 Nov 1994 08:49:37 GMT", "", "", ""}, 0},
        {"unreadable Expires", 200, {"", "0", "", "", ""}, 0},
        {"no-cache", 200, {"no-cache", "", "", "", ""}, 0},
        {"no-store", 200, {"max-age=600, no-store", "", "", "", ""}, 0},
        {"placeholder, nothing said", 404, {}, day},
        {"placeholder, long max-age", 404, {"max-age=31536000", "", "", "", ""}, day},
        {"placeholder, short max-age", 404, {"max-age=60", "", "", "", ""}, 60},
    };
    for (const auto& c : cases) EXPECT_EQ(TileExpiry(c.Status, c.Headers, now) - now, c.Lifetime) << c.What;

    EXPECT_EQ(ParseHttpDate("Thu, 01 Jan 1970 00:00:00 GMT"), 0);
    EXPECT_EQ(ParseHttpDate("Tue, 29 Feb 2000 23:59:59 GMT"), 951868799);
    for (const char* bad : {"", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                            "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT"})
        EXPECT_FALSE(ParseHttpDate(bad)) << bad;
}

TEST_F(TileTest, StaleTilesAreShownAndRevalidated)
{
    ViewAt(0, 0);
    s.Options.PrefetchRings = 0;
    for (const auto& p : TileRangeInRingOrder(s)) SaveTileToDisk(s, p.Z, p.X, p.Y, TilePng(), Fresh());
    SaveTileToDisk(s, 3, 0, 0, TilePng(0xFF112233), {WallNow - 1, "\"v1\"", "Tue, 15 Nov 1994 12:45:26 GMT"});

    // Shown at once from disk; only the stale one is asked for, conditionally.
    answer = std::vector<std::uint8_t>{};
    answerStatus = 304;
    answerHeaders.CacheControl = "max-age=600";
    EXPECT_TRUE(Settle());
    ASSERT_NE(FindTile(s, 3, 0, 0)->Bitmap, 0u);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Show(requests[0].Url), "http://tiles.test/3/0/0.png");
    EXPECT_EQ(requests[0].Validators.ETag, "\"v1\"");
    EXPECT_EQ(requests[0].Validators.LastModified, "Tue, 15 Nov 1994 12:45:26 GMT");
    Now += 1000;
    Settle();
    EXPECT_EQ(requests.size(), 1u);  // everything fresh now

    // The renewal is on disk: a new viewer asks for nothing, and the validators stay.
    s.Tiles.clear();
    s.TileLoad.Close();
    EXPECT_TRUE(Settle());
    const TMapTile* tile = FindTile(s, 3, 0, 0);
    EXPECT_EQ(tile->Cache.Expires, WallNow + 600);
    EXPECT_EQ(tile->Cache.ETag, "\"v1\"");
    EXPECT_EQ(requests.size(), 1u);

    // Offline: a stale tile stays shown and on disk.
    WallNow += 601;
    s.Tiles.clear();
    s.TileLoad.Close();
    answer.reset();
    Now += 1000;
    Settle();
    EXPECT_GE(requests.size(), 2u);
    EXPECT_NE(FindTile(s, 3, 0, 0)->Bitmap, 0u);
    EXPECT_TRUE(plat::FileExists(TileCacheFileName(s, 3, 0, 0)));

    // A changed tile replaces the one shown.
    Now += 60000;
    answer = TilePng(0xFF445566);
    answerStatus = 200;
    answerHeaders = {"", "", "", "\"v2\"", ""};
    for (int i = 0; i < 4; ++i, Now += 5000) Settle();
    EXPECT_EQ(FindTile(s, 3, 0, 0)->Cache.ETag, "\"v2\"");
    EXPECT_EQ(FindTile(s, 3, 0, 0)->Cache.Expires, WallNow + 7 * 24 * 3600);
}
