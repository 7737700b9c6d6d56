/*
 * Checks how settings text becomes a TGeoOptions record and how the home position is written back.
 * Many tests go through LoadWith(), which puts a few key lines into a temporary ini file, loads it
 * and hands back the record for comparison. The save tests write with SaveHomePositionToFile() and
 * read the result both as raw text and through the loader. Two tests work on the path from
 * IniPath() instead, so they touch files beside the module and must delete them before they end.
 * The last test compares the loader's key list with the shipped sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "settings/uOptions.h"
#include "TestSupport.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

// Loads a body of key lines placed under the section header. The body brings its own line ends,
// and a body without a given key shows that key's default.
TGeoOptions LoadWith(std::string_view iniBody)
{
    TTempDir dir;
    const auto ini = dir.File(u"PinshotLister.ini");
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would not
    // compile in a function that returns a record.
    EXPECT_TRUE(WriteFileText(ini, "[PinshotLister]\r\n" + std::string(iniBody)));
    TGeoOptions o;
    LoadOptionsFromFile(ini, o);
    return o;
}

}  // namespace

TEST(Options, DefaultsWithoutFile)
{
    TTempDir dir;
    TGeoOptions o;
    LoadOptionsFromFile(dir.File(u"missing.ini"), o);
    EXPECT_EQ(o.Workers, 4);
    EXPECT_EQ(o.ThumbnailSize, 64);
    EXPECT_EQ(o.ThumbnailWorkers, 2);
    EXPECT_EQ(o.SidebarWidth, 220);
    EXPECT_EQ(o.InitialZoom, 13);
    EXPECT_EQ(o.RequestDelayMs, 75);
    EXPECT_EQ(o.BackoffStartMs, 500);
    EXPECT_EQ(o.BackoffMaxMs, 4000);
    EXPECT_EQ(o.MaxBitmaps, 512);
    EXPECT_EQ(o.SelectionSync, 2);
    EXPECT_EQ(o.MapTypeCount, 3);
    EXPECT_EQ(o.MapTypeOrder[0], 0);
    EXPECT_EQ(o.MapTypeOrder[1], 1);
    EXPECT_EQ(o.MapTypeOrder[2], 2);
    EXPECT_EQ(o.MetadataPriorityCount, 3);
    EXPECT_EQ(o.MetadataPriority[0], msSidecarXmp);
    EXPECT_EQ(o.MetadataPriority[1], msEmbeddedXmp);
    EXPECT_EQ(o.MetadataPriority[2], msExif);
    EXPECT_EQ(o.SelectedDotColor, 0x00FDCC02u);
    EXPECT_EQ(o.ColorTheme, 3);
    EXPECT_FALSE(o.HomeValid);
    EXPECT_TRUE(o.UseExifThumbnails && o.ShowFileNames && o.UseTiles && o.IgnoreZeroIsland);
    EXPECT_FALSE(o.NoSidebarForFile || o.NoSidebarForFolder);
    EXPECT_EQ(o.StyleMaxZoom[0], 19);
    EXPECT_EQ(o.StyleMaxZoom[2], 17);
    EXPECT_EQ(o.UserAgent, u"PinshotLister/" PINSHOT_VERSION);  // the version of the build
    // Two dots mean a version of at least three parts, so a build that passes a shortened version
    // string fails here.
    EXPECT_GE(std::count(o.UserAgent.begin(), o.UserAgent.end(), u'.'), 2);
    EXPECT_EQ(o.StandardTileEndpoint, DefaultStandardTileEndpoint);
    EXPECT_TRUE(o == TGeoOptions{});  // the record's initialisers are the loader's defaults
}

TEST(Options, ClampsAndKeyCase)
{
    // The keys are spelled in mixed case on purpose, since lookup must ignore case. The two
    // backoff values contradict each other: 1000 is within the range for backoffMaxMs, but the
    // maximum may not lie below the start, so it is raised to 8000.
    const auto o = LoadWith("WORKERS=0\r\nthumbnailSize=1000\r\nbackoffStartMs=8000\r\nbackoffMaxMs=1000\r\n"
                            "nosidebarforfile=1\r\nselectedDot=0x123456\r\nclusterMinPhotos=1\r\n");
    EXPECT_EQ(o.Workers, 1);
    EXPECT_EQ(o.ThumbnailSize, 256);
    EXPECT_EQ(o.BackoffStartMs, 8000);
    EXPECT_EQ(o.BackoffMaxMs, 8000);
    EXPECT_TRUE(o.NoSidebarForFile);
    // The ini value and the stored colour have their outer bytes swapped: 0x123456 is kept as
    // 0x00563412.
    EXPECT_EQ(o.SelectedDotColor, 0x00563412u);
    EXPECT_EQ(o.ClusterMinPhotos, 2);
    EXPECT_EQ(LoadWith("workers=99\r\n").Workers, 32);
    EXPECT_EQ(LoadWith("workers=abc\r\n").Workers, 1);  // non-numeric reads as 0, then clamped
}

TEST(Options, ListKeys)
{
    struct Case {
        const char* value;
        std::vector<int> order;
    };
    // Names are trimmed, matched without regard to case, and kept in the order of their first
    // mention; unknown names and repeats are dropped. " Topo ,foo,topo" therefore leaves only
    // style 2. A list that names no known style falls back to style 0 alone, not to the three
    // styles used when the key is missing.
    const Case mapCases[] = {
        {" Topo ,foo,topo", {2}},
        {",", {0}},
        {"satellite", {1}},
        {"topo,SATELLITE,standard,topo", {2, 1, 0}},
    };
    for (const auto& c : mapCases) {
        const auto o = LoadWith(std::string("mapTypeOrder=") + c.value + "\r\n");
        // Only the first MapTypeCount entries of the array belong to the list, so the comparison
        // stops there.
        std::vector<int> got(o.MapTypeOrder, o.MapTypeOrder + o.MapTypeCount);
        EXPECT_EQ(got, c.order) << c.value;
    }
    // Unlike the map types, this list is always filled up to three: sources that were not named
    // follow in the default order sidecar, embedded, EXIF. "exif" alone thus gives EXIF, sidecar,
    // embedded, and a list without a known name gives the plain default order.
    const Case priorityCases[] = {
        {"exif", {msExif, msSidecarXmp, msEmbeddedXmp}},
        {"embeddedxmp, exif", {msEmbeddedXmp, msExif, msSidecarXmp}},
        {"nothing", {msSidecarXmp, msEmbeddedXmp, msExif}},
    };
    for (const auto& c : priorityCases) {
        const auto o = LoadWith(std::string("metadataPriority=") + c.value + "\r\n");
        std::vector<int> got(o.MetadataPriority, o.MetadataPriority + o.MetadataPriorityCount);
        EXPECT_EQ(got, c.order) << c.value;
    }
}

TEST(Options, TileEndpointsAndLongStrings)
{
    // tileEndpoint is a second key for the standard style's endpoint. It counts when it stands
    // alone, but standardTileEndpoint wins when both are present.
    EXPECT_EQ(LoadWith("tileEndpoint=http://a/{z}\r\n").StandardTileEndpoint, u"http://a/{z}");
    EXPECT_EQ(LoadWith("tileEndpoint=http://a/{z}\r\nstandardTileEndpoint=http://b/{z}\r\n").StandardTileEndpoint,
              u"http://b/{z}");
    // An overlong value is cut to 1023 characters; it is neither refused nor replaced by the
    // default.
    const auto o = LoadWith("userAgent=" + std::string(2000, 'x') + "\r\n");
    EXPECT_EQ(o.UserAgent.size(), 1023u);
}

TEST(Options, AttributionDefaultsAndEmptyValue)
{
    const TGeoOptions d;
    EXPECT_EQ(d.Attribution[StyleStandard], u"\u00A9 OpenStreetMap contributors");
    EXPECT_EQ(d.Attribution[StyleTopo],
              u"Map data: \u00A9 OpenStreetMap contributors, SRTM | Map style: \u00A9 OpenTopoMap (CC-BY-SA)");
    EXPECT_EQ(d.AttributionUrl[StyleStandard], u"https://www.openstreetmap.org/copyright");
    EXPECT_EQ(d.AttributionUrl[StyleTopo], u"https://opentopomap.org/about");
    for (int style = 0; style < 3; ++style) EXPECT_FALSE(d.Attribution[style].empty() || d.AttributionUrl[style].empty());

    // A key that is present with nothing after the equals sign clears the attribution, while a key
    // that is absent keeps its default. Both states must stay distinguishable, so the standard
    // text, which is not mentioned here, is compared with the untouched record d.
    const auto o = LoadWith("topoAttribution=\r\nsatelliteAttribution=Imagery test\r\n"
                            "standardAttributionUrl=https://example.test/c\r\n");
    EXPECT_TRUE(o.Attribution[StyleTopo].empty());
    EXPECT_EQ(o.Attribution[StyleSatellite], u"Imagery test");
    EXPECT_EQ(o.Attribution[StyleStandard], d.Attribution[StyleStandard]);
    EXPECT_EQ(o.AttributionUrl[StyleStandard], u"https://example.test/c");
    EXPECT_EQ(o.AttributionUrl[StyleTopo], d.AttributionUrl[StyleTopo]);
}

TEST(Options, ParseHomeTable)
{
    struct Case {
        const char* text;
        bool valid;
        double lat, lon;
    };
    // Both limits are inclusive: latitude 85.05112878, the edge of the Web Mercator square, and
    // longitude 180 either way. Blanks around a number and exponents are accepted. Decimal commas,
    // a missing or third part, and the nan, inf and hexadecimal forms that C number parsing would
    // take are refused.
    const Case cases[] = {
        {"48.5,11.25", true, 48.5, 11.25},
        {" 85.05112878 , -180 ", true, 85.05112878, -180},
        {"+1e1,-2.5E0", true, 10, -2.5},
        {"48,5;11,25", false, 0, 0},
        {",11", false, 0, 0},
        {"48,", false, 0, 0},
        {"1,2,3", false, 0, 0},
        {"86,0", false, 0, 0},
        {"0,181", false, 0, 0},
        {"nan,0", false, 0, 0},
        {"inf,0", false, 0, 0},
        {"0x10,0", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting at -1, which no valid case expects, shows that a successful parse really wrote
        // both results.
        double lat = -1, lon = -1;
        EXPECT_EQ(ParseHome(U16(c.text), lat, lon), c.valid) << c.text;
        if (c.valid) {
            EXPECT_DOUBLE_EQ(lat, c.lat) << c.text;
            EXPECT_DOUBLE_EQ(lon, c.lon) << c.text;
        }
    }
}

TEST(Options, SaveHomePositionWritesReadableValue)
{
    TTempDir dir;
    const auto ini = dir.File(u"PinshotLister.ini");
    ASSERT_TRUE(WriteFileText(ini, "[PinshotLister]\r\nworkers=3\r\n"));
    ASSERT_TRUE(SaveHomePositionToFile(ini, true, 48.13743, 11.57549));
    // The value is stored with eight decimals and a point, whatever the number of digits passed
    // in.
    EXPECT_EQ(plat::IniReadString(ini, IniSection, u"home", u"", 1024), u"48.13743000,11.57549000");
    TGeoOptions o;
    LoadOptionsFromFile(ini, o);
    EXPECT_TRUE(o.HomeValid);
    EXPECT_DOUBLE_EQ(o.HomeLatitude, 48.13743);
    EXPECT_EQ(o.Workers, 3);  // other keys survive

    EXPECT_FALSE(SaveHomePositionToFile(ini, true, 85.051128786, 0));  // rounds to 85.05112879
    // A refused save must leave the earlier value in the file as it was.
    EXPECT_EQ(plat::IniReadString(ini, IniSection, u"home", u"", 1024), u"48.13743000,11.57549000");

    // The longitude rounds to -180.00000000 at eight decimals, which is still inside the range, so
    // this save succeeds where the latitude above did not.
    ASSERT_TRUE(SaveHomePositionToFile(ini, true, -0.5, -179.999999999));
    EXPECT_EQ(plat::IniReadString(ini, IniSection, u"home", u"", 1024), u"-0.50000000,-180.00000000");

    ASSERT_TRUE(SaveHomePositionToFile(ini, false, 0, 0));
    // Saving with false removes the key itself. The default "none" shows this, because a key left
    // behind with an empty value would not return it.
    EXPECT_EQ(plat::IniReadString(ini, IniSection, u"home", u"none", 1024), u"none");
    // The same record is loaded again while HomeValid is still true from before, so the loader has
    // to reset the flag and not merely leave it alone.
    LoadOptionsFromFile(ini, o);
    EXPECT_FALSE(o.HomeValid);
}

// Saving may be the first write ever made: with no file there, it has to create the file and the
// section that the loader looks for.
TEST(Options, SaveHomeCreatesMissingFile)
{
    TTempDir dir;
    const auto ini = dir.File(u"PinshotLister.ini");
    ASSERT_TRUE(SaveHomePositionToFile(ini, true, 1, 2));
    TGeoOptions o;
    LoadOptionsFromFile(ini, o);
    EXPECT_TRUE(o.HomeValid);
    EXPECT_DOUBLE_EQ(o.HomeLongitude, 2);
}

TEST(Options, IniPathIsNextToTheModule)
{
    const std::u16string path = IniPath();
    ASSERT_TRUE(EndsWithAscii(path, u"PinshotLister.ini"));
    // This is the real settings path, not a temporary one. The checks after the write are EXPECTs
    // so that a failure still reaches the delete at the end, and no later test reads these values.
    ASSERT_TRUE(WriteFileText(path, "[PinshotLister]\r\nthumbnailWorkers=7\r\n"));
    TGeoOptions o;
    LoadOptions(o);
    EXPECT_EQ(o.ThumbnailWorkers, 7);
    // ReadInt() and ReadStr() take no path; they read the file that IniPath() picks, and hand back
    // the given default for a missing key.
    EXPECT_EQ(ReadInt(u"thumbnailWorkers", 0), 7);
    EXPECT_EQ(ReadStr(u"missingKey", u"dflt"), u"dflt");
    plat::DeleteFilePath(path);
}

namespace {

// Keeps writes out of a file while it lives: another program holding it open
// (Windows only: a handle that shares reading only), the file made read-only,
// or a folder in its place (Windows only: access denied). Blocks() is false
// where that does not stop writes (a held file on POSIX; a read-only file for
// root).
enum class TBlockKind { HeldOpen, ReadOnly, Folder };
// Scope guard for one path: the constructor sets up the obstacle and tests whether it works, the
// destructor removes it so that the file can be rewritten or deleted. The file must exist
// beforehand, as each kind opens, changes or replaces it. Ask Blocks() before relying on it.
class TWriteBlock {
public:
    TWriteBlock(const std::u16string& path, TBlockKind kind) : path_(path), kind_(kind)
    {
#ifdef _WIN32
        // On Windows wchar_t has 16 bits like char16_t, so the same buffer can be passed to the
        // wide API functions.
        const auto* wide = reinterpret_cast<const wchar_t*>(path.c_str());
        if (kind == TBlockKind::HeldOpen) {
            // Sharing only FILE_SHARE_READ lets others read the file but makes every attempt to
            // open it for writing fail while this handle is open.
            handle_ = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            blocks_ = handle_ != INVALID_HANDLE_VALUE;
        } else if (kind == TBlockKind::ReadOnly) {
            SetFileAttributesW(wide, FILE_ATTRIBUTE_READONLY);
            // The attribute alone proves nothing, so opening for writing is tried. A probe that
            // succeeds means writes get through, and its handle is closed at once so that it holds
            // nothing.
            const HANDLE probe = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr);
            blocks_ = probe == INVALID_HANDLE_VALUE;
            if (!blocks_) CloseHandle(probe);
        } else {
            // The file has to go first, because a directory cannot be created under a name that is
            // taken.
            blocks_ = DeleteFileW(wide) && CreateDirectoryW(wide, nullptr);
        }
#else
        const std::string narrow = Show(path);
        // The && chain leaves blocks_ false for the other two kinds without touching the file.
        // access() is asked after chmod() because root may write despite mode 0444.
        blocks_ = kind == TBlockKind::ReadOnly && chmod(narrow.c_str(), 0444) == 0 && access(narrow.c_str(), W_OK) != 0;
#endif
    }
    ~TWriteBlock()
    {
#ifdef _WIN32
        // The handle goes first; while it is open, the file can neither be written nor deleted by
        // the test.
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        // Windows refuses to delete or overwrite a read-only file, so the attribute must be
        // cleared before the next round writes to the same path.
        if (kind_ == TBlockKind::ReadOnly)
            SetFileAttributesW(reinterpret_cast<const wchar_t*>(path_.c_str()), FILE_ATTRIBUTE_NORMAL);
        if (kind_ == TBlockKind::Folder) RemoveDirectoryW(reinterpret_cast<const wchar_t*>(path_.c_str()));
#else
        chmod(Show(path_).c_str(), 0644);
#endif
    }
    // A copy would close the same handle and undo the same obstacle a second time.
    TWriteBlock(const TWriteBlock&) = delete;
    TWriteBlock& operator=(const TWriteBlock&) = delete;
    bool Blocks() const { return blocks_; }

private:
    // Own copy of the path, since the destructor needs it after the constructor's argument may be
    // gone.
    std::u16string path_;
    TBlockKind kind_;
    bool blocks_ = false;
#ifdef _WIN32
    // Set only for HeldOpen. The invalid value tells the destructor that there is nothing to
    // close, also when opening failed.
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#endif
};

}  // namespace

// A file this user may not write moves to the recommended folder (also when
// it is empty); a file another program holds a moment stays where it is.
TEST(Options, SettingsMoveToTheRecommendedFolderOnlyWhenTheirFileIsNotWritableForGood)
{
    TTempDir hostFolder;
    // Only the folder of this path matters: lsplugin.ini is never created, and the settings file
    // is expected next to it under its own name.
    SetRecommendedIniFile(hostFolder.File(u"lsplugin.ini"));
    const std::u16string beside = PluginIniPath();
    const std::u16string recommended = hostFolder.File(u"PinshotLister.ini");
    EXPECT_EQ(IniPath(), beside) << "nothing in the recommended folder yet";

    // Counts the cases whose obstacle really worked, so that a run that tested none of them can be
    // reported as skipped.
    int blocked = 0;
    // With moves set, the save succeeds and IniPath() switches to the recommended folder. The held
    // file is the opposite case: the save returns false, the path stays, and the home latitude is
    // still the 1 from the file.
    const struct {
        const char* name;
        TBlockKind kind;
        std::string body;
        bool moves;
    } cases[] = {
        {"held by another program", TBlockKind::HeldOpen, "[PinshotLister]\r\nthumbnailWorkers=7\r\nhome=1,2\r\n", false},
        {"read-only", TBlockKind::ReadOnly, "[PinshotLister]\r\nthumbnailWorkers=7\r\nhome=1,2\r\n", true},
        {"read-only and empty", TBlockKind::ReadOnly, "", true},
        {"a folder in its place (access denied)", TBlockKind::Folder, "", true},
    };
    for (const auto& c : cases) {
        // Each round starts from a fresh file. This works only because the previous round's guard
        // has already made the path writable again.
        ASSERT_TRUE(WriteFileText(beside, c.body));
        {
            // The guard lives only in this inner block, so the file beside the plug-in is
            // accessible again when it is checked afterwards.
            const TWriteBlock block(beside, c.kind);
            if (!block.Blocks()) continue;
            ++blocked;
            EXPECT_EQ(SaveHomePosition(true, 48.5, 11.25), c.moves) << c.name;
            EXPECT_EQ(IniPath(), c.moves ? recommended : beside) << c.name;
            TGeoOptions o;
            LoadOptions(o);
            // The move copies the old settings before the home position is added: 7 comes from the
            // old file, while 2 is the default when that file was empty.
            EXPECT_EQ(o.ThumbnailWorkers, c.body.empty() ? 2 : 7) << c.name << ": the other settings came along";
            EXPECT_EQ(o.HomeLatitude, c.moves ? 48.5 : 1.0) << c.name;
        }
        TGeoOptions old;
        LoadOptionsFromFile(beside, old);
        EXPECT_EQ(old.HomeLatitude, c.body.empty() ? 0.0 : 1.0) << c.name << ": the file beside the plug-in is untouched";
        // Without this, the next round would find a file in the recommended folder and no longer
        // start from the path beside the plug-in.
        plat::DeleteFilePath(recommended);
    }
    plat::DeleteFilePath(beside);

    // A file in the recommended folder is read even when none is beside the plug-in.
    ASSERT_TRUE(WriteFileText(recommended, "[PinshotLister]\r\nthumbnailWorkers=3\r\n"));
    TGeoOptions o;
    LoadOptions(o);
    EXPECT_EQ(o.ThumbnailWorkers, 3);
    // Once the settings live in the recommended folder, a save goes there too and must not create
    // a second file beside the plug-in.
    EXPECT_TRUE(SaveHomePosition(true, 1, 2));
    EXPECT_FALSE(plat::FileExists(beside));
    plat::DeleteFilePath(recommended);
    // The recommended path is shared state that outlives this test, so it is reset here for the
    // tests that follow.
    SetRecommendedIniFile(u"");
    EXPECT_EQ(IniPath(), beside);
    // Skipping comes last so that the checks that need no obstacle have run, for example for root
    // on POSIX, where no case blocks.
    if (blocked == 0) GTEST_SKIP() << "no file could be kept from this user's writes";
}

TEST(Options, NumberKeysTable)
{
    struct Case {
        const char* line;  // empty: the key is missing
        // A pointer to member lets one loop check different fields; it fits only fields of exactly
        // this type.
        std::int32_t TGeoOptions::*field;
        std::int32_t expected;
    };
    // Most limits are probed one step outside, so 119 becomes 120 and 601 becomes 600 for
    // sidebarWidth. Text that is no number reads as 0 and is then clamped, which gives 1 for
    // thumbnailWorkers but 0 for showThumbnails. For photoTimeZoneMinutes, 0 is a real value, so
    // both a missing key and an empty value yield SystemTimeZone instead.
    const Case cases[] = {
        {"", &TGeoOptions::SelectionSync, 2},
        {"selectionSync=-1", &TGeoOptions::SelectionSync, 0},
        {"selectionSync=3", &TGeoOptions::SelectionSync, 2},
        {"selectionSync=1", &TGeoOptions::SelectionSync, 1},
        {"", &TGeoOptions::ThumbnailWorkers, 2},
        {"thumbnailWorkers=17", &TGeoOptions::ThumbnailWorkers, 16},
        {"thumbnailWorkers=x", &TGeoOptions::ThumbnailWorkers, 1},
        {"", &TGeoOptions::SidebarWidth, 220},
        {"sidebarWidth=119", &TGeoOptions::SidebarWidth, 120},
        {"sidebarWidth=601", &TGeoOptions::SidebarWidth, 600},
        {"", &TGeoOptions::ShowThumbnails, 1},
        {"showThumbnails=9", &TGeoOptions::ShowThumbnails, 2},
        {"showThumbnails=abc", &TGeoOptions::ShowThumbnails, 0},
        {"", &TGeoOptions::ClusterRadiusPx, 24},
        {"clusterRadiusPx=7", &TGeoOptions::ClusterRadiusPx, 8},
        {"clusterRadiusPx=129", &TGeoOptions::ClusterRadiusPx, 128},
        {"", &TGeoOptions::ClusterMinPhotos, 4},
        {"clusterMinPhotos=1001", &TGeoOptions::ClusterMinPhotos, 1000},
        {"", &TGeoOptions::InitialZoom, 13},
        {"initialZoom=2", &TGeoOptions::InitialZoom, 3},
        {"initialZoom=20", &TGeoOptions::InitialZoom, 19},
        {"", &TGeoOptions::RequestDelayMs, 75},
        {"requestDelayMs=-5", &TGeoOptions::RequestDelayMs, 50},
        {"requestDelayMs=0", &TGeoOptions::RequestDelayMs, 50},
        {"requestDelayMs=49", &TGeoOptions::RequestDelayMs, 50},
        {"requestDelayMs=10001", &TGeoOptions::RequestDelayMs, 10000},
        {"backoffStartMs=0", &TGeoOptions::BackoffStartMs, 500},
        {"backoffStartMs=499", &TGeoOptions::BackoffStartMs, 500},
        {"backoffStartMs=60001", &TGeoOptions::BackoffStartMs, 60000},
        {"backoffMaxMs=300001", &TGeoOptions::BackoffMaxMs, 300000},
        {"backoffMaxMs=-1", &TGeoOptions::BackoffMaxMs, 500},
        {"", &TGeoOptions::PrefetchRings, 2},
        {"prefetchRings=9", &TGeoOptions::PrefetchRings, 8},
        {"", &TGeoOptions::MaxBitmaps, 512},
        {"maxBitmaps=63", &TGeoOptions::MaxBitmaps, 64},
        {"maxBitmaps=4097", &TGeoOptions::MaxBitmaps, 4096},
        {"", &TGeoOptions::TileCacheMB, 512},
        {"tileCacheMB=15", &TGeoOptions::TileCacheMB, 16},
        {"tileCacheMB=16385", &TGeoOptions::TileCacheMB, 16384},
        {"", &TGeoOptions::ColorTheme, 3},
        {"colorTheme=4", &TGeoOptions::ColorTheme, 3},
        {"colorTheme=-1", &TGeoOptions::ColorTheme, 0},
        {"", &TGeoOptions::Workers, 4},
        {"", &TGeoOptions::TrackMatchMaxGapS, 1800},
        {"trackMatchMaxGapS=-1", &TGeoOptions::TrackMatchMaxGapS, 0},
        {"trackMatchMaxGapS=604801", &TGeoOptions::TrackMatchMaxGapS, 604800},
        {"", &TGeoOptions::CameraClockOffsetS, 0},
        {"cameraClockOffsetS=-3600", &TGeoOptions::CameraClockOffsetS, -3600},
        {"cameraClockOffsetS=2000000000", &TGeoOptions::CameraClockOffsetS, 1000000000},
        {"", &TGeoOptions::PhotoTimeZoneMinutes, SystemTimeZone},  // Windows' zone at the load
        {"photoTimeZoneMinutes=", &TGeoOptions::PhotoTimeZoneMinutes, SystemTimeZone},
        {"photoTimeZoneMinutes=0", &TGeoOptions::PhotoTimeZoneMinutes, 0},
        {"photoTimeZoneMinutes=-300", &TGeoOptions::PhotoTimeZoneMinutes, -300},
        {"photoTimeZoneMinutes=900", &TGeoOptions::PhotoTimeZoneMinutes, 840},
    };
    for (const auto& c : cases) {
        const auto o = LoadWith(std::string(c.line) + "\r\n");
        EXPECT_EQ(o.*c.field, c.expected) << c.line;
    }
    struct ZoomCase {
        const char* line;
        int style;
        std::int32_t expected;
    };
    // The style index runs standard, satellite, topo. The limit is clamped to 1 through 19, and
    // topo has the lower default of 17.
    const ZoomCase zoomCases[] = {
        {"", 0, 19}, {"", 1, 19}, {"", 2, 17}, {"standardMaxZoom=0", 0, 1}, {"satelliteMaxZoom=20", 1, 19},
        {"topoMaxZoom=12", 2, 12},
    };
    for (const auto& c : zoomCases)
        EXPECT_EQ(LoadWith(std::string(c.line) + "\r\n").StyleMaxZoom[c.style], c.expected) << c.line;    // A style's tiles are 512 pixels only when it says so; anything else is 256.
    // Tile size is a choice and not a range: 1024 falls back to 256 rather than being clamped to
    // 512. ZoomCase is reused for its shape only.
    const ZoomCase sizeCases[] = {
        {"", 0, 256}, {"", 1, 256}, {"", 2, 256}, {"standardTileSize=512", 0, 512}, {"satelliteTileSize=1024", 1, 256},
        {"topoTileSize=512", 2, 512},
    };
    for (const auto& c : sizeCases)
        EXPECT_EQ(LoadWith(std::string(c.line) + "\r\n").StyleTileSize[c.style], c.expected) << c.line;
}

TEST(Options, BoolKeysAnyNonZeroIsTrue)
{
    const auto o = LoadWith("useExifThumbnails=0\r\nshowFileNames=5\r\nNoSidebarForFolder=2\r\nuseTiles=no\r\n");
    EXPECT_FALSE(o.UseExifThumbnails);
    EXPECT_TRUE(o.ShowFileNames);
    EXPECT_TRUE(o.NoSidebarForFolder);
    EXPECT_FALSE(o.UseTiles);  // non-numeric reads as 0
    EXPECT_TRUE(o.ShowScale);  // missing: default
}

// The shipped sample names every key the loader reads, and every key line in it
// is one the loader knows.
TEST(Options, SampleFileListsEverySettingKey)
{
    const TByteArray bytes = ReadFileBytesW(SourcePath("dist-files/PinshotLister.ini.sample"));
    ASSERT_FALSE(bytes.empty());
    std::set<std::string> words;  // every run of letters and digits
    std::vector<std::string> keyLines;  // NAME of each ";NAME=" line
    std::istringstream sample(std::string(bytes.begin(), bytes.end()));
    // The cast is needed because isalnum() is undefined for negative values, which plain char can
    // give for non-ASCII bytes.
    const auto isKeyChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (std::string line; std::getline(sample, line);) {
        std::string word;
        // The added blank ends the last word of a line, which would otherwise never be inserted.
        for (char c : line + ' ') {
            if (isKeyChar(c)) {
                word += c;
            } else if (!word.empty()) {
                words.insert(word);
                word.clear();
            }
        }
        const auto equals = line.find('=');
        // A key line has nothing but letters and digits between the semicolon and the equals sign,
        // so prose that contains an equals sign after a blank is not taken for one. For
        // ";workers=4" the sign is at 8 and substr(1, 7) gives "workers".
        if (line.starts_with(';') && equals != std::string::npos && equals > 1 &&
            std::all_of(line.begin() + 1, line.begin() + static_cast<std::ptrdiff_t>(equals), isKeyChar))
            keyLines.push_back(line.substr(1, equals - 1));
    }

    std::set<std::string> known;
    for (const std::u16string& key : SettingKeys()) known.insert(Utf16ToUtf8(key));
    // This direction accepts a key mentioned anywhere in the sample, even in prose; the next one
    // looks only at real key lines.
    for (const std::string& key : known) EXPECT_TRUE(words.count(key)) << key << " is missing from the sample";
    for (const std::string& key : keyLines) EXPECT_TRUE(known.count(key)) << key << " in the sample is no key";
    // Guards against an empty pass: if the sample's format changed and no key line matched, the
    // loop above would check nothing.
    EXPECT_GT(keyLines.size(), 40u);
}
