#include <chrono>
#include <filesystem>

#include "TileFixture.h"

namespace fs = std::filesystem;

TEST(TileEndpointHash, Fnv1aOverCodeUnits)
{
    EXPECT_EQ(TileEndpointHash(u"abc"), 0x1A47E90Bu);
    EXPECT_EQ(TileEndpointHash(u""), 0x811C9DC5u);
    EXPECT_EQ(TileEndpointHash(u"\u20AC" u"A"), 0x76DF53BEu);  // whole 16-bit units, not bytes
    EXPECT_NE(TileEndpointHash(u"https://a/{z}/{x}/{y}.png"), TileEndpointHash(u"https://A/{z}/{x}/{y}.png"));
}

TEST_F(TileTest, EndpointAndCacheNameFollowTheStyleOrder)
{
    s.Options.StandardTileEndpoint = u"abc";
    s.Options.SatelliteTileEndpoint = u"sat";
    s.Options.TopoTileEndpoint = u"topo";
    EXPECT_EQ(Show(TileCacheFileName(s, 13, 4400, 2687)), Show(CacheDir() + u"1A47E90B_0_13_4400_2687.tile"));
    EXPECT_TRUE(plat::DirectoryExists(TileCacheDirectory()));

    // Order topo, standard: style position 1 is the standard map.
    s.Options.MapTypeOrder[0] = 2;
    s.Options.MapTypeOrder[1] = 0;
    s.Options.MapTypeCount = 2;
    EXPECT_EQ(Show(TileEndpoint(s)), "topo");
    s.MapStyle = 1;
    EXPECT_EQ(Show(TileEndpoint(s)), "abc");
    EXPECT_EQ(Show(TileCacheFileName(s, 13, 4400, 2687)), Show(CacheDir() + u"1A47E90B_1_13_4400_2687.tile"));
}

TEST_F(TileTest, TileListEvictsOldestFirstAndFindsOnlyTheCurrentStyle)
{
    s.Options.MaxBitmaps = 64;
    for (int i = 0; i < 65; ++i) AddTile(s, 5, i, 0);
    ASSERT_EQ(s.Tiles.size(), 64u);
    EXPECT_EQ(s.Tiles.front()->X, 1);
    EXPECT_EQ(s.Tiles.back()->X, 64);
    EXPECT_EQ(FindTile(s, 5, 0, 0), nullptr);
    EXPECT_EQ(FindTile(s, 5, 64, 0), s.Tiles.back().get());

    s.MapStyle = 1;
    EXPECT_EQ(FindTile(s, 5, 64, 0), nullptr);
    AddTile(s, 5, 64, 0);
    EXPECT_EQ(FindTile(s, 5, 64, 0)->Style, 1);
    EXPECT_EQ(s.Tiles.front()->X, 2);  // eviction ignores the style
}

TEST_F(TileTest, SaveAndLoadRoundTrip)
{
    const auto png = TilePng(0xFF102030);
    SaveTileToDisk(s, 3, 4, 5, png);
    const std::u16string name = TileCacheFileName(s, 3, 4, 5);
    ASSERT_TRUE(plat::FileExists(name));
    EXPECT_EQ(CacheFiles().size(), 1u);  // no temporary file left
    plat::TReadFile f;
    ASSERT_TRUE(f.Open(name));
    std::vector<std::uint8_t> stored(png.size() + 1);
    EXPECT_EQ(f.ReadAt(0, stored.data(), stored.size()), png.size());
    stored.resize(png.size());
    EXPECT_EQ(stored, png);

    TMapTile tile;
    ASSERT_TRUE(LoadTileFromDisk(s, 3, 4, 5, tile));
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(plat::ReadBitmap32(tile.Bitmap, w, h, px));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);
    EXPECT_EQ(px[0], 0xFF102030u);

    TMapTile missing;
    EXPECT_FALSE(LoadTileFromDisk(s, 3, 4, 6, missing));
    EXPECT_EQ(missing.Bitmap, 0u);
}

TEST_F(TileTest, DamagedCacheFilesAreRemoved)
{
    const auto png = TilePng();
    const struct {
        const char* What;
        std::vector<std::uint8_t> Bytes;
    } cases[] = {
        {"empty", {}},
        {"PNG signature start, no PNG", {0x89, 0x50, 0xFF, 0xD8, 0xFF, 0xE0, 0, 0}},
        {"not an image", Bytes("<html>404</html>")},
        {"truncated PNG", std::vector<std::uint8_t>(png.begin(), png.begin() + 60)},
    };
    for (const auto& c : cases) {
        const std::u16string name = TileCacheFileName(s, 1, 0, 0);
        ASSERT_TRUE(WriteFileBytes(name, c.Bytes));
        TMapTile tile;
        EXPECT_FALSE(LoadTileFromDisk(s, 1, 0, 0, tile)) << c.What;
        EXPECT_EQ(tile.Bitmap, 0u) << c.What;
        EXPECT_FALSE(plat::FileExists(name)) << c.What;
    }
}

TEST(BitmapFromStream, TransparentPngKeepsStoredColoursOpaque)
{
    std::vector<std::uint32_t> pixels = {0x00FF0000, 0x8000FF00, 0xFF0000FF, 0x00000000};
    for (int depth : {8, 16}) {
        const plat::TBitmapHandle bmp = BitmapFromStream(EncodePng(2, 2, pixels, true, depth));
        int w = 0, h = 0;
        std::vector<std::uint32_t> px;
        ASSERT_TRUE(plat::ReadBitmap32(bmp, w, h, px)) << depth;
        EXPECT_EQ(px, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000})) << depth;
        plat::DeleteBitmap(bmp);
    }
    const plat::TBitmapHandle jpeg = BitmapFromStream(EncodeJpeg(16, 8, SolidPixels(16, 8, 0xFF808080)));
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(plat::ReadBitmap32(jpeg, w, h, px));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    plat::DeleteBitmap(jpeg);
    EXPECT_EQ(BitmapFromStream({}), 0u);
}

namespace {
// Sets a file's last-write time to base + seconds.
void Age(const std::u16string& path, int seconds)
{
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    fs::last_write_time(fs::path(path), base + std::chrono::seconds(seconds));
}
}  // namespace

TEST_F(TileTest, TrimDeletesTheOldestTileFilesOnly)
{
    const std::u16string dir = CacheDir();
    for (int i = 0; i < 515; ++i) {
        const std::u16string name = dir + U16("t" + std::to_string(i) + ".tile");
        ASSERT_TRUE(WriteFileBytes(name, {1}));
        // Files 100, 200 and 300 are the oldest; everything else is 10 minutes newer.
        Age(name, i % 100 == 0 && i > 0 ? i : 600 + 2 * i);
    }
    ASSERT_TRUE(plat::CreateDirectoryPath(dir + u"folder.tile"));  // counted, it would cost t1
    ASSERT_TRUE(WriteFileBytes(dir + u"old.txt", {1}));
    Age(dir + u"old.txt", 0);

    TrimTileDiskCache(512);

    EXPECT_FALSE(plat::FileExists(dir + u"t100.tile"));
    EXPECT_FALSE(plat::FileExists(dir + u"t200.tile"));
    EXPECT_FALSE(plat::FileExists(dir + u"t300.tile"));
    EXPECT_TRUE(plat::FileExists(dir + u"t0.tile"));
    EXPECT_TRUE(plat::FileExists(dir + u"t1.tile"));
    EXPECT_TRUE(plat::FileExists(dir + u"old.txt"));
    EXPECT_TRUE(plat::DirectoryExists(dir + u"folder.tile"));
    EXPECT_EQ(CacheFiles().size(), 512u + 2u);
}

TEST_F(TileTest, TrimBreaksTiesByEnumerationOrder)
{
    const std::u16string dir = CacheDir();
    for (int i = 0; i < 6; ++i) {
        const std::u16string name = dir + U16("same" + std::to_string(i) + ".tile");
        ASSERT_TRUE(WriteFileBytes(name, {1}));
        Age(name, 100);
    }
    std::vector<std::u16string> order = CacheFiles();
    TrimTileDiskCache(4);
    EXPECT_FALSE(plat::FileExists(dir + order[0]));
    EXPECT_FALSE(plat::FileExists(dir + order[1]));
    for (std::size_t i = 2; i < order.size(); ++i) EXPECT_TRUE(plat::FileExists(dir + order[i])) << Show(order[i]);
}

TEST_F(TileTest, SavingTrimsTheCache)
{
    s.Options.MaxBitmaps = 2;
    const auto png = TilePng();
    for (int x = 0; x < 3; ++x) {
        SaveTileToDisk(s, 2, x, 0, png);
        Age(TileCacheFileName(s, 2, x, 0), 10 * x);
    }
    EXPECT_EQ(CacheFiles().size(), 2u);
    EXPECT_FALSE(plat::FileExists(TileCacheFileName(s, 2, 0, 0)));
}
