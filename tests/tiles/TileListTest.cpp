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

TEST_F(TileTest, EndpointAndCacheNameFollowTheStyleOrder)
{
    s.Options.StandardTileEndpoint = u"abc";
    s.Options.SatelliteTileEndpoint = u"sat";
    s.Options.TopoTileEndpoint = u"topo";
    EXPECT_EQ(Show(TileCacheFileName(View(), 13, 4400, 2687)), Show(CacheDir() + u"1A47E90B_0_13_4400_2687.tile"));
    EXPECT_TRUE(plat::DirectoryExists(TileCacheDirectory()));

    // Order topo, standard: style position 1 is the standard map.
    s.Options.MapTypeOrder[0] = 2;
    s.Options.MapTypeOrder[1] = 0;
    s.Options.MapTypeCount = 2;
    EXPECT_EQ(Show(View().Endpoint), "topo");
    s.MapStyle = 1;
    EXPECT_EQ(Show(View().Endpoint), "abc");
    EXPECT_EQ(Show(TileCacheFileName(View(), 13, 4400, 2687)), Show(CacheDir() + u"1A47E90B_1_13_4400_2687.tile"));
}

TEST_F(TileTest, TileListEvictsOldestFirstAndFindsOnlyTheCurrentStyle)
{
    s.Options.MaxBitmaps = 64;
    for (int i = 0; i < 65; ++i) AddTile(s.Tiles, View(), s.Options, 5, i, 0);
    ASSERT_EQ(s.Tiles.size(), 64u);
    EXPECT_EQ(s.Tiles.front()->X, 1);
    EXPECT_EQ(s.Tiles.back()->X, 64);
    EXPECT_EQ(FindTile(s.Tiles, s.MapStyle, 5, 0, 0), nullptr);
    EXPECT_EQ(FindTile(s.Tiles, s.MapStyle, 5, 64, 0), s.Tiles.back().get());

    s.MapStyle = 1;
    EXPECT_EQ(FindTile(s.Tiles, s.MapStyle, 5, 64, 0), nullptr);
    AddTile(s.Tiles, View(), s.Options, 5, 64, 0);
    EXPECT_EQ(FindTile(s.Tiles, s.MapStyle, 5, 64, 0)->Style, 1);
    EXPECT_EQ(s.Tiles.front()->X, 2);  // eviction ignores the style
}

TEST_F(TileTest, TileListNeverEvictsTheRangeShown)
{
    ViewAt(0, 0);
    s.Options.PrefetchRings = 0;
    s.Options.MaxBitmaps = 2;
    for (const auto& p : TileRangeInRingOrder(View(), s.Options.PrefetchRings))
        AddTile(s.Tiles, View(), s.Options, p.Z, p.X, p.Y);  // 4 visible tiles
    EXPECT_EQ(s.Tiles.size(), 4u);
    AddTile(s.Tiles, View(), s.Options, 3, 6, 6);  // off screen
    AddTile(s.Tiles, View(), s.Options, 3, 5, 5);  // evicts the off-screen one only
    EXPECT_EQ(s.Tiles.size(), 5u);
    EXPECT_EQ(FindTile(s.Tiles, s.MapStyle, 3, 6, 6), nullptr);
    for (const auto& p : TileRangeInRingOrder(View(), s.Options.PrefetchRings))
        EXPECT_NE(FindTile(s.Tiles, s.MapStyle, p.Z, p.X, p.Y), nullptr);
}

// The process's tile memory has a budget: the oldest tiles go first, but
// never one of the visible range, even when those are the oldest.
TEST_F(TileTest, MemoryBudgetEvictsOldTilesButNeverTheVisibleRange)
{
    ViewAt(0, 0);  // visible: x 0..1, y 0..1
    s.Options.PrefetchRings = 1;
    s.Options.MaxBitmaps = 4096;
    const std::vector<TXY> oldestFirst = {{0, 0}, {1, 0}, {0, 1}, {1, 1},  // visible
                                          {6, 6}, {6, 7},                  // elsewhere
                                          {2, 0}, {2, 1}};                 // ring 1
    const std::int64_t tileBytes = 256 * 256 * 4;
    const struct {
        int BudgetTiles;  // budget, in tiles of 256 x 256
        std::vector<TXY> Kept;
    } cases[] = {
        {9, oldestFirst},  // room for one more
        {8, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {6, 7}, {2, 0}, {2, 1}}},
        {6, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // the visible range stays over the budget
    };
    for (const auto& c : cases) {
        s.Tiles.clear();
        const std::int64_t others = TileMemoryBytes();
        const std::vector<std::uint32_t> px(256 * 256, 0xFF000000u);
        for (const TXY& p : oldestFirst)
            AddTile(s.Tiles, View(), s.Options, 3, p.X, p.Y).SetBitmap(plat::CreateBitmap32(256, 256, px.data()), 256, 256);
        ASSERT_EQ(TileMemoryBytes() - others, 8 * tileBytes);
        EvictTiles(s.Tiles, View(), s.Options, tileBytes, others + c.BudgetTiles * tileBytes);
        std::vector<TXY> kept;
        for (const auto& tile : s.Tiles) kept.push_back({tile->X, tile->Y});
        EXPECT_EQ(kept, c.Kept) << c.BudgetTiles;
        EXPECT_EQ(TileMemoryBytes() - others, static_cast<std::int64_t>(c.Kept.size()) * tileBytes) << c.BudgetTiles;
    }
    s.Tiles.clear();
}

// A server of larger tiles than its style declares: kept at the declared size.
TEST_F(TileTest, LargeTilesAreKeptAtTheDeclaredSize)
{
    ViewAt(0, 0);
    s.Options.PrefetchRings = 0;
    s.Options.RequestDelayMs = 0;
    answer = EncodePng(1024, 1024, SolidPixels(1024, 1024, 0xFF336699));
    const std::int64_t before = TileMemoryBytes();
    EXPECT_TRUE(Settle());
    ASSERT_EQ(s.Tiles.size(), 4u);
    for (const auto& tile : s.Tiles) {
        int w = 0, h = 0;
        std::vector<std::uint32_t> px;
        ASSERT_TRUE(plat::ReadBitmap32(tile->Bitmap, w, h, px));
        EXPECT_EQ(w, 256);
        EXPECT_EQ(h, 256);
        EXPECT_EQ(px[0], 0xFF336699u);
    }
    EXPECT_EQ(TileMemoryBytes() - before, 4 * 256 * 256 * 4);
}

TEST_F(TileTest, RingOrderWrapsColumnsAndSkipsRowsOutsideTheWorld)
{
    ViewAt(0, 0);
    s.Options.PrefetchRings = 1;
    EXPECT_EQ(Columns(TileRangeInRingOrder(View(), s.Options.PrefetchRings), 3),
              (std::vector<TXY>{{0, 0}, {1, 0}, {0, 1}, {1, 1},                  // visible
                                {7, 0}, {2, 0}, {7, 1}, {2, 1}, {7, 2}, {0, 2}, {1, 2}, {2, 2}}));  // ring 1

    // Half a tile west of the antimeridian, at the bottom of the world.
    ViewAt(-128, 8 * 256 - 348);
    s.Options.PrefetchRings = 0;
    EXPECT_EQ(Columns(TileRangeInRingOrder(View(), s.Options.PrefetchRings), 3),
              (std::vector<TXY>{{7, 6}, {0, 6}, {1, 6}, {7, 7}, {0, 7}, {1, 7}}));
}

TEST_F(TileTest, TimerIntervalIsTheRequestDelayWithinLimits)
{
    for (const auto& [delay, interval] : {std::pair{0, 15}, {15, 15}, {75, 75}, {200, 200}, {10000, 200}}) {
        s.Options.RequestDelayMs = delay;
        EXPECT_EQ(TileTimerInterval(s.Options), interval) << delay;
    }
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
    const TMapTile* first = FindTile(s.Tiles, s.MapStyle, 3, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->RetryAfterTick, 1800u);

    // Meanwhile another viewer cached the tile: once due, it comes from disk.
    SaveTileToDisk(View(), s.Options, 3, 0, 0, TilePng(), Fresh());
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

TEST_F(TileTest, CachedTilesLoadWithoutRequests)
{
    ViewAt(0, 0);
    s.Options.PrefetchRings = 1;
    SaveTileToDisk(View(), s.Options, 3, 0, 0, TilePng(), Fresh());
    SaveTileToDisk(View(), s.Options, 3, 7, 2, TilePng(), Fresh());  // ring 1, through the antimeridian
    ASSERT_TRUE(WriteFileBytes(TileCacheFileName(View(), 3, 1, 1), Bytes("damaged")));

    answer = TilePng();
    EXPECT_TRUE(Settle());
    EXPECT_NE(FindTile(s.Tiles, s.MapStyle, 3, 0, 0)->Bitmap, 0u);
    EXPECT_NE(FindTile(s.Tiles, s.MapStyle, 3, 7, 2)->Bitmap, 0u);
    EXPECT_FALSE(plat::FileExists(TileCacheFileName(View(), 3, 1, 1)));  // the damaged one, asked for again

    // Only the one request the pacing allows so far, for the first missing tile in ring order.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Show(requests[0].Url), "http://tiles.test/3/1/0.png");
}

TEST_F(TileTest, TilesOffDoesNothingAndOnShowsTheTilesInMemory)
{
    ViewAt(0, 0);
    SaveTileToDisk(View(), s.Options, 3, 0, 0, TilePng(), Fresh());
    const TRect mapR = MapAreaRect(s);
    s.Options.UseTiles = false;
    EXPECT_FALSE(Settle());
    EXPECT_TRUE(s.Tiles.empty());
    EXPECT_TRUE(requests.empty());

    s.Options.UseTiles = true;
    s.Options.PrefetchRings = 0;
    EXPECT_TRUE(Settle());
    s.Options.UseTiles = false;
    EXPECT_TRUE(PlanTileDraws(s.Tiles, TileViewOf(s, mapR), s.Options, mapR).empty());
    s.Options.UseTiles = true;
    EXPECT_EQ(PlanTileDraws(s.Tiles, TileViewOf(s, mapR), s.Options, mapR).size(), 1u);
}

namespace {
TMapTile& LoadedTile(TViewerState& s, int z, int x, int y)
{
    TMapTile& tile = AddTile(s.Tiles, TileViewOf(s), s.Options, z, x, y);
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
    const auto range = TileRangeInRingOrder(View(), s.Options.PrefetchRings);
    EXPECT_EQ(Columns(range, 17), (std::vector<TXY>{{0, 0}}));  // one 1024-pixel tile covers 512 x 512

    TMapTile& tile = LoadedTile(s, 17, 0, 0);
    const TRect mapR = MapAreaRect(s);
    const TRect everywhere{-100000, -100000, 100000, 100000};
    auto draws = PlanTileDraws(s.Tiles, TileViewOf(s, mapR), s.Options, everywhere);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Tile, &tile);
    EXPECT_EQ(draws[0].SourceSize, 256);
    EXPECT_EQ((std::vector<int>{draws[0].Source.Left, draws[0].Source.Top, draws[0].Source.Right,
                                draws[0].Source.Bottom}),
              (std::vector<int>{0, 0, 256, 256}));
    EXPECT_EQ((std::vector<int>{draws[0].Dest.Left, draws[0].Dest.Top, draws[0].Dest.Right, draws[0].Dest.Bottom}),
              (std::vector<int>{20, 0, 20 + 1024, 1024}));

    // Clipped to the map area: the visible quarter, still four times enlarged.
    draws = PlanTileDraws(s.Tiles, TileViewOf(s, mapR), s.Options, mapR);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ((std::vector<int>{draws[0].Source.Left, draws[0].Source.Top, draws[0].Source.Right,
                                draws[0].Source.Bottom}),
              (std::vector<int>{0, 0, 128, 128}));
    EXPECT_EQ((std::vector<int>{draws[0].Dest.Left, draws[0].Dest.Top, draws[0].Dest.Right, draws[0].Dest.Bottom}),
              (std::vector<int>{20, 0, 20 + 512, 512}));

    // A view starting 2 screen pixels (half a source pixel) into the tile:
    // the partly visible source pixel is drawn whole, shifted left.
    ViewAt(2, 6, 19);
    draws = PlanTileDraws(s.Tiles, TileViewOf(s, mapR), s.Options, mapR);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Source.Left, 0);
    EXPECT_EQ(draws[0].Source.Top, 1);
    EXPECT_EQ(draws[0].Dest.Left, 18);
    EXPECT_EQ(draws[0].Dest.Top, -2);
    EXPECT_EQ(draws[0].Dest.Right - draws[0].Dest.Left, 4 * (draws[0].Source.Right - draws[0].Source.Left));
}

TEST_F(TileTest, TilesCoverTheirScaledSizeAtEveryDpi)
{
    s.Options.PrefetchRings = 0;
    for (const int dpi : {96, 120, 144, 192}) {
        s.Dpi = dpi;
        s.Tiles.clear();
        const TRect mapR = MapAreaRect(s);
        const double scale = dpi / 96.0;
        // the map area's top-left corner at world pixel (0, 0) of zoom 3
        s.Zoom = 3;
        s.CenterX = (mapR.Right - mapR.Left) * 0.5 / scale;
        s.CenterY = mapR.Bottom * 0.5 / scale;
        // The map area shows the same ground at every DPI: 256 world pixels a tile.
        const auto tilesOver = [scale](int pixels) { return static_cast<int>((pixels - 1) / scale / 256) + 1; };
        const auto range = TileRangeInRingOrder(View(), 0);
        EXPECT_EQ(static_cast<int>(range.size()), tilesOver(mapR.Right - mapR.Left) * tilesOver(mapR.Bottom)) << dpi;
        for (const auto& p : range) LoadedTile(s, p.Z, p.X, p.Y);
        const std::int32_t size = ScreenTileSize(View().Map);
        EXPECT_EQ(size, ScaleForDpi(256, dpi));
        const TRect everywhere{-100000, -100000, 100000, 100000};
        int right = mapR.Left;
        for (const auto& d : PlanTileDraws(s.Tiles, TileViewOf(s, mapR), s.Options, everywhere)) {
            EXPECT_EQ(d.SourceSize, size);
            EXPECT_EQ((std::vector<int>{d.Source.Left, d.Source.Top, d.Source.Right, d.Source.Bottom}),
                      (std::vector<int>{0, 0, size, size}));
            EXPECT_NEAR(d.Dest.Right - d.Dest.Left, size, 1) << dpi;
            if (d.Dest.Top == 0) {
                EXPECT_EQ(d.Dest.Left, right) << dpi;  // neighbours meet
                right = d.Dest.Right;
            }
        }
        EXPECT_GE(right, mapR.Right) << dpi;
    }
}

TEST_F(TileTest, HighResolutionPlaceholderFollowsTheDpi)
{
    EXPECT_EQ(Show(EndpointForDpi(u"https://t.test/{z}/{x}/{y}{r}.png", 96)), "https://t.test/{z}/{x}/{y}.png");
    EXPECT_EQ(Show(EndpointForDpi(u"https://t.test/{z}/{x}/{y}{r}.png", 143)), "https://t.test/{z}/{x}/{y}.png");
    EXPECT_EQ(Show(EndpointForDpi(u"https://t.test/{z}/{x}/{y}{r}.png", 144)), "https://t.test/{z}/{x}/{y}@2x.png");
    EXPECT_EQ(Show(EndpointForDpi(u"{r}{r}", 192)), "@2x@2x");
    s.Options.StandardTileEndpoint = u"https://t.test/{z}/{x}/{y}{r}.png";
    s.Dpi = 192;
    EXPECT_EQ(Show(View().Endpoint), "https://t.test/{z}/{x}/{y}@2x.png");
}

TEST_F(TileTest, WrappedColumnIsLoadedOnceAndDrawnAtEveryRepetition)
{
    s.Options.PrefetchRings = 2;
    ViewAt(-256, 0, 1);  // world of two columns, map area from x = -256
    SaveTileToDisk(View(), s.Options, 1, 0, 0, TilePng(), Fresh());
    EXPECT_TRUE(Settle());
    EXPECT_NE(FindTile(s.Tiles, s.MapStyle, 1, 0, 0)->Bitmap, 0u);
    ASSERT_EQ(requests.size(), 1u);  // column 1, once
    EXPECT_EQ(Show(requests[0].Url), "http://tiles.test/1/1/0.png");

    const TRect mapR = MapAreaRect(s);
    const TRect everywhere{-100000, -100000, 100000, 100000};
    std::vector<int> lefts;
    for (const auto& d : PlanTileDraws(s.Tiles, TileViewOf(s, mapR), s.Options, everywhere))
        lefts.push_back(d.Dest.Left);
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

TEST_F(TileTest, StaleTilesAreShownAndRevalidated)
{
    ViewAt(0, 0);
    s.Options.PrefetchRings = 0;
    for (const auto& p : TileRangeInRingOrder(View(), s.Options.PrefetchRings))
        SaveTileToDisk(View(), s.Options, p.Z, p.X, p.Y, TilePng(), Fresh());
    SaveTileToDisk(View(), s.Options, 3, 0, 0, TilePng(0xFF112233),
                   {WallNow - 1, "\"v1\"", "Tue, 15 Nov 1994 12:45:26 GMT"});

    // Shown at once from disk; only the stale one is asked for, conditionally.
    answer = std::vector<std::uint8_t>{};
    answerStatus = 304;
    answerHeaders.CacheControl = "max-age=600";
    EXPECT_TRUE(Settle());
    ASSERT_NE(FindTile(s.Tiles, s.MapStyle, 3, 0, 0)->Bitmap, 0u);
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
    const TMapTile* tile = FindTile(s.Tiles, s.MapStyle, 3, 0, 0);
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
    EXPECT_NE(FindTile(s.Tiles, s.MapStyle, 3, 0, 0)->Bitmap, 0u);
    EXPECT_TRUE(plat::FileExists(TileCacheFileName(View(), 3, 0, 0)));

    // A changed tile replaces the one shown.
    Now += 60000;
    answer = TilePng(0xFF445566);
    answerStatus = 200;
    answerHeaders = {"", "", "", "\"v2\"", ""};
    for (int i = 0; i < 4; ++i, Now += 5000) Settle();
    EXPECT_EQ(FindTile(s.Tiles, s.MapStyle, 3, 0, 0)->Cache.ETag, "\"v2\"");
    EXPECT_EQ(FindTile(s.Tiles, s.MapStyle, 3, 0, 0)->Cache.Expires, WallNow + 7 * 24 * 3600);
}
