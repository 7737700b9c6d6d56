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

// A name of the cache's own pattern: tile (3, x, 0) of some endpoint.
std::u16string OwnTile(int x) { return U16("0BADF00D_0_3_" + std::to_string(x) + "_0.tile"); }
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
        ASSERT_TRUE(WriteFileBytes(dir + OwnTile(i), kilobyte));
        Age(dir + OwnTile(i), -1000 + 10 * i);  // tile 0 oldest
    }
    Age(dir + OwnTile(2), 0);  // used just now
    ASSERT_TRUE(plat::CreateDirectoryPath(dir + OwnTile(10)));
    ASSERT_TRUE(WriteFileBytes(dir + OwnTile(11) + u".0000A001.part", {1}));
    Age(dir + OwnTile(11) + u".0000A001.part", -25 * 3600);
    ASSERT_TRUE(WriteFileBytes(dir + OwnTile(12) + u".0000A002.part", {1}));
    Age(dir + OwnTile(12) + u".0000A002.part", -23 * 3600);

    EXPECT_TRUE(TrimTileDiskCache(6 * 1024 + 100));

    for (const int gone : {0, 1, 3, 4}) EXPECT_FALSE(plat::FileExists(dir + OwnTile(gone))) << gone;
    for (const int kept : {2, 5, 9}) EXPECT_TRUE(plat::FileExists(dir + OwnTile(kept))) << kept;
    EXPECT_TRUE(plat::DirectoryExists(dir + OwnTile(10)));
    EXPECT_FALSE(plat::FileExists(dir + OwnTile(11) + u".0000A001.part"));
    EXPECT_TRUE(plat::FileExists(dir + OwnTile(12) + u".0000A002.part"));
}

// The cache pointed at a downloads folder: it makes a folder of its own
// there, and trimming deletes only its own files, even old and over the limit.
TEST_F(TileTest, TrimTouchesOnlyTheCacheOwnFiles)
{
    TGeoOptions o;
    o.TileCacheDir = temp_.Path() + u"Downloads";
    const std::u16string downloads = o.TileCacheDir + plat::PathSeparator();
    UseTileCacheFolder(TileCacheFolderFor(o));
    ASSERT_TRUE(TrimTileDiskCache(0));
    const std::u16string cache = CacheDir();
    EXPECT_EQ(cache, downloads + u"PinshotLister Tiles" + plat::PathSeparator());

    const struct {
        std::u16string Path;
        bool Kept;
    } files[] = {
        {downloads + u"level-editor.tile", true},
        {downloads + u"movie.mkv.part", true},
        {downloads + OwnTile(1), true},  // the cache's pattern, but not in its folder
        {downloads + OwnTile(1) + u".0000A001.part", true},
        {cache + u"level-editor.tile", true},
        {cache + u"notes.part", true},
        {cache + u"0badf00d_0_3_9_0.tile", true},  // lower-case hash
        {cache + u"0BADF00D_0_3_1.tile", true},    // a field missing
        {cache + u"0BADF00D_0_3_x_0.tile", true},
        {cache + u"0BADF00D_0_3_1_0_5.tile", true},
        {cache + OwnTile(1) + u".part", true},     // no random part
        {cache + OwnTile(1) + u".0000A001.part.txt", true},
        {cache + OwnTile(1), false},
        {cache + OwnTile(2) + u".0000A001.part", false},
    };
    for (const auto& f : files) {
        ASSERT_TRUE(WriteFileBytes(f.Path, std::vector<std::uint8_t>(20 * 1024, 1)));
        Age(f.Path, -3 * 24 * 3600);
    }
    EXPECT_TRUE(TrimTileDiskCache(0));
    for (const auto& f : files) EXPECT_EQ(plat::FileExists(f.Path), f.Kept) << Show(f.Path);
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
    ASSERT_TRUE(WriteFileBytes(dir + OwnTile(1), std::vector<std::uint8_t>(static_cast<std::size_t>(limit), 1)));
    Age(dir + OwnTile(1), -100);
    TrimTileDiskCache(limit);  // at the limit: kept, and the size is known
    ASSERT_TRUE(plat::FileExists(dir + OwnTile(1)));

    // Under 10 % over: no listing pass, so a file added behind the cache's back stays.
    SaveTileToDisk(View(), s.Options, 2, 0, 0, TilePng(), Fresh());
    EXPECT_TRUE(plat::FileExists(dir + OwnTile(1)));
    // Growing past 10 % over trims the least recently used.
    ASSERT_TRUE(WriteFileBytes(dir + OwnTile(2), std::vector<std::uint8_t>(static_cast<std::size_t>(limit / 5), 1)));
    const std::vector<std::uint8_t> large(static_cast<std::size_t>(limit / 8), 2);
    SaveTileToDisk(View(), s.Options, 2, 1, 0, large, Fresh());
    EXPECT_FALSE(plat::FileExists(dir + OwnTile(1)));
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
        EXPECT_EQ(TileCacheFolderFor(o), temp_.Path() + u"mine" + sep + u"PinshotLister Tiles") << "absolute";
        o.TileCacheDir = u"cache";
        EXPECT_EQ(TileCacheFolderFor(o), moduleFolder + u"cache" + sep + u"PinshotLister Tiles")
            << "relative to the plug-in";
    }
    const TEnvironmentOverride noLocalAppData("LOCALAPPDATA", "");
    o.TileCacheDir.clear();
    EXPECT_EQ(TileCacheFolderFor(o), temp_.Path() + u"PinshotLister" + sep + u"Tiles") << "no local folder: temp";
}

// The loader thread makes the folder once tiles are on, and tells the viewer
// when it cannot; tiles are shown either way.
TEST_F(TileTest, CacheFolderIsMadeByTheLoaderOnceTilesAreOn)
{
    ViewAt(0, 0);
    s.Options.PrefetchRings = 0;
    answer = TilePng();
    UseTileCacheFolder(temp_.File(u"later") + plat::PathSeparator() + u"tiles");
    s.Options.UseTiles = false;
    Settle();
    EXPECT_FALSE(plat::DirectoryExists(temp_.File(u"later")));
    s.Options.UseTiles = true;
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(plat::FileExists(TileCacheFileName(View(), 3, 0, 0)));
    EXPECT_FALSE(s.TileCacheUnavailable);

    ASSERT_TRUE(WriteFileText(temp_.File(u"file"), "not a folder"));
    UseTileCacheFolder(temp_.File(u"file") + plat::PathSeparator() + u"tiles");
    s.Tiles.clear();
    s.TileLoad.Close();  // a new viewer
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(s.TileCacheUnavailable);
    EXPECT_NE(FindTile(s.Tiles, s.MapStyle, 3, 0, 0)->Bitmap, 0u);
    EXPECT_FALSE(plat::FileExists(TileCacheFileName(View(), 3, 0, 0)));
    s.Options.UseTiles = false;
    Settle();
    EXPECT_FALSE(s.TileCacheUnavailable) << "said only while tiles are on";
}

TEST_F(TileTest, TilesOfTheFormerTemporaryFolderMoveIntoTheCache)
{
    const std::u16string former = temp_.Path() + u"PinshotLister" + plat::PathSeparator();
    ASSERT_TRUE(plat::CreateDirectoryPath(former));
    ASSERT_TRUE(WriteFileText(former + OwnTile(1), "tile"));
    ASSERT_TRUE(WriteFileText(former + u"other.tile", "else"));
    ASSERT_TRUE(WriteFileText(CacheDir() + OwnTile(2), "new"));
    ASSERT_TRUE(WriteFileText(former + OwnTile(2), "old"));
    TrimTileDiskCache(TileCacheLimitBytes(s.Options));
    EXPECT_TRUE(plat::FileExists(CacheDir() + OwnTile(1)));
    EXPECT_FALSE(plat::FileExists(former + OwnTile(1)));
    EXPECT_TRUE(plat::FileExists(former + u"other.tile"));
    EXPECT_EQ(ReadFileBytesW(CacheDir() + OwnTile(2)).size(), 3u) << "a tile of the cache is not replaced";
}
