#include "tracks/uTrackSimplify.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "map/uProjection.h"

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

TPixelLine ProjectRadialFiltered(const std::vector<TGeoPoint>& line, std::int32_t zoom)
{
    TPixelLine points;
    const double tolerance2 = RadialTolerance * RadialTolerance;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const TPixelPoint p{LonToX(line[i].Longitude, zoom), LatToY(line[i].Latitude, zoom)};
        if (points.empty() || i + 1 == line.size() || SquaredDistance(p, points.back()) > tolerance2)
            points.push_back(p);
    }
    return points;
}

// Douglas-Peucker without recursion: a stack of ranges still to split.
TPixelLine DouglasPeucker(const TPixelLine& points)
{
    if (points.size() < 3) return points;
    std::vector<char> keep(points.size(), 0);
    keep.front() = keep.back() = 1;
    const double tolerance2 = LineTolerance * LineTolerance;
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, points.size() - 1}};
    while (!ranges.empty()) {
        const auto [first, last] = ranges.back();
        ranges.pop_back();
        double farthest2 = 0;
        std::size_t farthest = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d2 = SquaredSegmentDistance(points[i], points[first], points[last]);
            if (d2 > farthest2) {
                farthest2 = d2;
                farthest = i;
            }
        }
        if (farthest2 <= tolerance2) continue;
        keep[farthest] = 1;
        ranges.push_back({first, farthest});
        ranges.push_back({farthest, last});
    }
    TPixelLine kept;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (keep[i]) kept.push_back(points[i]);
    return kept;
}

}  // namespace

TPixelLine SimplifyLine(const std::vector<TGeoPoint>& line, std::int32_t zoom)
{
    return DouglasPeucker(ProjectRadialFiltered(line, zoom));
}

const std::vector<TPixelLine>& TTrackLineCache::Lines(const TTrackList& tracks, std::int32_t zoom)
{
    if (const auto found = byZoom_.find(zoom); found != byZoom_.end()) return found->second;
    if (order_.size() >= MaxZooms) {
        byZoom_.erase(order_.front());
        order_.erase(order_.begin());
    }
    std::vector<TPixelLine> lines;
    for (const TTrack& track : tracks)
        for (const auto& line : track.Lines) lines.push_back(SimplifyLine(line, zoom));
    order_.push_back(zoom);
    return byZoom_[zoom] = std::move(lines);
}
