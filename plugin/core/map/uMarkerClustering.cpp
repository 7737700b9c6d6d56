#include "map/uMarkerClustering.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double RoundHalfEven(double value)
{
    // Beyond 2^52 every double is an integer; NaN and infinities stay as they are.
    if (!(std::fabs(value) < 4503599627370496.0)) return value;
    // Truncation and exact subtraction: no libm call, no dependence on the
    // rounding mode, and no branches on the data (the layout rounds every
    // photo's position).
    std::int64_t below = static_cast<std::int64_t>(value);
    below -= static_cast<double>(below) > value;
    const double fraction = value - static_cast<double>(below);
    below += (fraction > 0.5) | ((fraction == 0.5) & static_cast<bool>(below & 1));
    return static_cast<double>(below);
}

namespace {

struct TWorkingCluster {
    TMarkerPoint Center;
    std::int32_t Count = 0;
};

bool IsEligible(const TMarkerEligibility& eligible, std::size_t i)
{
    return i < eligible.size() && eligible[i];
}

// Uniform grid over the working cluster centres, so that a point is compared
// only with centres in the cells that overlap the square of side 2 * Radius
// around it. Every centre is a rounded mean of eligible points and so lies in
// their bounding box, which the grid covers. Cells hold intrusive lists.
class TCentreGrid {
public:
    TCentreGrid(const TMarkerPoints& points, const TMarkerEligibility& eligible, std::int64_t radius)
        : radius_(radius)
    {
        std::int64_t maxX = 0, maxY = 0, count = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!IsEligible(eligible, i)) continue;
            const TMarkerPoint p = points[i];
            if (count++ == 0) {
                minX_ = maxX = p.X;
                minY_ = maxY = p.Y;
                continue;
            }
            minX_ = std::min<std::int64_t>(minX_, p.X);
            maxX = std::max<std::int64_t>(maxX, p.X);
            minY_ = std::min<std::int64_t>(minY_, p.Y);
            maxY = std::max<std::int64_t>(maxY, p.Y);
        }
        // Cells are a power of two wide (shifts, not divisions) and at least
        // as wide as the radius, so a search spans at most 3 x 3 cells;
        // coarser when the points are spread so far that the grid would be
        // much larger than the point set.
        const std::int64_t maxCells = std::max<std::int64_t>(4096, 4 * count);
        while ((std::int64_t{1} << shift_) < radius) ++shift_;
        for (;;) {
            cols_ = ((maxX - minX_) >> shift_) + 1;
            rows_ = ((maxY - minY_) >> shift_) + 1;
            if (cols_ * rows_ <= maxCells) break;
            ++shift_;
        }
        head_.assign(static_cast<std::size_t>(cols_ * rows_), -1);
    }

    void Insert(std::int32_t cluster, TMarkerPoint centre)
    {
        const std::size_t c = static_cast<std::size_t>(cluster);
        if (c >= next_.size()) {
            next_.resize(c + 1, -1);
            prev_.resize(c + 1, -1);
            cellOf_.resize(c + 1, -1);
        }
        Link(cluster, CellOf(centre));
    }

    void Move(std::int32_t cluster, TMarkerPoint centre)
    {
        const std::int64_t cell = CellOf(centre);
        if (cell == cellOf_[static_cast<std::size_t>(cluster)]) return;
        Unlink(cluster);
        Link(cluster, cell);
    }

    // Calls f(cluster) for every cluster whose centre may lie within the radius of p.
    template <typename F>
    void ForEachNear(TMarkerPoint p, F f) const
    {
        const std::int64_t col0 = ClampedCell(p.X - radius_ - minX_, cols_);
        const std::int64_t col1 = ClampedCell(p.X + radius_ - minX_, cols_);
        const std::int64_t row0 = ClampedCell(p.Y - radius_ - minY_, rows_);
        const std::int64_t row1 = ClampedCell(p.Y + radius_ - minY_, rows_);
        for (std::int64_t row = row0; row <= row1; ++row)
            for (std::int64_t col = col0; col <= col1; ++col)
                for (std::int32_t c = head_[static_cast<std::size_t>(row * cols_ + col)]; c >= 0;
                     c = next_[static_cast<std::size_t>(c)])
                    f(c);
    }

private:
    std::int64_t CellOf(TMarkerPoint centre) const
    {
        return ((centre.Y - minY_) >> shift_) * cols_ + ((centre.X - minX_) >> shift_);
    }

    std::int64_t ClampedCell(std::int64_t offset, std::int64_t cells) const
    {
        if (offset < 0) return 0;
        return std::min(offset >> shift_, cells - 1);
    }

    void Link(std::int32_t cluster, std::int64_t cell)
    {
        const std::size_t c = static_cast<std::size_t>(cluster);
        std::int32_t& head = head_[static_cast<std::size_t>(cell)];
        cellOf_[c] = cell;
        prev_[c] = -1;
        next_[c] = head;
        if (head >= 0) prev_[static_cast<std::size_t>(head)] = cluster;
        head = cluster;
    }

    void Unlink(std::int32_t cluster)
    {
        const std::size_t c = static_cast<std::size_t>(cluster);
        const std::int32_t before = prev_[c], after = next_[c];
        if (before >= 0) next_[static_cast<std::size_t>(before)] = after;
        else head_[static_cast<std::size_t>(cellOf_[c])] = after;
        if (after >= 0) prev_[static_cast<std::size_t>(after)] = before;
    }

    std::int64_t radius_;
    std::int64_t minX_ = 0, minY_ = 0;
    int shift_ = 0;
    std::int64_t cols_ = 1, rows_ = 1;
    std::vector<std::int32_t> head_;
    std::vector<std::int32_t> next_, prev_;
    std::vector<std::int64_t> cellOf_;
};

std::int32_t RunningMean(std::int32_t centre, std::int32_t count, std::int32_t value)
{
    const std::int64_t sum = static_cast<std::int64_t>(count) * centre + value;
    return static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(sum) / (static_cast<double>(count) + 1)));
}

// The greedy pass: the working cluster of every eligible point (-1 for the
// others) and the working clusters in creation order.
void GroupPoints(const TMarkerPoints& points, const TMarkerEligibility& eligible, std::int32_t radius,
                 TMarkerIndexes& workingOf, std::vector<TWorkingCluster>& working)
{
    workingOf.assign(points.size(), -1);
    working.clear();
    if (radius < 0) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!IsEligible(eligible, i)) continue;
            workingOf[i] = static_cast<std::int32_t>(working.size());
            working.push_back({points[i], 1});
        }
        return;
    }
    const std::int64_t r = radius;
    const std::int64_t radiusSquared = r * r;
    TCentreGrid grid(points, eligible, r);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!IsEligible(eligible, i)) continue;
        const TMarkerPoint p = points[i];
        std::int32_t best = -1;
        std::int64_t bestDistance = 0;
        grid.ForEachNear(p, [&](std::int32_t j) {
            const TMarkerPoint c = working[static_cast<std::size_t>(j)].Center;
            const std::int64_t dx = static_cast<std::int64_t>(p.X) - c.X;
            const std::int64_t dy = static_cast<std::int64_t>(p.Y) - c.Y;
            if (dx > r || dx < -r || dy > r || dy < -r) return;  // also keeps the squares from overflowing
            const std::int64_t d = dx * dx + dy * dy;
            if (d > radiusSquared) return;
            if (best < 0 || d < bestDistance || (d == bestDistance && j < best)) {
                best = j;
                bestDistance = d;
            }
        });
        if (best < 0) {
            // a new cluster: the mean of its only member is the point itself
            best = static_cast<std::int32_t>(working.size());
            working.push_back({p, 1});
            grid.Insert(best, p);
        } else {
            TWorkingCluster& w = working[static_cast<std::size_t>(best)];
            w.Center = {RunningMean(w.Center.X, w.Count, p.X), RunningMean(w.Center.Y, w.Count, p.Y)};
            ++w.Count;
            grid.Move(best, w.Center);
        }
        workingOf[i] = best;
    }
}

}  // namespace

void BuildMarkerClusters(const TMarkerPoints& points, const TMarkerEligibility& eligible, std::int32_t radius,
                         std::int32_t minimumCount, TMarkerIndexes& clusterForPhoto, TMarkerClusters& clusters)
{
    std::vector<TWorkingCluster> working;
    GroupPoints(points, eligible, radius, clusterForPhoto, working);
    minimumCount = std::max(minimumCount, 2);

    // Output entries in creation order: a kept cluster takes one entry, a
    // dissolved one an entry per member. Members join in increasing point
    // order, so walking the points in order fills every entry in member order.
    std::vector<std::int32_t> firstEntry(working.size());
    std::size_t entries = 0;
    for (std::size_t j = 0; j < working.size(); ++j) {
        firstEntry[j] = static_cast<std::int32_t>(entries);
        entries += working[j].Count >= minimumCount ? 1 : static_cast<std::size_t>(working[j].Count);
    }
    clusters.clear();
    clusters.resize(entries);
    for (std::size_t j = 0; j < working.size(); ++j) {
        if (working[j].Count < minimumCount) continue;
        TMarkerCluster& kept = clusters[static_cast<std::size_t>(firstEntry[j])];
        kept.Center = working[j].Center;
        kept.Members.reserve(static_cast<std::size_t>(working[j].Count));
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::int32_t j = clusterForPhoto[i];
        if (j < 0) continue;
        std::int32_t& entry = firstEntry[static_cast<std::size_t>(j)];
        TMarkerCluster& target = clusters[static_cast<std::size_t>(entry)];
        target.Members.push_back(static_cast<std::int32_t>(i));
        clusterForPhoto[i] = entry;
        if (working[static_cast<std::size_t>(j)].Count < minimumCount) {
            target.Center = points[i];
            ++entry;  // the next dissolved member takes the following entry
        }
    }
}

void GenerateSpiderPoints(std::int32_t count, TMarkerPoint center, TMarkerPoints& points, std::int32_t dpi)
{
    points.clear();
    if (count <= 0) return;
    points.resize(static_cast<std::size_t>(count));
    constexpr double twoPi = 2 * std::numbers::pi;
    // The spiral's angles depend on leg lengths relative to each other, so
    // scaling every length keeps its shape.
    const double scale = (dpi > 0 ? dpi : 96) / 96.0;
    if (count < CircleSpiralSwitchover) {
        const double radius = std::max((count + 2) * CircleFootSeparation / twoPi, MinimumCircleRadius) * scale;
        const std::int32_t offsetY = static_cast<std::int32_t>(RoundHalfEven(CircleOffsetY * scale));
        for (std::int32_t i = 0; i < count; ++i) {
            const double angle = i * twoPi / count;
            points[static_cast<std::size_t>(i)] = {
                center.X + static_cast<std::int32_t>(RoundHalfEven(std::cos(angle) * radius)),
                center.Y + offsetY + static_cast<std::int32_t>(RoundHalfEven(std::sin(angle) * radius))};
        }
        return;
    }
    double leg = SpiralLengthStart * scale;
    double angle = 0;
    for (std::int32_t i = count - 1; i >= 0; --i) {
        angle = angle + SpiralFootSeparation * scale / leg + i * SpiralAngleSpread;
        points[static_cast<std::size_t>(i)] = {center.X + static_cast<std::int32_t>(RoundHalfEven(std::cos(angle) * leg)),
                                               center.Y + static_cast<std::int32_t>(RoundHalfEven(std::sin(angle) * leg))};
        leg = leg + twoPi * SpiralLengthFactor * scale / angle;
    }
}
