// Loading in the background: the same list as the loading that blocks, the
// photos read so far handed over in list order while it runs, and a
// destruction that returns at once while files are read, drops the late list
// and never tells the owner.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/uSeams.h"
#include "PhotoFixtures.h"
#include "photos/uPhotoLoad.h"
#include "model/uThumbnailImage.h"
#include "photos/uPhotoSources.h"
#include "SeamsGuard.h"
#include "TestSupport.h"
#include "uReaderLimits.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

struct TSnapshot {
    std::u16string FileName;
    bool Selected;
    bool HasPosition;
    double Latitude, Longitude;
    bool operator==(const TSnapshot&) const = default;
};

std::vector<TSnapshot> Snapshot(const TPinshotList& photos)
{
    std::vector<TSnapshot> out;
    for (int i = 0; i < photos.Count(); ++i) {
        const TPinshot& p = photos.GetPhoto(i);
        out.push_back({p.FileName, p.Selected, p.HasPosition, p.Latitude, p.Longitude});
    }
    return out;
}

// Waits (bounded) until the load has told its owner and takes its list.
std::unique_ptr<TPinshotList> Finish(TPhotoLoad& load, const std::atomic<int>& notices)
{
    WaitUntil([&] { return notices > 0; }, 30000);
    return load.TakePhotos();
}

TEST(PhotoLoad, GivesTheListOfTheBlockingLoad)
{
    TTempDir dir;
    const std::u16string x = dir.File(u"X"), y = dir.File(u"Y");
    plat::CreateDirectoryPath(x);
    plat::CreateDirectoryPath(y);
    const std::u16string sep(1, plat::PathSeparator());
    WritePhotoFiles(x + sep, {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}, {u"none.jpg", 0, 0, false}});
    WritePhotoFiles(y + sep, {{u"c.jpg", -33.9, 151.2}});
    const std::u16string manifest = dir.File(u"m.pinshotlist");
    // X twice (listed once), a file of X selected after it, Y, a missing file.
    SaveTextLinesUTF8(manifest, {ManifestFileHeader, x, x + sep + u"b.jpg", x, y, dir.File(u"gone.jpg")});

    for (const std::u16string& path : {x, manifest, x + sep + u"a.jpg"}) {
        TGeoOptions options;
        options.Workers = 2;
        TPinshotList expected;
        ASSERT_TRUE(LoadPhotoSource(path, expected, options));
        std::atomic<int> notices{0};
        TPhotoLoad load(ReadPhotoSource(path), options, [&] { ++notices; });
        const auto photos = Finish(load, notices);
        ASSERT_TRUE(photos) << Show(path);
        EXPECT_EQ(Snapshot(*photos), Snapshot(expected)) << Show(path);
        EXPECT_EQ(notices.load(), 1);
        EXPECT_EQ(load.PhotosFound(), expected.Count());
        EXPECT_EQ(load.PhotosRead(), expected.Count());
    }
    TPinshotList fromManifest;
    LoadPhotoSource(manifest, fromManifest, TGeoOptions{});
    EXPECT_EQ(fromManifest.Count(), 4);
}

int gDriveQueries = 0;
bool CountingIsLocalDrive(const std::u16string&)
{
    ++gDriveQueries;
    return true;
}

// The host waits for the check before opening a source, so of a manifest of
// any size it reads the beginning and looks up no entry; the load's thread
// reads the whole file.
TEST(PhotoLoad, BigManifestIsReadOnTheLoadThreadNotByTheCheck)
{
    TTempDir dir;
    WritePhotoFiles(dir.Path(), {{u"last.jpg", 48.1, 11.5}});
    TLines lines{ManifestFileHeader};
    for (int i = 0; i < 40000; ++i) lines.push_back(dir.File(u"missing-" + U16(std::to_string(i)) + u".jpg"));
    lines.push_back(dir.File(u"last.jpg"));
    const std::u16string manifest = dir.File(u"big.pinshotlist");
    SaveTextLinesUTF8(manifest, lines);

    TSeamsGuard guard(Seams());
    Seams().IsLocalDrive = &CountingIsLocalDrive;
    gDriveQueries = 0;
    const std::uint64_t bytes = plat::BytesRead(), lookups = plat::PathLookups();
    TPhotoSource source = ReadPhotoSource(manifest);
    EXPECT_TRUE(PhotoSourceHasPhoto(source));
    EXPECT_FALSE(PhotoSourceIsFolder(source));
    EXPECT_LE(plat::BytesRead() - bytes, MaxManifestHeadBytes);
    EXPECT_EQ(plat::PathLookups() - lookups, 2u) << "is it a folder, and its head";
    EXPECT_EQ(gDriveQueries, 0);

    std::atomic<int> notices{0};
    TPhotoLoad load(std::move(source), TGeoOptions{}, [&] { ++notices; });
    const auto photos = Finish(load, notices);
    ASSERT_TRUE(photos);
    ASSERT_EQ(photos->Count(), 1);
    EXPECT_EQ(photos->GetPhoto(0).DisplayName, u"last.jpg");
    EXPECT_TRUE(photos->GetPhoto(0).Selected && photos->GetPhoto(0).HasPosition);
}

// A reader that blocks until the test opens the gate, counting its calls; it
// gives each photo it read a thumbnail, so the list's memory shows whether
// the list was freed.
std::mutex gGateMutex;
std::condition_variable gGateChanged;
bool gGateOpen = false;
std::atomic<int> gBlockedReads{0};
std::atomic<int> gFinishedReads{0};

void BlockingReader(TPinshot& photo, const TGeoOptions&)
{
    {
        // Counted under the lock, so the test's wait cannot miss the wake-up.
        std::unique_lock lock(gGateMutex);
        ++gBlockedReads;
        gGateChanged.notify_all();
        gGateChanged.wait(lock, [] { return gGateOpen; });
    }
    photo.SetThumbnail(TThumbnailImage::Create(TDecodedImage{1, 1, {0}}));
    ++gFinishedReads;
}

void OpenGate()
{
    {
        std::lock_guard lock(gGateMutex);
        gGateOpen = true;
    }
    gGateChanged.notify_all();
}

TEST(PhotoLoad, DestroyingReturnsWhileFilesAreReadAndDropsTheLateList)
{
    TTempDir dir;
    std::vector<TPhotoEntry> entries;
    std::vector<std::u16string> names;
    for (int i = 0; i < 60; ++i) {
        const std::string number = std::to_string(i);
        names.push_back(u"p" + std::u16string(number.begin(), number.end()) + u".jpg");
    }
    for (const auto& name : names) entries.push_back({name.c_str(), 1, 2});
    WritePhotoFiles(dir.Path(), entries);

    TGeoOptions options;
    options.Workers = 3;
    gBlockedReads = 0;
    gFinishedReads = 0;
    gGateOpen = false;
    const std::size_t memoryBefore = ThumbnailMemoryInUse();
    auto notices = std::make_shared<std::atomic<int>>(0);
    bool destroyedWhileBlocked = false;
    {
        // Opens the gate should destroying the load wait for the readers.
        std::thread watchdog([] {
            std::unique_lock lock(gGateMutex);
            if (!gGateChanged.wait_for(lock, std::chrono::seconds(20), [] { return gGateOpen; })) gGateOpen = true;
            gGateChanged.notify_all();
        });
        {
            TPhotoLoad load(ReadPhotoSource(dir.Path()), options, [notices] { ++*notices; }, BlockingReader);
            std::unique_lock lock(gGateMutex);
            EXPECT_TRUE(gGateChanged.wait_for(lock, std::chrono::seconds(30), [] { return gBlockedReads >= 3; }));
        }
        {
            std::lock_guard lock(gGateMutex);
            destroyedWhileBlocked = !gGateOpen;
        }
        OpenGate();
        watchdog.join();
    }
    EXPECT_TRUE(destroyedWhileBlocked);

    // Each reader ends after its file and claims no other; the list they
    // filled is freed by the load's thread, and the owner is never told.
    EXPECT_TRUE(WaitUntil([&] { return gFinishedReads == 3; }, 30000));
    EXPECT_TRUE(WaitUntil([&] { return ThumbnailMemoryInUse() == memoryBefore; }, 30000));
    EXPECT_EQ(gBlockedReads.load(), 3);
    EXPECT_EQ(notices->load(), 0);
}

// A reader that holds "slow.jpg" until the gate opens and reads the others.
std::atomic<bool> gSlowGate{false};

void SlowPhotoReader(TPinshot& photo, const TGeoOptions& options)
{
    if (photo.DisplayName == u"slow.jpg") WaitUntil([] { return gSlowGate.load(); }, 30000);
    ReadPhotoMetadata(photo, options);
}

// Photos past one still being read wait for it, so that the viewer may take
// the ready ones while the workers still write the others.
TEST(PhotoLoad, HandsOverThePhotosReadSoFarInListOrder)
{
    TTempDir dir;
    std::vector<TPhotoEntry> entries{{u"slow.jpg", 10, 20}};
    std::vector<std::u16string> names;
    for (int i = 0; i < 30; ++i) names.push_back(u"p" + U16(std::to_string(i)) + u".jpg");
    for (int i = 0; i < 30; ++i) entries.push_back({names[static_cast<std::size_t>(i)].c_str(), 40.0 + i, 5});
    WritePhotoFiles(dir.Path(), entries);
    TGeoOptions options;
    options.Workers = 2;
    gSlowGate = false;
    std::atomic<int> notices{0};
    TPhotoLoad load(ReadPhotoSource(dir.Path()), options, [&] { ++notices; }, SlowPhotoReader);
    ASSERT_TRUE(WaitUntil([&] { return load.PhotosRead() == 30; }, 30000));

    TPinshotList taken;
    const int ready = load.TakeReadyPhotos(taken);
    EXPECT_EQ(ready, load.PhotosReady());
    EXPECT_EQ(load.TakeReadyPhotos(taken), 0) << "each photo is handed over once";
    for (int i = 0; i < taken.Count(); ++i) {
        EXPECT_NE(taken.GetPhoto(i).DisplayName, u"slow.jpg");
        EXPECT_TRUE(taken.GetPhoto(i).HasPosition);
    }
    EXPECT_FALSE(load.Done());

    gSlowGate = true;
    ASSERT_TRUE(WaitUntil([&] { return notices > 0; }, 30000));
    EXPECT_EQ(load.TakeReadyPhotos(taken), 31 - ready);
    ASSERT_EQ(taken.Count(), 31);
    EXPECT_EQ(taken.GetPhoto(ready).DisplayName, u"slow.jpg");
    EXPECT_EQ(taken.GetPhoto(ready).Latitude, 10);

    TPinshotList blocking;
    LoadPhotoSource(dir.Path(), blocking, options);
    EXPECT_EQ(Snapshot(taken), Snapshot(blocking));
}

// Reads every photo as taken at 2024-05-01 06:00:30 UTC and holds the last
// reading begun until the gate opens.
std::atomic<int> gTimedReads{0};

void TimedSlowReader(TPinshot& photo, const TGeoOptions& options)
{
    if (++gTimedReads == 11) WaitUntil([] { return gSlowGate.load(); }, 30000);
    ReadPhotoMetadata(photo, options);
    photo.CaptureTime = {1714543200000 + 30'000, 0, true, true};
}

// The tracks are read before the photos, so that each photo is placed on them
// as it is read and handed over while others are still being read.
TEST(PhotoLoad, SourceWithTrackFilesHandsOverPhotosPlacedOnItsTrack)
{
    TTempDir dir;
    std::vector<TPhotoEntry> entries;
    std::vector<std::u16string> names;
    for (int i = 0; i < 11; ++i) names.push_back(u"p" + U16(std::to_string(i)) + u".jpg");
    for (const auto& name : names) entries.push_back({name.c_str(), 0, 0, false});
    WritePhotoFiles(dir.Path(), entries);
    SaveTextLinesUTF8(dir.File(u"walk.gpx"), {u"<gpx><trk><trkseg>",
                                               u"<trkpt lat=\"48.0\" lon=\"11.0\"><time>2024-05-01T06:00:00Z</time></trkpt>",
                                               u"<trkpt lat=\"48.1\" lon=\"11.0\"><time>2024-05-01T06:01:00Z</time></trkpt>",
                                               u"</trkseg></trk></gpx>"});
    TGeoOptions options;
    options.Workers = 2;
    options.PhotoTimeZoneMinutes = 0;
    gSlowGate = false;
    gTimedReads = 0;
    std::atomic<int> notices{0};
    TPhotoLoad load(ReadPhotoSource(dir.Path()), options, [&] { ++notices; }, TimedSlowReader);
    // The photo held is one of the last two claimed.
    ASSERT_TRUE(WaitUntil([&] { return load.PhotosReady() >= 9; }, 30000));
    TPinshotList taken;
    EXPECT_GE(load.TakeReadyPhotos(taken), 9);
    EXPECT_FALSE(load.Done());
    for (int i = 0; i < taken.Count(); ++i) {
        EXPECT_EQ(taken.GetPhoto(i).MetadataSource, msTrack);
        EXPECT_NEAR(taken.GetPhoto(i).Latitude, 48.05, 1e-9);
    }

    gSlowGate = true;
    ASSERT_TRUE(WaitUntil([&] { return notices > 0; }, 30000));
    load.TakeReadyPhotos(taken);
    EXPECT_EQ(taken.Tracks.size(), 1u);
    gTimedReads = 0;  // nothing held from here on
    TPinshotList blocking;
    LoadPhotoSource(ReadPhotoSource(dir.Path()), blocking, options, nullptr, TimedSlowReader);
    EXPECT_EQ(Snapshot(taken), Snapshot(blocking)) << "the same photos, places and order";
}

}  // namespace
