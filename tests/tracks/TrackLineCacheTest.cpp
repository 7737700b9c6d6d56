#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "TestSupport.h"
#include "TrackFixtures.h"
#include "tracks/uTrackLineCache.h"

namespace {

TTrackList ZigZagTracks(std::size_t points)
{
    TTrackList tracks(1);
    tracks[0].Lines = {ZigZagTrack(points, 16), ZigZagTrack(3, 16)};
    return tracks;
}

// Counts the worker's notices.
struct TNotices {
    std::shared_ptr<std::atomic<int>> Count = std::make_shared<std::atomic<int>>(0);
    TTrackLineCache::TNotify Notify() const
    {
        return [count = Count] { ++*count; };
    }
    bool WaitFor(int n) const
    {
        return WaitUntil([&] { return *Count >= n; });
    }
};

TEST(TrackLineCache, DrawsDecimatedLinesUntilTheWorkerHasThinnedThem)
{
    const TTrackList tracks = ZigZagTracks(100'000);
    TTrackLineCache cache;
    const TNotices notices;
    const auto& first = cache.Lines(tracks, 16, notices.Notify());
    ASSERT_EQ(first.size(), 2u);
    EXPECT_LE(first[0].size() + first[1].size(), DecimatedPoints + 2);
    EXPECT_EQ(first[1].size(), 2u);  // the short line keeps its ends

    ASSERT_TRUE(notices.WaitFor(1));
    cache.TakeResult();
    ASSERT_TRUE(cache.Thinned(16));
    const auto& thinned = cache.Lines(tracks, 16, notices.Notify());
    ASSERT_EQ(thinned.size(), 2u);
    EXPECT_EQ(thinned[0].size(), 100'000u);
    EXPECT_EQ(*notices.Count, 1);  // nothing more asked
}

// One worker at a time, for the zoom asked for last: the lines of a zoom or of
// tracks no longer shown are dropped.
TEST(TrackLineCache, DropsLinesOfZoomsAndTracksNoLongerShown)
{
    const TTrackList tracks = ZigZagTracks(200'000);
    TTrackLineCache cache;
    const TNotices notices;
    for (int zoom = 10; zoom <= 16; ++zoom) cache.Lines(tracks, zoom, notices.Notify());
    int expected = 1;
    while (!cache.Thinned(16)) {
        ASSERT_TRUE(notices.WaitFor(expected)) << "no worker ended";
        cache.TakeResult();
        cache.Lines(tracks, 16, notices.Notify());  // the paint after the notice
        ++expected;
    }
    EXPECT_LE(*notices.Count, 7);  // never one per zoom asked plus more
    for (int zoom = 10; zoom < 16; ++zoom) EXPECT_FALSE(cache.Thinned(zoom)) << zoom;

    const int before = *notices.Count;
    cache.Lines(tracks, 15, notices.Notify());
    cache.Reset();
    ASSERT_TRUE(notices.WaitFor(before + 1));
    cache.TakeResult();
    EXPECT_FALSE(cache.Thinned(15));
    EXPECT_FALSE(cache.Thinned(16));
}

}  // namespace
