// Declining a single file without a position: which kinds, the setting that
// keeps them, the sources never declined, and a bounded wait for a slow file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "BoxFixtures.h"
#include "Fixtures.h"
#include "PhotoFixtures.h"
#include "photos/uUnpositionedFile.h"
#include "TestSupport.h"
#include "uTextFiles.h"

namespace {

// Wrapped in a PNG "eXIf" chunk, in a WebP "EXIF" chunk, or written alone, so the three positioned
// kinds carry the same TIFF bytes.
TBytes GpsTiff() { return TTiffBuilder().Gps(48.1, 11.5).Build(); }

// A failed ASSERT returns from this helper only, so the calling test goes on with the remaining
// files unwritten.
void WriteKinds(const TTempDir& dir)
{
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.png"), PngFile({})));
    ASSERT_TRUE(WriteFileBytes(dir.File(u"gps.png"), PngFile({PngChunk("eXIf", GpsTiff())})));
    // An orientation tag makes this a TIFF with metadata but no GPS data.
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.tif"), TTiffBuilder().Orientation(1).Build()));
    ASSERT_TRUE(WriteFileBytes(dir.File(u"gps.TIFF"), GpsTiff()));
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.webp"), WebpFile({})));
    ASSERT_TRUE(WriteFileBytes(dir.File(u"gps.webp"), WebpFile({RiffChunk("EXIF", GpsTiff())})));
    // Text that is no movie still counts as a file without a position: none.mov is expected to be
    // declined, while none.mp4 with the same bytes is not, so the kind decides.
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.mov"), Str("not a movie")));
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.avif"), Str("not an image")));
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.mp4"), Str("not a movie")));
    WritePhotoFiles(dir.Path(), {{u"none.jpg", 0, 0, false}, {u"none.JPEG", 0, 0, false}});
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.heic"), Str("not an image")));
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.jxl"), Str("not an image")));
}

// Atomic because the reader can still be looping on another thread while the test changes the
// flag.
std::atomic<bool> slowReaderReleased{false};

void SlowReader(TPinshot& photo, const TGeoOptions& options)
{
    while (!slowReaderReleased) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ReadPhotoMetadata(photo, options);
}

}  // namespace

TEST(UnpositionedFile, KindsBeyondTheFirstAreDeclinedOnlyWithoutPosition)
{
    TTempDir dir;
    WriteKinds(dir);
    const struct {
        const char16_t* name;
        bool declined;
    } cases[] = {
        {u"none.png", true},   {u"gps.png", false},  {u"none.tif", true},    {u"gps.TIFF", false},
        {u"none.webp", true},  {u"gps.webp", false}, {u"none.mov", true},    {u"none.avif", true},
        {u"none.jpg", false},  {u"none.JPEG", false}, {u"none.heic", false}, {u"none.jxl", false},
        {u"none.mp4", false},
    };
    TGeoOptions options;
    TGeoOptions keep;
    // With this set, the loop expects false even for the names that the default options decline.
    keep.OpenFilesWithoutPosition = true;
    for (const auto& c : cases) {
        const TPhotoSource source = ReadPhotoSource(dir.File(c.name));
        EXPECT_EQ(DeclineWithoutPosition(source, options, 10000), c.declined) << Show(c.name);
        EXPECT_FALSE(DeclineWithoutPosition(source, keep, 10000)) << Show(c.name);
    }
}

TEST(UnpositionedFile, FoldersAndManifestsAreNeverDeclined)
{
    TTempDir dir;
    // Opened by itself this file would be declined, so the results below come from the kind of
    // source.
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.png"), PngFile({})));
    const std::u16string manifest = dir.File(u"list.pinshotlist");
    SaveTextLinesUTF8(manifest, {std::u16string(ManifestFileHeader), dir.File(u"none.png")});
    EXPECT_FALSE(DeclineWithoutPosition(ReadPhotoSource(dir.Path()), TGeoOptions{}, 10000));
    EXPECT_FALSE(DeclineWithoutPosition(ReadPhotoSource(manifest), TGeoOptions{}, 10000));
}

// A file that takes long to read (a slow share) is not waited for: it opens
// the map, whose own load reads it. (A wait without bound hangs here.)
TEST(UnpositionedFile, AFileNotReadInTimeIsShown)
{
    TTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.png"), PngFile({})));
    const TPhotoSource source = ReadPhotoSource(dir.File(u"none.png"));
    // Reset here because a repeated run in the same process would start with the flag left true.
    slowReaderReleased = false;
    EXPECT_EQ(ProbeFilePosition(source, TGeoOptions{}, 50, SlowReader), TFilePosition::Unknown);
    // An Unknown result must not decline the file.
    EXPECT_FALSE(DeclineWithoutPosition(source, TGeoOptions{}, 50, SlowReader));
    // Lets readers left over from the two short waits finish, and lets the next probe reach
    // ReadPhotoMetadata. The same file then gives Unpositioned, which shows that only the time
    // limit caused Unknown.
    slowReaderReleased = true;
    EXPECT_EQ(ProbeFilePosition(source, TGeoOptions{}, 10000, SlowReader), TFilePosition::Unpositioned);
}
