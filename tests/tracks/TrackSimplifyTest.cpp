#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "TrackFixtures.h"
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

// A random walk of n steps of up to about 10 m from Munich.
std::vector<TGeoPoint> RandomWalk(int n)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(-0.0001, 0.0001);
    std::vector<TGeoPoint> line{{48.1, 11.5}};
    while (static_cast<int>(line.size()) < n) line.push_back({line.back().Latitude + step(random),
                                                              line.back().Longitude + step(random)});
    return line;
}

TPixelPoint Pixel(const TGeoPoint& g, int zoom) { return {LonToX(g.Longitude, zoom), LatToY(g.Latitude, zoom)}; }

double SegmentDistance(const TPixelPoint& p, const TPixelPoint& a, const TPixelPoint& b)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y, length2 = dx * dx + dy * dy;
    const double t = length2 == 0 ? 0 : std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / length2, 0.0, 1.0);
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

double Distance(const TPixelPoint& a, const TPixelPoint& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// The largest distance of a full-track point from the thinned line.
double LargestDeviation(const std::vector<TGeoPoint>& line, const TPixelLine& thinned, int zoom)
{
    double largest = 0;
    for (const TGeoPoint& g : line) {
        const TPixelPoint p = Pixel(g, zoom);
        double nearest = thinned.size() == 1 ? Distance(p, thinned[0]) : 1e300;
        for (std::size_t i = 1; i < thinned.size(); ++i)
            nearest = std::min(nearest, SegmentDistance(p, thinned[i - 1], thinned[i]));
        largest = std::max(largest, nearest);
    }
    return largest;
}

// Half a pixel's diagonal: how far snapping moves a point.
constexpr double SnapDistance = 0.7072;

TEST(TrackSimplify, StaysNearTheFullTrackAndKeepsItsEnds)
{
    const struct {
        const char* Name;
        std::vector<TGeoPoint> Line;
    } lines[] = {{"wiggly", WigglyTrack(3000)}, {"random walk", RandomWalk(3000)}};
    for (const auto& c : lines)
        for (const int zoom : {3, 10, 14, 18}) {
            SCOPED_TRACE(testing::Message() << c.Name << " at zoom " << zoom);
            const TThinnedLine thinned = ThinLine(c.Line, zoom);
            EXPECT_LE(LargestDeviation(c.Line, thinned.Points, zoom), ThinningDeviation);
            EXPECT_LE(Distance(thinned.Points.front(), Pixel(c.Line.front(), zoom)), SnapDistance);
            EXPECT_LE(Distance(thinned.Points.back(), Pixel(c.Line.back(), zoom)), SnapDistance);
            EXPECT_FALSE(thinned.Strided);
            if (zoom <= 10) {
                EXPECT_LT(thinned.Points.size(), c.Line.size() / 10);
            }
        }
}

// The zig-zag makes plain Douglas-Peucker quadratic; here the work per point
// stays the same from 10,000 to 640,000 points, and as every point is a
// corner, every point is kept.
TEST(TrackSimplify, WorkIsLinearOnTheZigZag)
{
    constexpr int zoom = 16;
    for (const std::size_t n : {10'000u, 40'000u, 160'000u, 640'000u}) {
        SCOPED_TRACE(n);
        const TThinnedLine thinned = ThinLine(ZigZagTrack(n, zoom), zoom);
        EXPECT_LE(thinned.Work, n * (ThinningWindow / 2));
        EXPECT_FALSE(thinned.Strided);
        EXPECT_EQ(thinned.Points.size(), n);
    }
}

TEST(TrackSimplify, LargeRandomWalkStaysWithinTheBudget)
{
    constexpr std::size_t n = 1'000'000;
    const std::vector<TGeoPoint> line = RandomWalk(n);
    for (const int zoom : {10, 18}) {
        SCOPED_TRACE(zoom);
        const TThinnedLine thinned = ThinLine(line, zoom);
        EXPECT_FALSE(thinned.Strided);
        EXPECT_LE(thinned.Work, n * (ThinningWindow / 2));
    }
}

// A budget too small for the zig-zag: the rest of the line is decimated by
// stride, and the line still runs from end to end.
TEST(TrackSimplify, SpentBudgetFallsBackToStride)
{
    constexpr int zoom = 16;
    constexpr std::size_t n = 200'000;
    const std::vector<TGeoPoint> line = ZigZagTrack(n, zoom);
    const TThinnedLine thinned = ThinLine(line, zoom, 1);
    EXPECT_TRUE(thinned.Strided);
    EXPECT_LE(thinned.Work, n);
    // What the windows kept before the budget ran out, and the stride's share.
    EXPECT_LE(thinned.Points.size(), 2 * StrideFallbackPoints);
    EXPECT_LE(Distance(thinned.Points.front(), Pixel(line.front(), zoom)), SnapDistance);
    EXPECT_LE(Distance(thinned.Points.back(), Pixel(line.back(), zoom)), SnapDistance);
}

}  // namespace
