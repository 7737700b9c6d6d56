#include "TileFixture.h"

TEST(TileEndpointHash, Fnv1aOverCodeUnits)
{
    EXPECT_EQ(TileEndpointHash(u"abc"), 0x1A47E90Bu);
    EXPECT_EQ(TileEndpointHash(u""), 0x811C9DC5u);
    EXPECT_EQ(TileEndpointHash(u"\u20AC" u"A"), 0x76DF53BEu);  // whole 16-bit units, not bytes
    EXPECT_NE(TileEndpointHash(u"https://a/{z}/{x}/{y}.png"), TileEndpointHash(u"https://A/{z}/{x}/{y}.png"));
}

TEST_F(TileTest, UrlPlaceholders)
{
    EXPECT_EQ(Show(TileUrl(u"https://h/{z}/{x}/{y}.png?{z}{Z}{s}", 13, 4400, 2687)),
              "https://h/13/4400/2687.png?13{Z}{s}");
    EXPECT_EQ(Show(TileUrl(u"https://\u00E9/vt/lyrs=s&x={x}&y={y}&z={z}", 3, 0, 7)),
              Show(u"https://\u00E9/vt/lyrs=s&x=0&y=7&z=3"));
}

TEST_F(TileTest, SaveAndLoadRoundTrip)
{
    const auto png = TilePng(0xFF102030);
    SaveTileToDisk(View(), s.Options, 3, 4, 5, png, {WallNow + 60, "\"abc\"", "Tue, 15 Nov 1994 12:45:26 GMT"});
    const std::u16string name = TileCacheFileName(View(), 3, 4, 5);
    ASSERT_TRUE(plat::FileExists(name));
    EXPECT_EQ(CacheFiles().size(), 1u);  // no temporary file left

    TMapTile tile;
    ASSERT_TRUE(LoadTileFromDisk(View(), 3, 4, 5, tile));
    EXPECT_EQ(tile.Cache.Expires, WallNow + 60);
    EXPECT_EQ(tile.Cache.ETag, "\"abc\"");
    EXPECT_EQ(tile.Cache.LastModified, "Tue, 15 Nov 1994 12:45:26 GMT");
    EXPECT_FALSE(tile.Stale());
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(plat::ReadBitmap32(tile.Bitmap, w, h, px));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);
    EXPECT_EQ(px[0], 0xFF102030u);

    TMapTile missing;
    EXPECT_FALSE(LoadTileFromDisk(View(), 3, 4, 6, missing));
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
        const std::u16string name = TileCacheFileName(View(), 1, 0, 0);
        ASSERT_TRUE(WriteFileBytes(name, c.Bytes));
        TMapTile tile;
        EXPECT_FALSE(LoadTileFromDisk(View(), 1, 0, 0, tile)) << c.What;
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
// Sets a file's last-write time to the fixture's wall clock + seconds.
void Age(const std::u16string& path, int seconds)
{
    ASSERT_TRUE(plat::SetFileWriteTime(path, Seams().TileWallClock() + seconds));
}
}  // namespace

TEST_F(TileTest, OldBareTileFilesLoadAsStaleWithoutValidators)
{
    ASSERT_TRUE(WriteFileBytes(TileCacheFileName(View(), 3, 4, 5), TilePng()));
    TMapTile tile;
    ASSERT_TRUE(LoadTileFromDisk(View(), 3, 4, 5, tile));
    EXPECT_TRUE(tile.Stale());
    EXPECT_TRUE(tile.Cache.ETag.empty());
    EXPECT_TRUE(tile.Cache.LastModified.empty());
}

TEST_F(TileTest, TrimDeletesLeastRecentlyUsedBytesAndOldPartFiles)
{
    const std::u16string dir = CacheDir();
    const std::vector<std::uint8_t> kilobyte(1024, 7);
    for (int i = 0; i < 10; ++i) {
        const std::u16string name = dir + U16("t" + std::to_string(i) + ".tile");
        ASSERT_TRUE(WriteFileBytes(name, kilobyte));
        Age(name, -1000 + 10 * i);  // t0 oldest
    }
    Age(dir + u"t2.tile", 0);  // used just now
    ASSERT_TRUE(plat::CreateDirectoryPath(dir + u"folder.tile"));
    ASSERT_TRUE(WriteFileBytes(dir + u"old.txt", kilobyte));
    ASSERT_TRUE(WriteFileBytes(dir + u"a.tile.1.part", {1}));
    Age(dir + u"a.tile.1.part", -25 * 3600);
    ASSERT_TRUE(WriteFileBytes(dir + u"b.tile.2.part", {1}));
    Age(dir + u"b.tile.2.part", -23 * 3600);

    TrimTileDiskCache(6 * 1024 + 100);

    for (const int gone : {0, 1, 3, 4}) EXPECT_FALSE(plat::FileExists(dir + U16("t" + std::to_string(gone) + ".tile")));
    for (const int kept : {2, 5, 9}) EXPECT_TRUE(plat::FileExists(dir + U16("t" + std::to_string(kept) + ".tile")));
    EXPECT_TRUE(plat::FileExists(dir + u"old.txt"));
    EXPECT_TRUE(plat::DirectoryExists(dir + u"folder.tile"));
    EXPECT_FALSE(plat::FileExists(dir + u"a.tile.1.part"));
    EXPECT_TRUE(plat::FileExists(dir + u"b.tile.2.part"));
}

TEST_F(TileTest, LoadingMarksATileAsUsed)
{
    SaveTileToDisk(View(), s.Options, 2, 0, 0, TilePng(), Fresh());
    SaveTileToDisk(View(), s.Options, 2, 1, 0, TilePng(), Fresh());
    Age(TileCacheFileName(View(), 2, 0, 0), -100);
    Age(TileCacheFileName(View(), 2, 1, 0), -50);
    TMapTile tile;
    ASSERT_TRUE(LoadTileFromDisk(View(), 2, 0, 0, tile));  // now the most recently used
    TrimTileDiskCache(static_cast<std::int64_t>(TilePng().size()) + 500);
    EXPECT_TRUE(plat::FileExists(TileCacheFileName(View(), 2, 0, 0)));
    EXPECT_FALSE(plat::FileExists(TileCacheFileName(View(), 2, 1, 0)));
}

TEST_F(TileTest, SavingTrimsOnlyWhenTenPercentOver)
{
    s.Options.TileCacheMB = 16;
    const std::int64_t limit = TileCacheLimitBytes(s.Options);
    const std::u16string dir = CacheDir();
    ASSERT_TRUE(WriteFileBytes(dir + u"big.tile", std::vector<std::uint8_t>(static_cast<std::size_t>(limit), 1)));
    Age(dir + u"big.tile", -100);
    TrimTileDiskCache(limit);  // at the limit: kept, and the size is known
    ASSERT_TRUE(plat::FileExists(dir + u"big.tile"));

    // Under 10 % over: no listing pass, so a file added behind the cache's back stays.
    SaveTileToDisk(View(), s.Options, 2, 0, 0, TilePng(), Fresh());
    EXPECT_TRUE(plat::FileExists(dir + u"big.tile"));
    // Growing past 10 % over trims the least recently used.
    ASSERT_TRUE(WriteFileBytes(dir + u"hidden.tile", std::vector<std::uint8_t>(static_cast<std::size_t>(limit / 5), 1)));
    const std::vector<std::uint8_t> large(static_cast<std::size_t>(limit / 8), 2);
    SaveTileToDisk(View(), s.Options, 2, 1, 0, large, Fresh());
    EXPECT_FALSE(plat::FileExists(dir + u"big.tile"));
    EXPECT_TRUE(plat::FileExists(TileCacheFileName(View(), 2, 1, 0)));
}

TEST_F(TileTest, CacheFolderOfTheSettings)
{
    const char16_t sep = plat::PathSeparator();
    const std::u16string module = plat::ModulePath();
    const std::u16string moduleFolder = module.substr(0, module.find_last_of(u"\\/") + 1);
    TGeoOptions o;
    {
        const TEnvironmentOverride localAppData("LOCALAPPDATA", Show(temp_.Path() + u"local"));
        EXPECT_EQ(TileCacheFolderFor(o), temp_.Path() + u"local" + sep + u"PinshotLister" + sep + u"Tiles");
        o.TileCacheDir = temp_.Path() + u"mine" + sep;
        EXPECT_EQ(TileCacheFolderFor(o), temp_.Path() + u"mine") << "absolute, without its separator";
        o.TileCacheDir = u"cache";
        EXPECT_EQ(TileCacheFolderFor(o), moduleFolder + u"cache") << "relative to the plug-in";
    }
    const TEnvironmentOverride noLocalAppData("LOCALAPPDATA", "");
    o.TileCacheDir.clear();
    EXPECT_EQ(TileCacheFolderFor(o), temp_.Path() + u"PinshotLister" + sep + u"Tiles") << "no local folder: temp";
}

TEST_F(TileTest, WithoutACacheFolderTilesAreStillShown)
{
    ASSERT_TRUE(WriteFileText(temp_.File(u"file"), "not a folder"));
    EXPECT_FALSE(UseTileCacheFolder(temp_.File(u"file") + plat::PathSeparator() + u"tiles"));
    ViewAt(0, 0);
    s.Options.PrefetchRings = 0;
    answer = TilePng();
    EXPECT_TRUE(Settle());
    EXPECT_NE(FindTile(s.Tiles, s.MapStyle, 3, 0, 0)->Bitmap, 0u);
    EXPECT_FALSE(plat::FileExists(TileCacheFileName(View(), 3, 0, 0)));
}

TEST_F(TileTest, TilesOfTheFormerTemporaryFolderMoveIntoTheCache)
{
    const std::u16string former = temp_.Path() + u"PinshotLister" + plat::PathSeparator();
    ASSERT_TRUE(plat::CreateDirectoryPath(former));
    ASSERT_TRUE(WriteFileText(former + u"old.tile", "tile"));
    ASSERT_TRUE(WriteFileText(CacheDir() + u"kept.tile", "new"));
    ASSERT_TRUE(WriteFileText(former + u"kept.tile", "old"));
    TrimTileDiskCache(TileCacheLimitBytes(s.Options));
    EXPECT_TRUE(plat::FileExists(CacheDir() + u"old.tile"));
    EXPECT_FALSE(plat::FileExists(former + u"old.tile"));
    EXPECT_EQ(ReadFileBytesW(CacheDir() + u"kept.tile").size(), 3u) << "a tile of the cache is not replaced";
}
