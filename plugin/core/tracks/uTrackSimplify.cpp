#include "tracks/uTrackSimplify.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "map/uProjection.h"
#include "uCancel.h"

namespace {

double SquaredDistance(const TPixelPoint& a, const TPixelPoint& b)
{
    const double dx = a.X - b.X, dy = a.Y - b.Y;
    return dx * dx + dy * dy;
}

// Squared distance of p from the segment a-b.
double SquaredSegmentDistance(const TPixelPoint& p, const TPixelPoint& a, const TPixelPoint& b)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double length2 = dx * dx + dy * dy;
    if (length2 == 0) return SquaredDistance(p, a);
    const double t = std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / length2, 0.0, 1.0);
    return SquaredDistance(p, {a.X + t * dx, a.Y + t * dy});
}

// The points at the centres of their pixels, one per run of consecutive
// points in the same pixel.
TPixelLine SnappedToPixels(const std::vector<TGeoPoint>& line, std::int32_t zoom)
{
    TPixelLine points;
    for (const TGeoPoint& g : line) {
        const TPixelPoint p{std::floor(LonToX(g.Longitude, zoom)) + 0.5, std::floor(LatToY(g.Latitude, zoom)) + 0.5};
        if (points.empty() || p.X != points.back().X || p.Y != points.back().Y) points.push_back(p);
    }
    return points;
}

// Marks the points Douglas-Peucker keeps, window by window, counting the work.
class TCornerFinder {
public:
    TCornerFinder(const TPixelLine& points, std::vector<char>& keep, std::size_t budget)
        : points_(points), keep_(keep), budget_(budget)
    {
    }

    // Marks the corners between first and last (both kept by the caller);
    // false when the budget does not cover the next range to scan.
    bool Window(std::size_t first, std::size_t last)
    {
        const double tolerance2 = LineTolerance * LineTolerance;
        ranges_.assign(1, {first, last});
        while (!ranges_.empty()) {
            const auto [a, b] = ranges_.back();
            ranges_.pop_back();
            if (b - a < 2) continue;
            if (work_ + (b - a - 1) > budget_) return false;
            work_ += b - a - 1;
            double farthest2 = 0;
            std::size_t farthest = a;
            for (std::size_t i = a + 1; i < b; ++i) {
                const double d2 = SquaredSegmentDistance(points_[i], points_[a], points_[b]);
                if (d2 > farthest2) {
                    farthest2 = d2;
                    farthest = i;
                }
            }
            if (farthest2 <= tolerance2) continue;
            keep_[farthest] = 1;
            ranges_.push_back({a, farthest});
            ranges_.push_back({farthest, b});
        }
        return true;
    }

    std::size_t Work() const { return work_; }

private:
    const TPixelLine& points_;
    std::vector<char>& keep_;
    const std::size_t budget_;
    std::size_t work_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;
};

// Marks every stride-th point from first on and the last one, so that at most
// about StrideFallbackPoints of them are kept.
void KeepByStride(std::vector<char>& keep, std::size_t first)
{
    const std::size_t last = keep.size() - 1;
    const std::size_t stride =
        std::max<std::size_t>(1, (last - first + StrideFallbackPoints - 1) / StrideFallbackPoints);
    for (std::size_t i = first; i < last; i += stride) keep[i] = 1;
    keep[last] = 1;
}

}  // namespace

TThinnedLine ThinLine(const std::vector<TGeoPoint>& line, std::int32_t zoom, std::size_t workPerPoint)
{
    TThinnedLine result;
    TPixelLine points = SnappedToPixels(line, zoom);
    if (points.size() < 3 || CancelRequested()) {
        result.Points = std::move(points);
        return result;
    }
    std::vector<char> keep(points.size(), 0);
    keep.front() = 1;
    TCornerFinder corners(points, keep, workPerPoint * points.size());
    for (std::size_t first = 0, last = 0; first + 1 < points.size() && !CancelRequested(); first = last) {
        last = std::min(first + ThinningWindow - 1, points.size() - 1);
        keep[last] = 1;
        if (!corners.Window(first, last)) {
            KeepByStride(keep, first);
            result.Strided = true;
            break;
        }
    }
    result.Work = corners.Work();
    for (std::size_t i = 0; i < points.size(); ++i)
        if (keep[i]) result.Points.push_back(points[i]);
    return result;
}
