/*
 * Checks how a path becomes a list of photos and tracks, whether it names a folder, a single file
 * or a manifest of paths. The loading tests write small files into a temporary folder, load them
 * and compare names, selection, positions and tracks, while the parsing tests pass lines straight
 * to the parser. Some tests put their own metadata reader or drive check in place of the real one,
 * so that failures, capture times and network drives can be arranged. Those helpers record into
 * globals, which a test resets before the run whose record it compares.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "model/uSeams.h"
#include "PhotoFixtures.h"
#include "SeamsGuard.h"
#include "photos/uPhotoSources.h"
#include "TestSupport.h"
#include "tracks/uTrackFile.h"
#include "uPlatform.h"
#include "uReaderLimits.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

// Display names in list order, with "*" after a selected photo.
std::vector<std::string> Names(const TPinshotList& photos)
{
    std::vector<std::string> names;
    for (int i = 0; i < photos.Count(); ++i)
        names.push_back(Show(photos.GetPhoto(i).DisplayName) + (photos.GetPhoto(i).Selected ? "*" : ""));
    return names;
}

// For lists that come from a folder, whose files the system may hand out in any order. The star is
// part of the sorted text, so a selected photo sorts by its name and then the mark.
std::vector<std::string> SortedNames(const TPinshotList& photos)
{
    auto names = Names(photos);
    std::sort(names.begin(), names.end());
    return names;
}

void WriteManifest(const std::u16string& path, const TLines& lines) { SaveTextLinesUTF8(path, lines); }

// Builds a small JPEG whose EXIF block carries the position and orientation 6. The single file
// test expects that 6 back, so changing it here breaks that test.
TBytes GpsJpeg(double latitude, double longitude)
{
    return TJpegBuilder().Exif(TTiffBuilder().Orientation(6).Gps(latitude, longitude).Build()).Scan(64).Build();
}

// A folder X with a.jpg and b.jpg beside a manifest folder.
struct TFolderX {
    // The members are initialised in the order they are declared: x is built from dir, and a from
    // x. Moving one above the member it uses would read a string or folder that does not exist
    // yet.
    TTempDir dir;
    std::u16string x = dir.File(u"X");
    std::u16string a = x + plat::PathSeparator() + u"a.jpg";
    TFolderX()
    {
        plat::CreateDirectoryPath(x);
        WriteFileBytes(a, GpsJpeg(1, 2));
        WriteFileBytes(x + plat::PathSeparator() + u"b.jpg", GpsJpeg(3, 4));
    }
};

}  // namespace

// The files hold only the letter x, so they are listed for their extension, in any case, and not
// for their content. The gif and the name ending in .txt are left out, and so is f.jpg, because it
// is a folder.
TEST(PhotoSources, FolderYieldsItsMediaFilesUnselected)
{
    TTempDir dir;
    for (const char16_t* name : {u"a.JPG", u"b.jpeg", u"c.gif", u"d.mp4", u"e.heic.txt"})
        WriteFileBytes(dir.File(name), Bytes("x"));
    plat::CreateDirectoryPath(dir.File(u"f.jpg"));

    TPinshotList photos;
    EXPECT_TRUE(LoadPhotoSource(dir.Path(), photos, TGeoOptions{}));
    EXPECT_EQ(SortedNames(photos), (std::vector<std::string>{"a.JPG", "b.jpeg", "d.mp4"}));
    for (int i = 0; i < photos.Count(); ++i) {
        // FileName is the expanded full path, while DisplayName is the bare name. Rebuilding the
        // one from the other shows that both describe the same file.
        EXPECT_EQ(photos.GetPhoto(i).FileName, plat::ExpandFullPath(dir.File(photos.GetPhoto(i).DisplayName)));
        EXPECT_FALSE(photos.GetPhoto(i).HasPosition);
    }
}

TEST(PhotoSources, PathsWithoutMediaYieldFalse)
{
    TTempDir dir;
    const std::u16string empty = dir.File(u"empty");
    const std::u16string gifOnly = dir.File(u"gif");
    plat::CreateDirectoryPath(empty);
    plat::CreateDirectoryPath(gifOnly);
    WriteFileBytes(gifOnly + plat::PathSeparator() + u"a.gif", Bytes("x"));
    // Holds a path line as a manifest would, but the .txt extension keeps it from being read as
    // one, so the path yields no photo.
    WriteFileText(dir.File(u"notes.txt"), "a.jpg\r\n");
    const std::u16string emptyManifest = dir.File(u"empty.pinshotlist");
    WriteManifest(emptyManifest, {ManifestFileHeader});

    TPinshotList photos;
    photos.Add(std::make_unique<TPinshot>());  // cleared by every load
    for (const auto& path : {empty, gifOnly, dir.File(u"notes.txt"), dir.File(u"missing.jpg"), emptyManifest}) {
        // The quick check and the full load have to agree here: a path that the check turns down
        // must also load as an empty list.
        EXPECT_FALSE(PhotoSourceHasPhoto(ReadPhotoSource(path))) << Show(path);
        EXPECT_FALSE(LoadPhotoSource(path, photos, TGeoOptions{})) << Show(path);
        EXPECT_EQ(photos.Count(), 0) << Show(path);
    }
    // A manifest whose only usable entry comes after an empty folder and a
    // missing file.
    WriteFileBytes(gifOnly + plat::PathSeparator() + u"late.jpg", Bytes("x"));
    const std::u16string late = dir.File(u"late.pinshotlist");
    WriteManifest(late, {ManifestFileHeader, empty, dir.File(u"missing.jpg"), gifOnly});
    for (const auto& path : {late, gifOnly, gifOnly + plat::PathSeparator() + u"late.jpg"})
        EXPECT_TRUE(PhotoSourceHasPhoto(ReadPhotoSource(path))) << Show(path);

    // The check before opening reads the manifest's beginning only: entries
    // that can never be opened there, and a usable one only after it, are no.
    std::vector<std::u16string> lines{ManifestFileHeader, u"relative.jpg", u"\\\\.\\C:\\x.jpg"};
    WriteManifest(late, lines);
    EXPECT_FALSE(PhotoSourceHasPhoto(ReadPhotoSource(late)));
    while (lines.size() < MaxManifestHeadBytes / 10) lines.push_back(u"relative.jpg");
    // Each filler line has twelve characters, and there is about one line for every ten bytes of
    // the limit. That makes roughly 1.2 times the limit before line ends are counted, so this
    // usable entry lies beyond the part that the check reads.
    lines.push_back(gifOnly + plat::PathSeparator() + u"late.jpg");
    WriteManifest(late, lines);
    EXPECT_FALSE(PhotoSourceHasPhoto(ReadPhotoSource(late)));
}

TEST(PhotoSources, SingleFileIsReadWithItsPosition)
{
    TTempDir dir;
    WriteFileBytes(dir.File(u"p.jpg"), GpsJpeg(48.5, 11.25));
    TPinshotList photos;
    ASSERT_TRUE(LoadPhotoSource(dir.File(u"p.jpg"), photos, TGeoOptions{}));
    ASSERT_EQ(photos.Count(), 1);
    const TPinshot& p = photos.GetPhoto(0);
    // The position is compared with a tolerance because EXIF stores degrees, minutes and seconds
    // as fractions, and turning them back into a double may round. The photo stays unselected,
    // since selection comes from being named in a manifest and not from being opened directly.
    EXPECT_TRUE(p.HasPosition);
    EXPECT_NEAR(p.Latitude, 48.5, 1e-9);
    EXPECT_NEAR(p.Longitude, 11.25, 1e-9);
    EXPECT_EQ(p.Orientation, 6);
    EXPECT_EQ(p.MetadataSource, msExif);
    EXPECT_FALSE(p.Selected);
}

TEST(PhotoSources, ManifestSelectsItsFilesOnceAndNotThoseOfItsFolders)
{
    TFolderX f;
    const std::u16string sep(1, plat::PathSeparator());
    // Names the same file by a detour through the folder itself. It must count as a repeat of the
    // plain path, which works only if paths are compared in expanded form.
    const std::u16string dotted = f.x + sep + u"." + sep + u"a.jpg";
    // Selection belongs to files named by a line of their own. A file that also arrives through
    // its folder is listed once and keeps the star whichever line comes first, while its neighbour
    // b.jpg stays unselected. In the last case the lower-case header line is also taken as a path
    // line, and as a relative one it is refused.
    const struct {
        const char* name;
        TLines lines;
        std::vector<std::string> expected;
    } cases[] = {
        {"same file twice", {ManifestFileHeader, f.a, u"  " + f.a + u"\t"}, {"a.jpg*"}},
        {"same file through .", {f.a, dotted}, {"a.jpg*"}},
        {"folder then file", {ManifestFileHeader, f.x, f.a}, {"a.jpg*", "b.jpg"}},
        {"file then folder", {f.a, f.x}, {"a.jpg*", "b.jpg"}},
        {"header lines and missing entries are skipped",
         {u"PINSHOTLIST/TC=1;2;1", u"", u"pinshotlist/1;source=file", f.x + sep + u"missing.jpg",
          f.x + sep + u"notes.txt", f.a},
         {"a.jpg*"}},
    };
    for (const auto& c : cases) {
        const std::u16string manifest = f.dir.File(u"m.pinshotlist");
        WriteManifest(manifest, c.lines);
        TPinshotList photos;
        EXPECT_EQ(LoadPhotoSource(manifest, photos, TGeoOptions{}), !c.expected.empty()) << c.name;
        EXPECT_EQ(SortedNames(photos), c.expected) << c.name;
    }
}

TEST(PhotoSources, ManifestIsRecognisedByExtensionInAnyCaseAndEncoding)
{
    TFolderX f;
    // UTF-16 LE with signature, mixed-case extension.
    std::u16string text = u"\uFEFF" + std::u16string(ManifestFileHeader) + u"\r\n" + f.a + u"\r\n";
    TBytes bytes;
    // Writes each UTF-16 unit with its low byte first. The signature U+FEFF thus becomes the bytes
    // FF FE, which tell the reader the encoding and byte order.
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    const std::u16string manifest = f.dir.File(u"Sel.PinShotList");
    WriteFileBytes(manifest, bytes);
    TPinshotList photos;
    EXPECT_TRUE(LoadPhotoSource(manifest, photos, TGeoOptions{}));
    EXPECT_EQ(Names(photos), std::vector<std::string>{"a.jpg*"});

    // A folder whose name ends in the manifest extension is a folder.
    const std::u16string folder = f.dir.File(u"Trip.pinshotlist");
    plat::CreateDirectoryPath(folder);
    // The list still holds a.jpg from the load before. Expecting c.jpg alone also shows that a
    // load replaces the old content instead of adding to it.
    WriteFileBytes(folder + plat::PathSeparator() + u"c.jpg", GpsJpeg(5, 6));
    EXPECT_TRUE(LoadPhotoSource(folder, photos, TGeoOptions{}));
    EXPECT_EQ(Names(photos), std::vector<std::string>{"c.jpg"});
    EXPECT_TRUE(PhotoSourceIsFolder(folder));
}

TEST(PhotoSources, FolderFlagComesFromTheFirstHeaderLine)
{
    TTempDir dir;
    // The first line that begins like a header decides, and path lines before it are passed over.
    // An origin line begins that way too, so a folder header after it comes too late and the
    // answer is no. The paths in these lines play no part in the answer.
    const struct {
        const char* name;
        TLines lines;
        bool folder;
    } cases[] = {
        {"folder header", {ManifestFolderHeader, u"C:\\x"}, true},
        {"file header", {ManifestFileHeader, u"C:\\x"}, false},
        {"lower-case folder header", {u"  pinshotlist/1;source=folder "}, true},
        {"origin line first", {u"PINSHOTLIST/TC=1;2;1", ManifestFolderHeader}, false},
        {"path lines before the header", {u"C:\\x", ManifestFolderHeader}, true},
        {"no header", {u"C:\\x"}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        const std::u16string manifest = dir.File(u"m.PINSHOTLIST");
        WriteManifest(manifest, c.lines);
        EXPECT_EQ(PhotoSourceIsFolder(manifest), c.folder) << c.name;
    }
    // The same folder header in a .txt file has no effect, because only the extension makes a file
    // a manifest. A missing manifest gives no as well, while a real folder needs no header.
    WriteManifest(dir.File(u"m.txt"), {ManifestFolderHeader});
    EXPECT_FALSE(PhotoSourceIsFolder(dir.File(u"m.txt")));
    EXPECT_FALSE(PhotoSourceIsFolder(dir.File(u"missing.pinshotlist")));
    EXPECT_TRUE(PhotoSourceIsFolder(dir.Path()));
}

TEST(PhotoSources, NamesOutsideAsciiAreFoundAndKept)
{
    TTempDir dir;
    const std::u16string name = u"\u6771\u4EAC \u00DCber.jpg";  // CJK letters, a blank and an umlaut
    WriteFileBytes(dir.File(name), GpsJpeg(35.6, 139.7));
    TPinshotList photos;
    ASSERT_TRUE(LoadPhotoSource(dir.Path(), photos, TGeoOptions{}));
    ASSERT_EQ(photos.Count(), 1);
    EXPECT_EQ(photos.GetPhoto(0).DisplayName, name);
    EXPECT_TRUE(photos.GetPhoto(0).HasPosition);

    // Sends the same name through the text of a manifest as well, so that writing it as UTF-8 and
    // reading it back must keep the characters intact.
    WriteManifest(dir.File(u"m.pinshotlist"), {ManifestFileHeader, dir.File(name)});
    ASSERT_TRUE(LoadPhotoSource(dir.File(u"m.pinshotlist"), photos, TGeoOptions{}));
    ASSERT_EQ(photos.Count(), 1);
    EXPECT_EQ(photos.GetPhoto(0).FileName, plat::ExpandFullPath(dir.File(name)));
    EXPECT_TRUE(photos.GetPhoto(0).Selected);
}

TEST(PhotoSources, AddPhotoKeepsOnePhotoPerNameAndSelectsOnRepeat)
{
    TFolderX f;
    TPinshotList photos;
    // Adding a name again never makes a second entry. A repeat with the flag set turns selection
    // on, and the later AddDirectory, which meets the same file again, does not turn it off.
    AddPhoto(f.a, photos, false);
    EXPECT_TRUE(AlreadyAdded(f.a, photos));
    AddPhoto(f.a, photos, false);
    EXPECT_EQ(Names(photos), std::vector<std::string>{"a.jpg"});
    AddPhoto(f.a, photos, true);
    EXPECT_EQ(Names(photos), std::vector<std::string>{"a.jpg*"});
    AddPhoto(f.x, photos, true);  // a folder is not a photo
    AddDirectory(f.x, photos);
    EXPECT_EQ(SortedNames(photos), (std::vector<std::string>{"a.jpg*", "b.jpg"}));

    // The collector's index agrees with the list walk for names differing in
    // ASCII case only, also for photos that were in the list before it.
    TPinshotList other;
    auto photo = std::make_unique<TPinshot>();
    // The net effect of this line and the loop is a full path with its ASCII letters in upper case
    // and other letters left alone. It names the same file as f.a but differs from it as text.
    photo->FileName = AsciiLowerCase(plat::ExpandFullPath(f.a));
    for (auto& c : photo->FileName)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    other.Add(std::move(photo));
    EXPECT_TRUE(AlreadyAdded(f.a, other));
    // Built after the photo was added, so its index has to take in what the list already holds.
    // Otherwise the AddPhoto below would append a second entry instead of selecting the first.
    TPhotoCollector collector(other);
    EXPECT_TRUE(collector.AlreadyAdded(f.a));
    collector.AddPhoto(f.a, true);
    EXPECT_EQ(other.Count(), 1);
    EXPECT_TRUE(other.GetPhoto(0).Selected);
}

// ---- workers -----------------------------------------------------------------

namespace {

// Atomic because several worker threads count at once. A plain int could lose increments and make
// the total wrong even when the work was shared out properly.
std::atomic<int> gReads{0};

// Opens no file, so the lists from FillList may use names that exist nowhere. The Altitude of one
// photo is changed without a lock, which is sound only while no two workers are given the same
// photo.
void CountingReader(TPinshot& photo, const TGeoOptions&)
{
    ++gReads;
    photo.Altitude += 1;  // each photo must be read exactly once
    photo.HasPosition = true;
}

void ThrowingReader(TPinshot& photo, const TGeoOptions&)
{
    // Set before the throw on purpose: the test expects false for the failing photos, so the
    // handling of a failure has to take back what a reader had already written.
    photo.HasPosition = true;
    if (photo.DisplayName == u"bad") throw std::runtime_error("damaged");
    if (photo.DisplayName == u"oom") throw std::bad_alloc();
}

void FillList(TPinshotList& photos, int count)
{
    // The temporary string lives until the whole statement ends, so the name pointer is valid
    // during the call to AddTestPhoto and no longer.
    for (int i = 0; i < count; ++i) AddTestPhoto(photos, {U16(std::to_string(i)).c_str(), 0, 0, false});
}

}  // namespace

TEST(PhotoSources, WorkersNeverOutnumberPhotosAndReadEachOnce)
{
    // The number of threads is the wish held between one and the number of photos. For 3 photos
    // and 32 workers it is 3, for 100 photos and 4 workers it is 4, and a wish of 0 still gives
    // one thread, so that the photos are read at all.
    const struct {
        int photos, workers, threads;
    } cases[] = {{1, 4, 1}, {100, 4, 4}, {3, 32, 3}, {1000, 7, 7}, {5, 0, 1}};
    for (const auto& c : cases) {
        TPinshotList photos;
        FillList(photos, c.photos);
        TGeoOptions options = TGeoOptions{};
        options.Workers = c.workers;
        gReads = 0;
        TMetadataWork work(photos, options, CountingReader);
        EXPECT_EQ(ReadMetadataInParallel(work), c.threads) << c.photos << " photos, " << c.workers << " workers";
        EXPECT_EQ(gReads.load(), c.photos);
        // Exactly 1.0 for each photo rules out an error that the total alone would hide, such as
        // one photo read twice and another skipped.
        for (int i = 0; i < photos.Count(); ++i) ASSERT_EQ(photos.GetPhoto(i).Altitude, 1.0) << i;
    }
}

TEST(PhotoSources, FailingPhotoMarksOnlyItself)
{
    TPinshotList photos;
    FillList(photos, 50);
    // Two kinds of exception are placed among good photos. Neither may end the run or leave a
    // worker's remaining photos unread, so the 48 others must still have their position.
    photos.GetPhoto(10).DisplayName = u"bad";
    photos.GetPhoto(30).DisplayName = u"oom";
    TMetadataWork work(photos, TGeoOptions{}, ThrowingReader);
    ReadMetadataInParallel(work);
    for (int i = 0; i < photos.Count(); ++i) EXPECT_EQ(photos.GetPhoto(i).HasPosition, i != 10 && i != 30) << i;
}

// ---- origin line ---------------------------------------------------------------

TEST(PhotoSources, OriginFieldsAreCheckedOneByOne)
{
    // Taken from the type, so the largest valid handle is tested at whatever width the platform
    // gives it.
    const std::string maxHandle = std::to_string(std::numeric_limits<plat::TWindowHandle>::max());
    // Three fields of plain decimal digits are required, with no sign, blank, hex prefix or
    // trailing semicolon, though a leading zero is accepted. The process number must fit 32 bits:
    // 4294967295 passes and 4294967296 does not. The side may only be 1 or 2, and
    // 18446744073709551616, which is 2 to the power of 64, fits no handle.
    const struct {
        std::string fields;
        bool ok;
        plat::TWindowHandle window = 0;
        std::uint32_t pid = 0;
        std::int32_t side = 0;
    } cases[] = {
        {"658;812;1", true, 658, 812, 1},
        {"0;0;2", true, 0, 0, 2},
        {"1;4294967295;2", true, 1, 4294967295u, 2},
        {maxHandle + ";1;1", true, std::numeric_limits<plat::TWindowHandle>::max(), 1, 1},
        {"1;4294967296;1", false},
        {"1;2;0", false},
        {"1;2;3", false},
        {"1;2;01", true, 1, 2, 1},
        {"1;2", false},
        {"1;2;1;4", false},
        {"1;2;1;", false},
        {";2;1", false},
        {"1; 2;1", false},
        {"+1;2;1", false},
        {"0x10;2;1", false},
        {"a;2;1", false},
        {"18446744073709551616;1;1", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Starts the outputs at 9, a value that no case expects, so a refused line must actively
        // set all three to zero. Outputs left untouched or filled halfway would show up.
        plat::TWindowHandle window = 9;
        std::uint32_t pid = 9;
        std::int32_t side = 9;
        EXPECT_EQ(ParseTCOrigin(U16(c.fields), window, pid, side), c.ok) << c.fields;
        EXPECT_EQ(window, c.ok ? c.window : 0) << c.fields;
        EXPECT_EQ(pid, c.ok ? c.pid : 0) << c.fields;
        EXPECT_EQ(side, c.ok ? c.side : 0) << c.fields;
    }
    // 4294967296 is one more than a 32-bit handle can hold. With a 64-bit handle it is a valid
    // value, so the refusal is expected only for the narrow type.
    if (sizeof(plat::TWindowHandle) == 4) {
        plat::TWindowHandle window;
        std::uint32_t pid;
        std::int32_t side;
        EXPECT_FALSE(ParseTCOrigin(u"4294967296;1;1", window, pid, side));
    }
}

TEST(PhotoSources, ManifestIsParsedOnceIntoHeaderOriginAndEntries)
{
    // Header lines are recognised after trimming, but an origin line must start at the first
    // column. With a leading blank it still counts as a header of the other kind and gives no
    // origin. An upper-case header line is not an entry, while a lower-case one sets the header
    // and is kept as an entry too. The first origin line uses up the chance even when invalid:
    // side 3 is refused, and the valid line after it is ignored.
    const struct {
        const char* name;
        TLines lines;
        TManifestHeader header;
        std::int32_t side;  // of the origin, 0 for none
        std::vector<std::u16string> entries;
    } cases[] = {
        {"launcher's manifest",
         {u"PINSHOTLIST/1;SOURCE=FILE", u"PINSHOTLIST/TC=658;812;1", u"C:\\a.jpg", u"C:\\b.jpg"},
         TManifestHeader::Other, 1, {u"C:\\a.jpg", u"C:\\b.jpg"}},
        {"folder header in lower case, trimmed; entries trimmed, blanks dropped",
         {u" pinshotlist/1;source=folder ", u"", u"  D:\\x  ", u"PINSHOTLIST/1;SOURCE=FILE"},
         TManifestHeader::Folder, 0, {u"pinshotlist/1;source=folder", u"D:\\x"}},
        {"origin line with a leading blank is no origin", {u" PINSHOTLIST/TC=1;2;1", u"a.jpg"},
         TManifestHeader::Other, 0, {u"a.jpg"}},
        {"only the first origin line counts", {u"PINSHOTLIST/TC=1;2;3", u"PINSHOTLIST/TC=1;2;2"},
         TManifestHeader::Other, 0, {}},
        {"a header after a path line still counts", {u"a.jpg", u"PINSHOTLIST/1;SOURCE=FOLDER"},
         TManifestHeader::Folder, 0, {u"a.jpg"}},
        {"empty", {}, TManifestHeader::None, 0, {}},
        {"every path line is an entry; where it may lie is the filter's matter",
         {u"\\\\.\\PhysicalDrive0", u"\\\\server\\share\\a.jpg"}, TManifestHeader::None, 0,
         {u"\\\\.\\PhysicalDrive0", u"\\\\server\\share\\a.jpg"}},
    };
    for (const auto& c : cases) {
        const TManifest m = ParseManifest(c.lines);
        EXPECT_EQ(m.Header, c.header) << c.name;
        EXPECT_EQ(m.Origin.Side, c.side) << c.name;
        EXPECT_EQ(m.Entries, c.entries) << c.name;
    }
}

TEST(PhotoSources, TrackFilesTravelWithThePhotosOfTheirSource)
{
    TTempDir dir;
    const std::u16string folder = dir.File(u"trip");
    plat::CreateDirectoryPath(folder);
    const std::u16string in = folder + plat::PathSeparator();
    WriteFileBytes(in + u"a.jpg", GpsJpeg(48.1, 11.5));
    WriteFileText(in + u"ride.gpx", R"(<gpx><trk><trkseg><trkpt lat="48" lon="11"/></trkseg></trk></gpx>)");
    WriteFileText(in + u"walk.GeoJSON", R"({"type": "LineString", "coordinates": [[11, 48], [12, 49]]})");
    WriteFileText(in + u"notes.txt", "not a track");
    const std::u16string other = dir.File(u"other.kml");
    WriteFileText(other, "<kml><Placemark><Point><coordinates>1,2</coordinates></Point></Placemark></kml>");
    const TGeoOptions options;

    // Sorted because the tracks of a folder arrive in whatever order the folder is listed.
    const auto trackNames = [](const TPinshotList& photos) {
        std::vector<std::string> names;
        for (const TTrack& t : photos.Tracks) names.push_back(Show(t.DisplayName));
        std::sort(names.begin(), names.end());
        return names;
    };
    TPinshotList photos;
    EXPECT_TRUE(LoadPhotoSource(folder, photos, options));
    EXPECT_EQ(Names(photos), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(trackNames(photos), (std::vector<std::string>{"ride.gpx", "walk.GeoJSON"}));
    // The GPX file has one track point and the LineString two, so the counts also show that each
    // file was read by the reader for its own format.
    for (const TTrack& t : photos.Tracks) EXPECT_EQ(TrackPointCount(t), Show(t.DisplayName) == "ride.gpx" ? 1u : 2u);

    const std::u16string manifest = dir.File(u"m.pinshotlist");
    // The same track named twice is loaded once, as with photos. The load succeeds with no photo
    // in the list, because tracks alone are enough to show.
    WriteManifest(manifest, {ManifestFileHeader, other, in + u"ride.gpx", other});
    EXPECT_TRUE(LoadPhotoSource(manifest, photos, options));
    EXPECT_EQ(photos.Count(), 0);
    EXPECT_EQ(trackNames(photos), (std::vector<std::string>{"other.kml", "ride.gpx"}));

    // A track file alone is something to show, for the viewer and for a load.
    EXPECT_TRUE(PhotoSourceHasPhoto(ReadPhotoSource(other)));
    EXPECT_TRUE(LoadPhotoSource(other, photos, options));
    ASSERT_EQ(photos.Tracks.size(), 1u);
    EXPECT_EQ(photos.Tracks[0].Waypoints.size(), 1u);
    EXPECT_FALSE(PhotoSourceHasPhoto(ReadPhotoSource(in + u"notes.txt")));
}

// The points of all track files of a source are capped: a file that would pass
// the cap is refused as too large, and a later smaller one still fits.
TEST(PhotoSources, TrackPointsAreCappedPerSource)
{
    TTempDir dir;
    // One such file fits, but two exceed the cap whether it is odd or even. Were the cap 10, each
    // file would have 6 points: the first is accepted, the second would make 12 and is refused,
    // and the small file brings the total to 7.
    const std::size_t half = MaxSourceTrackPoints / 2 + 1;
    std::string line = R"({"type": "LineString", "coordinates": [)";
    // GeoJSON puts the longitude first, so this is the same place as latitude 48 and longitude 11
    // in the GPX file. The comma goes before each pair but the first.
    for (std::size_t i = 0; i < half; ++i) line += i ? ",[11,48]" : "[11,48]";
    line += "]}";
    const std::u16string first = dir.File(u"first.geojson"), second = dir.File(u"second.geojson");
    const std::u16string small = dir.File(u"small.gpx");
    ASSERT_TRUE(WriteFileText(first, line));
    ASSERT_TRUE(WriteFileText(second, line));
    ASSERT_TRUE(WriteFileText(small, R"(<gpx><trk><trkseg><trkpt lat="48" lon="11"/></trkseg></trk></gpx>)"));
    const std::u16string manifest = dir.File(u"m.pinshotlist");
    WriteManifest(manifest, {ManifestFileHeader, first, second, small});

    TPinshotList photos;
    ASSERT_TRUE(LoadPhotoSource(manifest, photos, TGeoOptions()));
    ASSERT_EQ(photos.Tracks.size(), 3u);
    EXPECT_EQ(photos.Tracks[0].Status, TTrackStatus::Ok);
    EXPECT_EQ(TrackPointCount(photos.Tracks[0]), half);
    EXPECT_EQ(photos.Tracks[1].Status, TTrackStatus::TooLarge);
    // A refused file keeps its place in the list with a status and no lines, so the owner can
    // report it. Its points do not count towards the cap, which is why the next file still fits.
    EXPECT_TRUE(photos.Tracks[1].Lines.empty());
    EXPECT_EQ(photos.Tracks[2].Status, TTrackStatus::Ok);
    EXPECT_EQ(TrackPointCount(photos.Tracks[2]), 1u);
}

// ---- where entries may lie -------------------------------------------------------

namespace {

// Drives as the fake sees them: C: fixed, D: removable, Z: a network drive.
std::vector<std::u16string> gDriveQueries;
// Records each question and calls every root local except z:. The comparison is exact, so it
// relies on the filter passing the root in lower case with a trailing backslash.
bool FakeIsLocalDrive(const std::u16string& root)
{
    gDriveQueries.push_back(root);
    return root != u"z:\\";
}

}  // namespace

TEST(PhotoSources, EntriesAreOpenedOnlyOnLocalDrivesAndTheManifestsOwnShare)
{
    TSeamsGuard guard(Seams());
    Seams().IsLocalDrive = &FakeIsLocalDrive;
    const bool posix = plat::PathSeparator() == u'/';
    // Some forms are refused even in the launcher's manifest: device and volume paths, relative
    // paths, paths relative to a drive or its root, a server without a share, and steps up that
    // would leave the share. Reserved device names are refused with an extension, a trailing blank
    // or a superscript digit, and also as a folder within the path. Names that merely begin alike,
    // such as console or com10, are ordinary files.
    const struct {
        std::u16string entry;
        bool allowed;    // in a manifest on \\nas\photos
        bool fromLauncher;  // in the launcher's manifest (live origin): every drive and share
    } cases[] = {
        {uR"(C:\pics\a.jpg)", true, true},
        {u"c:/pics/a.jpg", true, true},
        {uR"(D:\a.jpg)", true, true},
        {uR"(\\?\C:\long\a.jpg)", true, true},
        {uR"(Z:\a.jpg)", false, true},
        {uR"(\\nas\photos\2023\a.jpg)", true, true},
        {u"//NAS/Photos/a.jpg", true, true},
        {uR"(\\?\UNC\nas\photos\a.jpg)", true, true},
        {uR"(\\nas\other\a.jpg)", false, true},
        {uR"(\\server\share\a.jpg)", false, true},
        {uR"(\\?\unc\server\share\a.jpg)", false, true},
        {uR"(\\nas\photos\..\..\server\share\a.jpg)", false, false},
        {uR"(\\nas)", false, false},
        {uR"(\\nas\)", false, false},
        {uR"(\\.\PhysicalDrive0)", false, false},
        {uR"(\\.\C:\a.jpg)", false, false},
        {uR"(\\?\GLOBALROOT\Device\HarddiskVolume1\a.jpg)", false, false},
        {uR"(\\?\Volume{01234567-89ab-cdef-0123-456789abcdef}\a.jpg)", false, false},
        {uR"(\??\C:\a.jpg)", false, false},
        {u"a.jpg", false, false},
        {uR"(pics\a.jpg)", false, false},
        {uR"(..\a.jpg)", false, false},
        {uR"(\pics\a.jpg)", false, false},
        {u"C:a.jpg", false, false},
        {uR"(C:\pics\CON)", false, false},
        {uR"(C:\pics\nul.jpg)", false, false},
        {uR"(C:\com1.jpg)", false, false},
        {uR"(C:\LPT9 .jpg)", false, false},
        {uR"(C:\pics\conout$)", false, false},
        {u"C:\\pics\\com\u00B9.jpg", false, false},
        {uR"(\\nas\photos\aux\a.jpg)", false, false},
        {uR"(C:\pics\console.jpg)", true, true},
        {uR"(C:\pics\com10.jpg)", true, true},
        {u"/pics/a.jpg", posix, posix},
    };
    for (const bool fromLauncher : {false, true}) {
        gDriveQueries.clear();
        // A new filter for each round, because a filter remembers the drives it has asked about.
        // An old one would leave the record of questions empty in the second round.
        TEntryFilter filter(uR"(\\nas\photos\lists\m.pinshotlist)", fromLauncher);
        for (const auto& c : cases)
            EXPECT_EQ(filter.Allows(c.entry), fromLauncher ? c.fromLauncher : c.allowed)
                << Show(c.entry) << (fromLauncher ? " (launcher)" : "");
        // Each drive is asked about once, and only where the answer matters.
        std::vector<std::u16string> expected;
        // The order is that of the first entry on each drive, and the later C: paths reuse the
        // answer. Entries on shares ask nothing, as they are compared with the manifest's own
        // share. For the launcher no answer could change the result, so no question is expected at
        // all.
        if (!fromLauncher) expected = {u"c:\\", u"d:\\", u"z:\\"};
        if (!fromLauncher && posix) expected.push_back(u"/");
        EXPECT_EQ(gDriveQueries, expected);
    }

    // A manifest on a network drive may name files on that drive.
    TEntryFilter onZ(uR"(Z:\lists\m.pinshotlist)", false);
    EXPECT_TRUE(onZ.Allows(uR"(z:\pics\a.jpg)"));
    EXPECT_FALSE(onZ.Allows(uR"(\\nas\photos\a.jpg)"));
}

TEST(PhotoSources, RefusedEntriesAreCountedAndNeverLookedUp)
{
    TFolderX f;
    TSeamsGuard guard(Seams());
    Seams().IsLocalDrive = &FakeIsLocalDrive;
    const std::u16string manifest = f.dir.File(u"m.pinshotlist");
    // One entry for each reason to refuse: a foreign share, a device, a relative name and a
    // network drive.
    const TLines refused{uR"(\\server\share\a.jpg)", uR"(\\.\COM1)", u"b.jpg", uR"(Z:\c.jpg)"};
    TLines lines{ManifestFileHeader};
    lines.insert(lines.end(), refused.begin(), refused.end());
    WriteManifest(manifest, lines);
    TPinshotList photos;
    // Taken after the manifest is written, so that only the lookups of the load are counted.
    // Looking up even one refused entry, which could mean contacting a foreign server, would raise
    // the difference above three.
    const std::uint64_t lookups = plat::PathLookups();
    EXPECT_FALSE(LoadPhotoSource(manifest, photos, TGeoOptions{}));
    EXPECT_EQ(photos.RefusedEntries, 4);
    EXPECT_EQ(plat::PathLookups() - lookups, 3u) << "the manifest only: is it a folder, its head, the whole";

    lines.push_back(f.a);  // a local file still loads
    WriteManifest(manifest, lines);
    EXPECT_TRUE(LoadPhotoSource(manifest, photos, TGeoOptions{}));
    EXPECT_EQ(Names(photos), std::vector<std::string>{"a.jpg*"});
    // Still 4 and not 8, since each load counts from zero. The entry that was accepted adds
    // nothing.
    EXPECT_EQ(photos.RefusedEntries, 4);
    photos.Clear();
    EXPECT_EQ(photos.RefusedEntries, 0);
}

// The waypoints of all track files of a source are capped: the files are kept,
// the waypoints past the cap dropped.
TEST(PhotoSources, WaypointsAreCappedPerSource)
{
    // The last case needs an even cap to hold. With a cap of 10 the files would have 5, 10 and 7
    // waypoints: the first keeps 5, the second is cut to the 5 places left, and the third keeps
    // none.
    const std::size_t room = MaxSourceWaypoints;
    const struct {
        const char* Name;
        std::vector<std::size_t> Waypoints;  // per file, in list order
        std::vector<std::size_t> Kept;
    } cases[] = {
        {"under the cap", {3, 4}, {3, 4}},
        {"exactly the cap", {room - 1, 1}, {room - 1, 1}},
        {"the file that passes it is cut, later ones are empty", {room / 2, room / 2 + 5, 7}, {room / 2, room / 2, 0}},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        std::vector<std::u16string> manifestLines{ManifestFileHeader};
        for (std::size_t f = 0; f < c.Waypoints.size(); ++f) {
            std::string gpx = "<gpx>";
            for (std::size_t i = 0; i < c.Waypoints[f]; ++i) gpx += R"(<wpt lat="48" lon="11"><name>w</name></wpt>)";
            // The name takes a single digit from the index, which is enough for up to ten files in
            // a case.
            const std::u16string file = dir.File(u"w" + std::u16string(1, static_cast<char16_t>(u'0' + f)) + u".gpx");
            ASSERT_TRUE(WriteFileText(file, gpx + "</gpx>"));
            manifestLines.push_back(file);
        }
        const std::u16string manifest = dir.File(u"m.pinshotlist");
        WriteManifest(manifest, manifestLines);
        TPinshotList photos;
        ASSERT_TRUE(LoadPhotoSource(manifest, photos, TGeoOptions())) << c.Name;
        std::vector<std::size_t> kept;
        // Files without any room left must still appear, with a count of zero, so the sizes can be
        // compared place by place with the expected list.
        for (const TTrack& t : photos.Tracks) kept.push_back(t.Waypoints.size());
        EXPECT_EQ(kept, c.Kept) << c.Name;
    }
}

namespace {

// Capture times by file name, as the metadata readers will give them: UTC+2
// wall-clock times, "no zone" without an offset.
void TimedReader(TPinshot& photo, const TGeoOptions& options)
{
    // The real reader runs first so that phone.jpg gets its GPS position. The capture time is set
    // afterwards, or the reader could replace it.
    ReadPhotoMetadata(photo, options);
    constexpr std::int64_t May1Utc2 = 1714543200000 + 7'200'000;  // 2024-05-01 08:00 in UTC+2
    // The time is wall-clock time in milliseconds, followed by the zone offset in minutes.
    // 08:00:30 at 120 minutes is 06:00:30 UTC. The other photo says 08:01:00 with its offset
    // marked as unknown, so it depends on the zone in the options.
    photo.CaptureTime = {May1Utc2 + 30'000, 120, true, true};
    if (photo.DisplayName == u"no zone.jpg") photo.CaptureTime = {May1Utc2 + 60'000, 0, false, true};
}

// The points are one minute and 0.1 degrees of latitude apart, so a latitude read from the track
// tells directly which time was looked up: 30 seconds are worth 0.05 degrees.
constexpr char TimedGpx[] = R"(<gpx><trk><trkseg>
  <trkpt lat="48.0" lon="11.0"><time>2024-05-01T06:00:00Z</time></trkpt>
  <trkpt lat="48.1" lon="11.0"><time>2024-05-01T06:01:00Z</time></trkpt>
  <trkpt lat="48.2" lon="11.0"><time>2024-05-01T06:02:00Z</time></trkpt></trkseg></trk></gpx>)";

TEST(PhotoSources, PhotosWithoutPositionArePlacedOnTheSourcesTimedTrack)
{
    TTempDir dir;
    const TBytes noGps = TJpegBuilder().Exif(TTiffBuilder().Orientation(1).Build()).Scan(64).Build();
    WriteFileBytes(dir.File(u"camera.jpg"), noGps);
    WriteFileBytes(dir.File(u"no zone.jpg"), noGps);
    WriteFileBytes(dir.File(u"phone.jpg"), GpsJpeg(1, 2));
    WriteFileText(dir.File(u"walk.gpx"), TimedGpx);
    // Gives -1 for a photo that was not placed on a track and -2 for a name missing from the list.
    // Neither can be mistaken for a latitude of this track, which starts at 48.
    const auto latitudeOf = [](const TPinshotList& photos, std::u16string_view name) {
        for (int i = 0; i < photos.Count(); ++i)
            if (photos.GetPhoto(i).DisplayName == name)
                return photos.GetPhoto(i).MetadataSource == msTrack ? photos.GetPhoto(i).Latitude : -1.0;
        return -2.0;
    };

    TGeoOptions options;
    options.PhotoTimeZoneMinutes = 120;
    TPinshotList photos;
    ASSERT_TRUE(LoadPhotoSource(ReadPhotoSource(dir.Path()), photos, options, nullptr, TimedReader));
    // 06:00:30 UTC lies halfway between the first two points, which gives 48.05. The photo without
    // a zone is read as UTC+2, so 08:01:00 becomes 06:01:00 and falls on the second point, 48.1.
    EXPECT_NEAR(latitudeOf(photos, u"camera.jpg"), 48.05, 1e-9);
    EXPECT_NEAR(latitudeOf(photos, u"no zone.jpg"), 48.1, 1e-9);
    EXPECT_EQ(latitudeOf(photos, u"phone.jpg"), -1.0);  // its own position wins

    options.PhotoTimeZoneMinutes = 100;  // the zone-less photo 20 minutes later: past the end, within reach
    // The offset is added to the capture time. The camera photo moves from 06:00:30 to 06:01:00,
    // which is 48.1. The photo without a zone becomes 08:01:00 less 100 minutes plus 30 seconds,
    // or 06:21:30. That is 1170 seconds past the last point, so it takes that point's latitude,
    // 48.2.
    options.CameraClockOffsetS = 30;
    ASSERT_TRUE(LoadPhotoSource(ReadPhotoSource(dir.Path()), photos, options, nullptr, TimedReader));
    EXPECT_NEAR(latitudeOf(photos, u"camera.jpg"), 48.1, 1e-9);
    EXPECT_NEAR(latitudeOf(photos, u"no zone.jpg"), 48.2, 1e-9);
    // The gap of 1170 seconds is now more than the 60 allowed, so the photo is left without a
    // place instead of being put at the end of the track.
    options.TrackMatchMaxGapS = 60;
    ASSERT_TRUE(LoadPhotoSource(ReadPhotoSource(dir.Path()), photos, options, nullptr, TimedReader));
    EXPECT_EQ(latitudeOf(photos, u"no zone.jpg"), -1.0);

    // A manifest's own clock offset stands in for the setting.
    WriteManifest(dir.File(u"m.pinshotlist"),
                  {ManifestFileHeader, u"PINSHOTLIST/cameraclockoffsets=-30", dir.File(u"camera.jpg"), dir.File(u"walk.gpx")});
    // The options still say plus 30 seconds, but the manifest's -30 replaces that. 06:00:30
    // becomes 06:00:00 and gives 48.0, while adding the two offsets would cancel them and give
    // 48.05.
    ASSERT_TRUE(LoadPhotoSource(ReadPhotoSource(dir.File(u"m.pinshotlist")), photos, options, nullptr, TimedReader));
    EXPECT_NEAR(latitudeOf(photos, u"camera.jpg"), 48.0, 1e-9);
}

TEST(PhotoSources, ManifestClockOffsetLine)
{
    // Blanks around the line, any case in the key and a plus sign are accepted, but the prefix
    // must be in upper case. Fractions, an empty value and a number beyond the allowed range leave
    // the offset unset, which differs from an offset of zero because the setting then applies.
    const struct {
        const char16_t* Line;
        std::optional<std::int32_t> Offset;
    } cases[] = {
        {u"PINSHOTLIST/cameraClockOffsetS=-90", -90},
        {u"  PINSHOTLIST/CAMERACLOCKOFFSETS=+3600 ", 3600},
        {u"PINSHOTLIST/cameraClockOffsetS=1000000001", std::nullopt},
        {u"PINSHOTLIST/cameraClockOffsetS=1.5", std::nullopt},
        {u"PINSHOTLIST/cameraClockOffsetS=", std::nullopt},
        {u"pinshotlist/cameraClockOffsetS=5", std::nullopt},  // a path line
    };
    for (const auto& c : cases) {
        const TManifest m = ParseManifest({ManifestFileHeader, c.Line, u"a.jpg"});
        EXPECT_EQ(m.CameraClockOffsetS, c.Offset) << Show(c.Line);
    }
    // An unreadable offset line does not use up the chance: the next valid one still counts. This
    // differs from the origin line, where the first one decides even if it is invalid.
    EXPECT_EQ(ParseManifest({u"PINSHOTLIST/cameraClockOffsetS=x", u"PINSHOTLIST/cameraClockOffsetS=7"}).CameraClockOffsetS,
              7);
}

}  // namespace
