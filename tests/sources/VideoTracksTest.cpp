/*
 * Builds small videos in a temporary folder, loads the folder through LoadPhotoSource and checks
 * which position source each video reports and which paths land in the list's Tracks. Positions
 * can come from GoPro telemetry inside the MP4, from a location item in its container, or from a
 * flight log lying beside it. Turning VideoTracks off must remove the paths but leave the
 * positions. The last test skips files and feeds fixes straight to SetTelemetryLine to check the
 * time arithmetic.
 */
#include <gtest/gtest.h>

#include <string>

#include "BoxFixtures.h"
#include "photos/uVideoTracks.h"
#include "photos/uPhotoSources.h"
#include "PhotoFixtures.h"
#include "TestSupport.h"
#include "uTextFiles.h"

namespace {

// One DJI flight log frame: 2023-05-01 14:03:07.123 local time.
constexpr const char* DroneLog =
    "1\r\n00:00:00,000 --> 00:00:00,033\r\n<font size=\"28\">FrameCnt: 1, DiffTime: 33ms\r\n"
    "2023-05-01 14:03:07.123\r\n[iso: 100] [shutter: 1/500.0] [fnum: 2.8] [ev: 0] [latitude: 47.123456] "
    "[longitude: 8.654321] [rel_alt: 1.200 abs_alt: 450.100] </font>\r\n\r\n"
    "2\r\n00:00:00,033 --> 00:00:00,066\r\n<font size=\"28\">FrameCnt: 2, DiffTime: 33ms\r\n"
    "2023-05-01 14:03:07.156\r\n[iso: 100] [latitude: 47.123500] [longitude: 8.654400] [rel_alt: 1.300 abs_alt: "
    "450.200] </font>\r\n";
constexpr std::int64_t DroneLogStartUtcMs = 1682942587123;  // 12:03:07.123 UTC, the log taken at UTC+2

// The name must match exactly, including case. The result points into the list, so it must not be
// used after the list is loaded again; a missing name gives null.
const TPinshot* Find(const TPinshotList& photos, std::u16string_view name)
{
    for (int i = 0; i < photos.Count(); ++i)
        if (photos.GetPhoto(i).DisplayName == name) return &photos.GetPhoto(i);
    return nullptr;
}

// Puts each GPMF sample into a chunk of its own. Empty bytes mean the sample folder is absent,
// which the caller turns into a skipped test.
TBytes GoProVideo(const std::vector<TBytes>& moovChildren = {})
{
    const std::u16string folder = GoProSamplesFolder();
    if (folder.empty()) return {};
    std::vector<std::vector<TBytes>> chunks;
    for (TBytes& sample : GpmfSamples(ReadFileBytesW(folder + u"goprotelemetry__hero7.gpmf")))
        chunks.push_back({std::move(sample)});
    return TelemetryMp4({.Chunks = chunks, .MoovChildren = moovChildren});
}

// The "moov" box has no tracks, so a position can come only from moovChildren or from a log beside
// the file.
TBytes PlainVideo(const std::vector<TBytes>& moovChildren = {})
{
    TBytes moov;
    for (const TBytes& child : moovChildren) moov.insert(moov.end(), child.begin(), child.end());
    return Cat({Ftyp("isom"), Box("mdat", Str("frames")), Box("moov", moov)});
}

}  // namespace

TEST(VideoTracks, AGoProVideoGivesItsPositionAndItsPathWithTimes)
{
    const TBytes gopro = GoProVideo();
    if (gopro.empty()) GTEST_SKIP() << "GoPro samples are absent";
    TTempDir dir;
    WriteFileBytes(dir.File(u"GH010001.MP4"), gopro);
    // Carries both a container location and the GoPro telemetry: the container must win as the
    // position source, yet the telemetry must still supply the path.
    WriteFileBytes(dir.File(u"max.mp4"), GoProVideo({Box("udta", Xyz("+48.1372+011.5756/"))}));
    // A photo among the videos adds no path, so the track count below stays at two.
    WritePhotoFiles(dir.Path() + plat::PathSeparator(), {{u"a.jpg", 48.1, 11.5}});
    TGeoOptions options;
    options.MetadataIndexFile = dir.File(u"index.sqlite");

    // The second load finds both videos in the index and reads their paths again.
    for (const char* pass : {"read", "index hit"}) {
        // A fresh list for each pass, so only the index file carries anything over from the first.
        TPinshotList photos;
        ASSERT_TRUE(LoadPhotoSource(dir.Path(), photos, options)) << pass;
        const TPinshot* video = Find(photos, u"GH010001.MP4");
        ASSERT_TRUE(video) << pass;
        EXPECT_TRUE(video->HasPosition) << pass;
        EXPECT_EQ(video->MetadataSource, msTelemetry) << pass;
        EXPECT_EQ(Find(photos, u"max.mp4")->MetadataSource, msContainer) << pass;
        // An ASSERT, because the checks after the loop index both tracks.
        ASSERT_EQ(photos.Tracks.size(), 2u) << pass;
        for (const TTrack& track : photos.Tracks) {
            EXPECT_TRUE(track.DisplayName == u"GH010001.MP4" || track.DisplayName == u"max.mp4") << pass;
            EXPECT_EQ(track.FileName, dir.File(track.DisplayName)) << pass;
            ASSERT_EQ(track.Lines.size(), 1u) << pass;
            ASSERT_EQ(track.LineTimes.size(), 1u) << pass;
            EXPECT_EQ(track.LineTimes[0].size(), track.Lines[0].size()) << pass;
            // The bound is in milliseconds and falls in May 2014, so a zero or a small relative
            // time fails.
            EXPECT_GT(track.LineTimes[0].front(), 1'400'000'000'000) << pass;  // GPS UTC, not a default
        }
        // Both videos hold the same telemetry, so their paths must have equally many points.
        EXPECT_EQ(photos.Tracks[0].Lines[0].size(), photos.Tracks[1].Lines[0].size()) << pass;
    }

    options.VideoTracks = false;
    TPinshotList photos;
    ASSERT_TRUE(LoadPhotoSource(dir.Path(), photos, options));
    EXPECT_TRUE(photos.Tracks.empty());
    EXPECT_EQ(Find(photos, u"GH010001.MP4")->MetadataSource, msTelemetry);
}

// A flight log gives a video its position and path only when it has none of
// its own and the stems match.
TEST(VideoTracks, DroneLogsBesideTheirVideos)
{
    TTempDir dir;
    WriteFileBytes(dir.File(u"DJI_0001.mp4"), PlainVideo());
    // The stem differs from the video's only in case and must still match.
    WriteFileText(dir.File(u"dji_0001.SRT"), DroneLog);
    WriteFileBytes(dir.File(u"DJI_0002.MP4"), PlainVideo({Box("udta", Xyz("+48.1372+011.5756/"))}));
    // This video has its own location, so the log must add neither a position nor a path.
    WriteFileText(dir.File(u"DJI_0002.SRT"), DroneLog);
    WriteFileBytes(dir.File(u"DJI_0003.MP4"), PlainVideo());
    // A stem that merely begins with the video's name is no match.
    WriteFileText(dir.File(u"DJI_0003_extra.SRT"), DroneLog);
    WriteFileBytes(dir.File(u"DJI_0004.MP4"), PlainVideo());
    // An ordinary subtitle with a matching stem, but without coordinates, must give nothing.
    WriteFileText(dir.File(u"DJI_0004.SRT"), "1\r\n00:00:00,000 --> 00:00:01,000\r\nHello\r\n");
    TGeoOptions options;
    // The log has local times without an offset; 120 minutes turn its 14:03:07.123 into
    // 12:03:07.123 UTC.
    options.PhotoTimeZoneMinutes = 120;

    TPinshotList photos;
    ASSERT_TRUE(LoadPhotoSource(dir.Path(), photos, options));
    const TPinshot* logged = Find(photos, u"DJI_0001.mp4");
    ASSERT_TRUE(logged);
    EXPECT_TRUE(logged->HasPosition);
    EXPECT_EQ(logged->MetadataSource, msTelemetry);
    // The position is that of the first frame, not the second frame's 47.1235.
    EXPECT_NEAR(logged->Latitude, 47.123456, 1e-9);
    EXPECT_NEAR(logged->Longitude, 8.654321, 1e-9);
    EXPECT_EQ(Find(photos, u"DJI_0002.MP4")->MetadataSource, msContainer);
    EXPECT_FALSE(Find(photos, u"DJI_0003.MP4")->HasPosition);
    EXPECT_FALSE(Find(photos, u"DJI_0004.MP4")->HasPosition);

    ASSERT_EQ(photos.Tracks.size(), 1u);
    const TTrack& path = photos.Tracks[0];
    EXPECT_EQ(path.DisplayName, u"DJI_0001.mp4");
    ASSERT_EQ(path.Lines.size(), 1u);
    EXPECT_EQ(path.Lines[0].size(), 2u);
    ASSERT_EQ(path.LineTimes.size(), 1u);
    // The frames are stamped .123 and .156, hence the step of 33 ms.
    EXPECT_EQ(path.LineTimes[0], (std::vector<std::int64_t>{DroneLogStartUtcMs, DroneLogStartUtcMs + 33}));

    options.VideoTracks = false;
    // Reloads the same list, so logged and path from the first load are not used from here on.
    ASSERT_TRUE(LoadPhotoSource(dir.Path(), photos, options));
    EXPECT_TRUE(photos.Tracks.empty());
    EXPECT_EQ(Find(photos, u"DJI_0001.mp4")->MetadataSource, msTelemetry);
}

// The first fix keeps its default time and must become NoTrackTime. The second has no offset of
// its own, so the -30 minutes passed in apply: 1000 + 1800000 = 1801000. The third brings its own
// 60 minutes, which take precedence: 5000 - 3600000 = -3595000, and a negative result is kept.
TEST(VideoTracks, FixTimesBecomeUtc)
{
    std::vector<TTelemetryFix> fixes(3);
    fixes[1].Time = {1000, 0, false, true};
    fixes[2].Time = {5000, 60, true, true};
    TTrack track;
    SetTelemetryLine(track, fixes, -30);
    EXPECT_EQ(track.Lines.size(), 1u);
    EXPECT_EQ(track.LineTimes, (std::vector<std::vector<std::int64_t>>{{NoTrackTime, 1000 + 30 * 60000, 5000 - 60 * 60000}}));
    // When no fix has a time, LineTimes must end up empty instead of holding NoTrackTime entries,
    // and the times from the call above must be gone.
    SetTelemetryLine(track, std::vector<TTelemetryFix>(2), 0);
    EXPECT_TRUE(track.LineTimes.empty());
}
