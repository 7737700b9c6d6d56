#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "map/uProjection.h"
#include "tracks/uTrackSimplify.h"

namespace {

// A wiggly walk of n points around Munich: small zig-zags on a slow curve.
std::vector<TGeoPoint> WigglyTrack(int n)
{
    std::vector<TGeoPoint> line;
    for (int i = 0; i < n; ++i) {
        const double t = i / static_cast<double>(n);
        line.push_back({48.1 + 0.05 * std::sin(6 * t) + 0.00002 * (i % 7), 11.5 + 0.1 * t + 0.00003 * (i % 5)});
    }
    return line;
}

double SegmentDistance(const TPixelPoint& p, const TPixelPoint& a, const TPixelPoint& b)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y, length2 = dx * dx + dy * dy;
    const double t = length2 == 0 ? 0 : std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / length2, 0.0, 1.0);
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

// The largest distance of a full-track point from the thinned line.
double LargestDeviation(const std::vector<TGeoPoint>& line, const TPixelLine& thinned, int zoom)
{
    double largest = 0;
    for (const TGeoPoint& g : line) {
        const TPixelPoint p{LonToX(g.Longitude, zoom), LatToY(g.Latitude, zoom)};
        double nearest = 1e300;
        for (std::size_t i = 1; i < thinned.size(); ++i)
            nearest = std::min(nearest, SegmentDistance(p, thinned[i - 1], thinned[i]));
        largest = std::max(largest, nearest);
    }
    return largest;
}

TEST(TrackSimplify, StaysWithinOnePixelOfTheFullTrackAtEveryZoom)
{
    const std::vector<TGeoPoint> line = WigglyTrack(3000);
    for (const int zoom : {3, 10, 14, 18}) {
        SCOPED_TRACE(zoom);
        const TPixelLine thinned = SimplifyLine(line, zoom);
        EXPECT_LE(LargestDeviation(line, thinned, zoom), 1.0);
        EXPECT_DOUBLE_EQ(thinned.front().X, LonToX(line.front().Longitude, zoom));
        EXPECT_DOUBLE_EQ(thinned.back().Y, LatToY(line.back().Latitude, zoom));
        if (zoom <= 10) {
            EXPECT_LT(thinned.size(), line.size() / 10);
        }
    }
}

TEST(TrackSimplify, CacheKeepsOneResultPerZoomUntilReset)
{
    TTrackList tracks(1);
    tracks[0].Lines = {WigglyTrack(100), WigglyTrack(50)};
    TTrackLineCache cache;
    const auto& first = cache.Lines(tracks, 12);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(&cache.Lines(tracks, 12), &first);
    tracks[0].Lines.pop_back();
    cache.Reset();
    EXPECT_EQ(cache.Lines(tracks, 12).size(), 1u);
}

}  // namespace
