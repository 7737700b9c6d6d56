/*
 * Checks the way from an MP4's telemetry track to GPS fixes: the sample tables give offsets and
 * sizes, the payloads at those places are parsed, and the first good fix may become the video's
 * position. Most inputs are real GoPro streams wrapped into a generated MP4, and tests that need
 * them are skipped when the samples folder is absent. Expected fixes come from parsing the same
 * payloads directly, so these tests compare the container path with the plain parser. Only the
 * GoPro MAX test uses reference values from elsewhere.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "BoxFixtures.h"
#include "metadata/uVideoPosition.h"
#include "metadata/uVideoTelemetry.h"
#include "TestSupport.h"
#include "uCancel.h"
#include "uTextFiles.h"

using namespace std::literals;

namespace {

// The payloads share one result vector, so the fixes stand in sample order, the same order that
// the track reader has to deliver.
std::vector<TTelemetryFix> ParseEach(const std::vector<TBytes>& samples)
{
    std::vector<TTelemetryFix> fixes;
    for (const TBytes& sample : samples) ParseGpmfPayload(sample, fixes, MaxTelemetryFixes);
    return fixes;
}

// The samples of a real stream, two to a chunk.
std::vector<std::vector<TBytes>> Pairs(const std::vector<TBytes>& samples)
{
    std::vector<std::vector<TBytes>> chunks;
    // Five samples give chunks of 2, 2 and 1: in the last round i is 4, and std::min holds the end
    // at 5 instead of 6.
    for (std::size_t i = 0; i < samples.size(); i += 2)
        chunks.push_back({samples.begin() + static_cast<std::ptrdiff_t>(i),
                          samples.begin() + static_cast<std::ptrdiff_t>(std::min(i + 2, samples.size()))});
    return chunks;
}

// An empty result means that the samples folder is absent; callers test for that and skip.
std::vector<TBytes> Hero7Samples()
{
    const std::u16string folder = GoProSamplesFolder();
    return folder.empty() ? std::vector<TBytes>{} : GpmfSamples(ReadFileBytesW(folder + u"goprotelemetry__hero7.gpmf"));
}

}  // namespace

TEST(VideoTelemetry, SampleTablesGiveEachSampleItsBytes)
{
    // The lengths 5, 13, 1, 8, 2 and 14 all differ, so a size taken from the wrong sample shows up
    // in the comparison.
    const TBytes a = Str("first"), b = Str("second sample"), c = Str("c"), d = Str("fourth!!"), e = Str("e5"),
                 f = Str("sixth and last");
    struct Case {
        const char* name;
        TTelemetryMp4 layout;
        std::vector<TBytes> expected;  // empty: no telemetry track
    };
    // A sample's offset is its chunk's offset plus the sizes of the samples before it in that
    // chunk. In the second case b starts the second chunk and c lies 13 bytes after it, while d
    // starts the third chunk, whose offset comes from the chunk table.
    const Case cases[] = {
        {"one chunk", {.Chunks = {{a, b, c}}}, {a, b, c}},
        {"runs of 1, 2 and 1 samples per chunk", {.Chunks = {{a}, {b, c}, {d, e}, {f}}}, {a, b, c, d, e, f}},
        {"64-bit chunk offsets", {.Chunks = {{a, b}, {c}, {d}}, .Co64 = true}, {a, b, c, d}},
        {"a timecode track is no telemetry", {.Chunks = {{a}}, .SampleEntry = "tmcd"}, {}},
    };
    for (const Case& t : cases) {
        const TBytes file = TelemetryMp4(t.layout);
        TMemoryByteSource source(file);
        const auto samples = FindTelemetrySamples(source);
        // Without a telemetry track the finder returns no value at all, rather than an empty list.
        ASSERT_EQ(samples.has_value(), !t.expected.empty()) << t.name;
        if (!samples) continue;
        ASSERT_EQ(samples->size(), t.expected.size()) << t.name;
        for (std::size_t i = 0; i < samples->size(); ++i) {
            const TTelemetrySample& s = (*samples)[i];
            // Must be an ASSERT: the iterators below would otherwise run past the end of the
            // file's bytes.
            ASSERT_LE(s.Offset + s.Size, file.size()) << t.name;
            EXPECT_EQ(TBytes(file.begin() + static_cast<std::ptrdiff_t>(s.Offset),
                             file.begin() + static_cast<std::ptrdiff_t>(s.Offset + s.Size)),
                      t.expected[i])
                << t.name << " sample " << i;
        }
    }
    TBytes plain = Cat({Ftyp("isom"), Box("moov", Box("udta", Xyz("+48.1372+011.5756/")))});
    TMemoryByteSource source(plain);
    EXPECT_FALSE(FindTelemetrySamples(source));
}

TEST(VideoTelemetry, PayloadsTooLargeOrOutsideTheFileAreSkipped)
{
    const std::vector<TBytes> hero7 = Hero7Samples();
    if (hero7.size() < 3) GTEST_SKIP() << "GoPro samples are absent";
    // Begins with a real payload and is then padded to 4 bytes over the limit, so it is dropped
    // for its size. The payloads around it must still be read.
    TBytes large = hero7[1];
    large.resize(MaxTelemetryPayloadBytes + 4, 0);
    const TBytes file = TelemetryMp4({.Chunks = {{hero7[0], large}, {hero7[2]}}});
    TMemoryByteSource source(file);
    auto samples = FindTelemetrySamples(source);
    ASSERT_TRUE(samples);
    // Starts 4 bytes before the end and claims 100, so it would reach 96 bytes past the file.
    samples->push_back({file.size() - 4, 100});
    const std::vector<TTelemetryFix> fixes = ReadTelemetryFixes(source, *samples);
    EXPECT_EQ(fixes, ParseEach({hero7[0], hero7[2]}));
    // Without this, two empty lists would also pass the comparison above.
    EXPECT_FALSE(fixes.empty());

    // The flag is declared before the scope and so outlives it. The scope lasts to the end of the
    // test, which is why the cancelled read has to come last.
    const std::atomic<bool> cancelled{true};
    const TCancelScope scope(cancelled);
    EXPECT_TRUE(ReadTelemetryFixes(source, *samples).empty());
}

// Each raw stream of the third set wrapped in a telemetry track gives the
// fixes of its payloads, in order.
TEST(VideoTelemetry, RealStreamsReadThroughTheTrack)
{
    const std::u16string folder = GoProSamplesFolder();
    if (folder.empty()) GTEST_SKIP() << "GoPro samples are absent";
    bool co64 = false;
    for (const char16_t* name : {u"hero5", u"hero6", u"hero7", u"hero11", u"Fusion", u"consecutive1", u"consecutive2"}) {
        const std::vector<TBytes> samples =
            GpmfSamples(ReadFileBytesW(folder + u"goprotelemetry__" + name + u".gpmf"));
        // Flips before use, so hero5 gets 64-bit chunk offsets, hero6 32-bit ones, and so on in
        // turn.
        co64 = !co64;
        const TBytes file = TelemetryMp4({.Chunks = Pairs(samples), .Co64 = co64});
        TTempDir dir;
        ASSERT_TRUE(WriteFileBytes(dir.File(u"v.mp4"), file));
        const std::vector<TTelemetryFix> fixes = ReadVideoTelemetry(dir.File(u"v.mp4"));
        EXPECT_EQ(fixes, ParseEach(samples)) << Show(name);
        EXPECT_FALSE(fixes.empty()) << Show(name);
    }
}

// Reads three files: telemetry alone, telemetry with a ©xyz text, and the text alone. The text
// wins when both are there, but HasTelemetryPath still reports the track, whichever source gave
// the position.
TEST(VideoTelemetry, FirstGoodFixRanksAfterTheContainerPositions)
{
    const std::vector<TBytes> hero7 = Hero7Samples();
    if (hero7.empty()) GTEST_SKIP() << "GoPro samples are absent";
    const std::vector<TTelemetryFix> fixes = ParseEach(hero7);
    // An index into fixes, not a fix; it is empty when no fix is good enough.
    const auto first = FirstGoodFix(fixes);
    ASSERT_TRUE(first);

    const TBytes gopro = TelemetryMp4({.Chunks = Pairs(hero7)});
    TMemoryByteSource goproSource(gopro);
    const TMetadataBlocks fromTelemetry = ReadVideoBlocks(goproSource);
    ASSERT_TRUE(fromTelemetry.Position);
    EXPECT_EQ(fromTelemetry.Position->Source, msTelemetry);
    // Exact equality is right here, since both sides come from the same parser and the same bytes.
    EXPECT_EQ(fromTelemetry.Position->Latitude, fixes[*first].Latitude);
    EXPECT_EQ(fromTelemetry.Position->Longitude, fixes[*first].Longitude);
    EXPECT_TRUE(fromTelemetry.HasTelemetryPath);

    const TBytes withXyz = TelemetryMp4({.Chunks = Pairs(hero7), .MoovChildren = {Box("udta", Xyz("+48.1372+011.5756/"))}});
    TMemoryByteSource xyzSource(withXyz);
    const TMetadataBlocks fromXyz = ReadVideoBlocks(xyzSource);
    ASSERT_TRUE(fromXyz.Position);
    EXPECT_EQ(fromXyz.Position->Source, msContainer);
    EXPECT_NEAR(fromXyz.Position->Latitude, 48.1372, 1e-9);
    EXPECT_TRUE(fromXyz.HasTelemetryPath);

    const TBytes plain = Cat({Ftyp("isom"), Box("moov", Box("udta", Xyz("+48.1372+011.5756/")))});
    TMemoryByteSource plainSource(plain);
    EXPECT_FALSE(ReadVideoBlocks(plainSource).HasTelemetryPath);
}

// The GoPro MAX video: its ©xyz position wins; its telemetry's first fix is
// the independent reader's (exiftool -ee, 1e-6°).
TEST(VideoTelemetry, GoProMaxVideo)
{
    const std::u16string folder = GoProSamplesFolder();
    if (folder.empty()) GTEST_SKIP() << "GoPro samples are absent";
    const std::u16string file = folder + u"gpmfparser__max-heromode.mp4";
    const TMetadataBlocks blocks = ReadVideoBlocks(file, TBlockRequest{});
    ASSERT_TRUE(blocks.Position);
    EXPECT_EQ(blocks.Position->Source, msContainer);
    // The container position is 33.1268 and the first fix 33.12677. They differ by 0.00003, more
    // than the tolerance of 0.000001, so the checks can tell the two sources apart.
    EXPECT_NEAR(blocks.Position->Latitude, 33.1268, 1e-6);
    EXPECT_NEAR(blocks.Position->Longitude, -117.3273, 1e-6);
    EXPECT_TRUE(blocks.HasTelemetryPath);

    const std::vector<TTelemetryFix> fixes = ReadVideoTelemetry(file);
    const auto first = FirstGoodFix(fixes);
    ASSERT_TRUE(first);
    EXPECT_NEAR(fixes[*first].Latitude, 33.12677, 1e-6);
    EXPECT_NEAR(fixes[*first].Longitude, -117.3273436, 1e-6);
}
