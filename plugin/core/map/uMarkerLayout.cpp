/*
 * Decides where each photo's dot and preview box go on the screen, and which photo or cluster lies
 * under a point. Photos are projected to screen points, those near the map are grouped into
 * clusters, and single photos and the members of the expanded cluster then get an anchor and,
 * depending on the settings, a box. The hit tests build the same clusters or layout again from the
 * scene, so they agree with a layout built from the same scene and text measure. Nothing is kept
 * between calls. Anchors must be set before boxes are placed, and each placed box limits the room
 * for the later ones.
 */
#include "map/uMarkerLayout.h"

#include <algorithm>
#include <limits>
#include <string>

#include "map/uCellGrid.h"
#include "map/uProjection.h"

namespace {

// Sizes in 96-DPI pixels, scaled to the view's DPI.
constexpr std::int32_t EligibleMarginX = 200;  // left and right of the map rectangle
constexpr std::int32_t EligibleMarginY = 100;  // above and below it
constexpr std::int32_t SpiderClampMargin = 8;
constexpr std::int32_t FallbackCharWidth = 7;
constexpr std::int32_t ClusterBubbleHeight = 28;
constexpr std::int32_t ClusterBubbleMinWidth = 28;
constexpr std::int32_t ClusterDigitWidth = 7;
constexpr std::int32_t ClusterTextPadding = 14;
constexpr std::int32_t DotBefore = 4;  // dot: anchor - 4 .. anchor + 5, right and bottom excluded
constexpr std::int32_t DotAfter = 5;
constexpr std::int32_t DotRingWidth = 2;
constexpr std::int32_t DotHitBefore = 6;  // dot hit area: anchor - 6 .. anchor + 7
constexpr std::int32_t DotHitAfter = 7;

// A double holds both limits exactly, so comparing a rounded coordinate with them is exact.
constexpr double Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr double Int32Max = std::numeric_limits<std::int32_t>::max();

bool IsPhotoIndex(const TMarkerScene& s, std::int32_t index)
{
    return index >= 0 && index < s.Photos.Count();
}

// Rounded screen coordinate, or false when it lies outside [low, high] (also
// for NaN), so that no out-of-range value is converted.
bool ScreenCoordinate(double value, double low, double high, std::int32_t& result)
{
    const double rounded = RoundHalfEven(value);
    // Written as a negated "inside" test because every comparison with NaN is false; testing for
    // "outside" would let NaN through to the cast.
    if (!(rounded >= std::max(low, Int32Min) && rounded <= std::min(high, Int32Max))) return false;
    result = static_cast<std::int32_t>(rounded);
    return true;
}

// The screen point of every photo, and whether it lies close enough to MapR
// to take part in the layout.
void ProjectPhotos(const TMarkerScene& s, TMarkerPoints& points, TMarkerEligibility& eligible)
{
    const TRect& mapR = s.View.Area;
    const std::size_t count = static_cast<std::size_t>(s.Photos.Count());
    // Both lists stay indexed by photo. A photo that is left out keeps the point (0, 0), so a
    // point means something only where eligible is true.
    points.assign(count, {});
    eligible.assign(count, false);
    const TMapView& view = s.View;
    // The margins keep photos just off the map in the layout, so they still count in a cluster at
    // its edge. At 144 DPI the 200 pixels become 300.
    const double minX = static_cast<double>(mapR.Left) - Scaled(view, EligibleMarginX);
    const double maxX = static_cast<double>(mapR.Right) + Scaled(view, EligibleMarginX);
    // The map's top is 0, so the upper limit is just the negative margin.
    const double minY = -Scaled(view, EligibleMarginY);
    const double maxY = static_cast<double>(mapR.Bottom) + Scaled(view, EligibleMarginY);
    for (std::size_t i = 0; i < count; ++i) {
        const TPinshot& photo = s.Photos.GetPhoto(static_cast<int>(i));
        if (!photo.HasPosition || !PhotoInRange(photo, s.Range)) continue;
        TMarkerPoint p;
        // x first: it needs no trigonometry and rules out most photos of a close view
        if (!ScreenCoordinate(view.ToScreenX(LonToX(photo.Longitude, s.View.Zoom)), minX, maxX, p.X)) continue;
        if (!ScreenCoordinate(view.ToScreenY(LatToY(photo.Latitude, s.View.Zoom)), minY, maxY, p.Y)) continue;
        points[i] = p;
        eligible[i] = true;
    }
}

// BuildMarkerLayout and ClusterAtPoint both group through here, which keeps the clusters they see
// the same for one scene.
void BuildLayoutClusters(const TMarkerScene& s, TMarkerPoints& points,
                         TMarkerEligibility& eligible, TMarkerIndexes& clusterForPhoto, TMarkerClusters& clusters)
{
    ProjectPhotos(s, points, eligible);
    // A radius of -1 switches grouping off: every eligible photo becomes an entry of its own, and
    // the code after this needs no special case.
    const std::int32_t radius = s.Options.ClusterNearbyPhotos ? Scaled(s.View, s.Options.ClusterRadiusPx) : -1;
    BuildMarkerClusters(points, eligible, radius, s.Options.ClusterMinPhotos, clusterForPhoto, clusters);
}

// The boxes taken so far, in a uniform grid over the map rectangle. Only
// candidates inside the map rectangle are ever tested, so boxes (or parts of
// boxes) outside it are left out.
class TOccupiedBoxes {
public:
    explicit TOccupiedBoxes(const TRect& area) : grid_(area, 5, MaxCells)  // cells of 32 x 32 pixels or larger
    {
        cells_.resize(static_cast<std::size_t>(grid_.CellCount()));
    }

    // The box is stored in every cell it covers, and returning false keeps the walk going to the
    // last of them.
    void Add(const TRect& r)
    {
        ForEachCell(r, [&](std::vector<TRect>& cell) {
            cell.push_back(r);
            return false;
        });
    }

    // Two boxes that overlap inside the area share at least one cell there, so looking only at r's
    // own cells finds the overlap. The walk stops at the first one found.
    bool Overlaps(const TRect& r)
    {
        return ForEachCell(r, [&](const std::vector<TRect>& cell) {
            return std::any_of(cell.begin(), cell.end(), [&](const TRect& box) { return RectsOverlap(box, r); });
        });
    }

private:
    static constexpr std::int64_t MaxCells = 1 << 16;

    // Calls f for each cell that r covers inside the area until f returns true.
    template <typename F>
    bool ForEachCell(const TRect& r, F f)
    {
        TCellRange c;
        // A rectangle without a cell in the grid is dropped by Add and overlaps nothing in
        // Overlaps.
        if (!grid_.Range(r, c)) return false;
        for (std::int64_t row = c.Row0; row <= c.Row1; ++row)
            for (std::int64_t col = c.Col0; col <= c.Col1; ++col)
                if (f(cells_[static_cast<std::size_t>(row * grid_.Cols() + col)])) return true;
        return false;
    }

    TCellGrid grid_;
    std::vector<std::vector<TRect>> cells_;
};

// One BuildMarkerLayout call: the scene it reads and PlacePhoto.
class TLayoutBuilder {
public:
    // The builder keeps references to the scene, the measure, the eligibility and the placements,
    // so all of them must outlive it. The active photo is looked up once here because finding it
    // can mean a walk over all photos.
    TLayoutBuilder(const TMarkerScene& s, const TTextMeasure& measure, const TMarkerEligibility& eligible,
                   TMarkerPlacements& placements)
        : s_(s), mapR_(s.View.Area), measure_(measure), eligible_(eligible), placements_(placements),
          occupied_(s.View.Area),
          active_(ActivePhoto(s)), dpi_(s.View.Dpi)
    {
    }

    // Completes one placement whose anchor is already set. Call it at most once per photo: a
    // second call would fan the anchor out again, or make the photo avoid its own box.
    void PlacePhoto(std::int32_t index)
    {
        if (!IsPhotoIndex(s_, index) || !eligible_[static_cast<std::size_t>(index)]) return;
        TMarkerPlacement& p = placements_[static_cast<std::size_t>(index)];
        // Set before the question of a box, so that a photo shown only as a dot can still be hit.
        p.Valid = true;
        if (!HasBox(index)) return;

        const TPinshot& photo = s_.Photos.GetPhoto(index);
        p.ThumbWidth = ScaleForDpi(EmptyThumbSize, dpi_);
        p.ThumbHeight = ScaleForDpi(EmptyThumbSize, dpi_);
        // The pixels are checked with an acquire load before the sizes are read, since a worker
        // may be storing them at this moment. Until then the box keeps the empty thumbnail size.
        if ((s_.DisplayMode == DisplayActive || s_.Options.ShowThumbnails >= PreviewAll) &&
            photo.Thumbnail.load(std::memory_order_acquire) != nullptr) {
            p.ThumbWidth = photo.ThumbWidth;
            p.ThumbHeight = photo.ThumbHeight;
        }
        // An empty thumbnail without a name gives a box of 18 x 18 pixels at 96 DPI. With a name
        // 70 pixels wide the box is 12 + 70 + 12 = 94 wide.
        const std::int32_t height = p.ThumbHeight + ScaleForDpi(BoxMarginHeight, dpi_);
        std::int32_t width = p.ThumbWidth + ScaleForDpi(BoxMarginNoName, dpi_);
        if (s_.Options.ShowFileNames || s_.DisplayMode == DisplayActive)
            width = p.ThumbWidth + NameWidth(photo.DisplayName) + ScaleForDpi(BoxMarginWithName, dpi_);

        if (s_.Options.LabelCollisionAvoidance) {
            p.LabelRect = FreeBoxPosition(p.AnchorX, p.AnchorY, width, height);
            // The box is recorded even when no free place was found, so later photos still keep
            // clear of it.
            occupied_.Add(p.LabelRect);
        } else {
            // identical positions fan out diagonally up and to the right
            const std::int32_t shift = FanOutShift(index, dpi_);
            // The anchor moves along with the box, so the dot's hit area follows too. Photo 7
            // moves by (7 % 5) * 8 = 16 pixels at 96 DPI; photos 0 and 5 both stay in place.
            p.AnchorX += shift;
            p.AnchorY -= shift;
            p.LabelRect = MarkerRectAt(p.AnchorX, p.AnchorY, width, height, 0, dpi_);
        }
        p.DrawBox = true;
    }

private:
    // The photo that gets the box when only the active photo shows one: the
    // selected photo, else the first photo with a position, else none.
    static std::int32_t ActivePhoto(const TMarkerScene& s)
    {
        // The selected photo counts even when it has no position or is out of range. PlacePhoto
        // then skips it as not eligible, and no other photo takes over its box.
        if (IsPhotoIndex(s, s.Selected)) return s.Selected;
        for (int i = 0; i < s.Photos.Count(); ++i)
            if (s.Photos.GetPhoto(i).HasPosition && PhotoInRange(s.Photos.GetPhoto(i), s.Range)) return i;
        return -1;
    }

    bool HasBox(std::int32_t index) const
    {
        switch (s_.DisplayMode) {
        case DisplayPoints: return false;
        // Compared with Selected and not with active_: in this mode nothing selected means no box,
        // while PreviewActive below falls back to the first photo with a position in range.
        case DisplayActive: return index == s_.Selected;
        default:
            if (s_.Options.ShowThumbnails <= PreviewOff) return false;
            if (s_.Options.ShowThumbnails == PreviewActive) return index == active_;
            return true;
        }
    }

    std::int32_t NameWidth(std::u16string_view displayName) const
    {
        // Without a dot rfind returns npos, the largest value, and min turns that into the full
        // length.
        const std::u16string_view name = displayName.substr(0, std::min(displayName.rfind(u'.'), displayName.size()));
        const int measured = measure_ ? measure_(name) : -1;
        // An empty measure or a negative answer falls back to 7 pixels per UTF-16 unit at 96 DPI,
        // so a name of 10 units counts as 70.
        return measured >= 0 ? measured : ScaleForDpi(FallbackCharWidth, dpi_) * static_cast<std::int32_t>(name.size());
    }

    bool FitsMap(const TRect& r) const
    {
        // Right and bottom are excluded edges, so a box may end exactly on the map's own edge. The
        // top is compared with 0 because the map rectangle starts there.
        return r.Left >= mapR_.Left && r.Top >= 0 && r.Right <= mapR_.Right && r.Bottom <= mapR_.Bottom;
    }

    // The first candidate inside the map that overlaps no box taken so far;
    // candidate 0 when there is none.
    TRect FreeBoxPosition(std::int32_t anchorX, std::int32_t anchorY, std::int32_t width, std::int32_t height)
    {
        // Lower candidate numbers come first, so the numbering in MarkerRectAt is also the order
        // of preference.
        for (std::int32_t c = 0; c < MarkerCandidateCount; ++c) {
            const TRect r = MarkerRectAt(anchorX, anchorY, width, height, c, dpi_);
            if (FitsMap(r) && !occupied_.Overlaps(r)) return r;
        }
        // This box may overlap others or reach beyond the map, but the photo still gets one.
        return MarkerRectAt(anchorX, anchorY, width, height, 0, dpi_);
    }

    const TMarkerScene& s_;
    const TRect mapR_;
    const TTextMeasure& measure_;
    const TMarkerEligibility& eligible_;
    TMarkerPlacements& placements_;
    // Filled by PlacePhoto as it goes, so the order of its calls decides who gets the better
    // places.
    TOccupiedBoxes occupied_;
    const std::int32_t active_;
    const std::int32_t dpi_;
};

bool HitsPhoto(const TMarkerPlacement& p, TPoint point, std::int32_t dpi)
{
    // LabelRect is set only together with DrawBox, so it is not looked at without it.
    if (p.DrawBox && PointInRect(p.LabelRect, point)) return true;
    return PointInRect(PhotoDotHitRect(p.AnchorX, p.AnchorY, dpi), point);
}

}  // namespace

void BuildMarkerLayout(const TMarkerScene& s, const TTextMeasure& measure, TMarkerPlacements& placements,
                       TMarkerClusters& clusters)
{
    const TRect& mapR = s.View.Area;
    TMarkerPoints points;
    TMarkerEligibility eligible;
    TMarkerIndexes clusterForPhoto;
    BuildLayoutClusters(s, points, eligible, clusterForPhoto, clusters);
    // One placement per photo, in photo order. Members of a closed cluster and photos that are not
    // eligible keep this initial state.
    placements.assign(points.size(), {});

    // Each photo is in at most one entry, so the expanded cluster is the
    // entry of ExpandedClusterPhoto when that entry has several members.
    std::int32_t expanded = -1;
    if (IsPhotoIndex(s, s.ExpandedClusterPhoto)) {
        // The open cluster is remembered by one of its photos and not by its entry number, since
        // the entries are built anew on each call. If that photo now stands alone or is not
        // eligible, no cluster is expanded.
        const std::int32_t entry = clusterForPhoto[static_cast<std::size_t>(s.ExpandedClusterPhoto)];
        if (entry >= 0 && clusters[static_cast<std::size_t>(entry)].Members.size() > 1) expanded = entry;
    }

    TMarkerPoints spider;
    for (std::size_t e = 0; e < clusters.size(); ++e) {
        const TMarkerCluster& cluster = clusters[e];
        if (cluster.Members.size() == 1) {
            const std::size_t m = static_cast<std::size_t>(cluster.Members[0]);
            placements[m].AnchorX = points[m].X;
            placements[m].AnchorY = points[m].Y;
        } else if (static_cast<std::int32_t>(e) == expanded) {
            // Position k belongs to member k, so both lists must keep the same order.
            GenerateSpiderPoints(static_cast<std::int32_t>(cluster.Members.size()), cluster.Center, spider, s.View.Dpi);
            for (std::size_t k = 0; k < cluster.Members.size(); ++k) {
                TMarkerPlacement& p = placements[static_cast<std::size_t>(cluster.Members[k])];
                // when a range is empty its upper bound wins
                const std::int32_t margin = Scaled(s.View, SpiderClampMargin);
                // Keeps the whole spider on the map: with a map 800 wide at 96 DPI, anchors stay
                // within 8..792. std::clamp would not do here, as it is undefined when the lower
                // bound exceeds the upper.
                p.AnchorX = std::min(std::max(spider[k].X, mapR.Left + margin), mapR.Right - margin);
                p.AnchorY = std::min(std::max(spider[k].Y, margin), mapR.Bottom - margin);
                // The origin is the cluster's centre without clamping, so it may lie outside the
                // map when the cluster does.
                p.OriginX = cluster.Center.X;
                p.OriginY = cluster.Center.Y;
                p.Spiderfied = true;
            }
        }
    }

    // Open entries are those whose photos show one by one: single photos and the expanded cluster.
    // An entry of -1, from a photo that is not eligible, counts as closed.
    const auto isOpen = [&](std::int32_t entry) {
        return entry >= 0 && (clusters[static_cast<std::size_t>(entry)].Members.size() == 1 || entry == expanded);
    };
    // Created only now because PlacePhoto starts from the anchors written in the loop above.
    TLayoutBuilder builder(s, measure, eligible, placements);
    // The selected photo chooses its box first.
    const std::int32_t selected = IsPhotoIndex(s, s.Selected) ? s.Selected : -1;
    if (selected >= 0 && isOpen(clusterForPhoto[static_cast<std::size_t>(selected)])) builder.PlacePhoto(selected);
    for (std::size_t e = 0; e < clusters.size(); ++e) {
        if (!isOpen(static_cast<std::int32_t>(e))) continue;
        // The selected photo already has its placement and is passed over, since PlacePhoto must
        // not run twice for it.
        for (const std::int32_t m : clusters[e].Members)
            if (m != selected) builder.PlacePhoto(m);
    }
}

// Builds the full layout for each call, because the boxes depend on one another. The measure
// should be the one used for drawing, or the box widths differ from those on screen.
std::int32_t PhotoAtPoint(const TMarkerScene& s, TPoint p, const TTextMeasure& measure)
{
    TMarkerPlacements placements;
    TMarkerClusters clusters;
    BuildMarkerLayout(s, measure, placements, clusters);
    const std::int32_t selected = s.Selected;
    // The selected photo is asked first and wins wherever it overlaps others.
    if (IsPhotoIndex(s, selected) && placements[static_cast<std::size_t>(selected)].Valid &&
        HitsPhoto(placements[static_cast<std::size_t>(selected)], p, s.View.Dpi))
        return selected;
    // Going down from the highest index, the later photo wins where two overlap.
    for (std::int32_t i = static_cast<std::int32_t>(placements.size()) - 1; i >= 0; --i) {
        const TMarkerPlacement& placement = placements[static_cast<std::size_t>(i)];
        if (i != selected && placement.Valid && HitsPhoto(placement, p, s.View.Dpi)) return i;
    }
    return -1;
}

TMarkerPoints DimmedPhotoPoints(const TMarkerScene& s)
{
    TMarkerPoints points;
    // Without an active range nothing is dimmed, and the walk over the photos is saved.
    if (!s.Range.Active()) return points;
    const TRect& mapR = s.View.Area;
    for (int i = 0; i < s.Photos.Count(); ++i) {
        const TPinshot& photo = s.Photos.GetPhoto(i);
        // Picks the positioned photos that ProjectPhotos leaves out because of the range, so no
        // photo appears in both.
        if (!photo.HasPosition || PhotoInRange(photo, s.Range)) continue;
        TMarkerPoint p;
        // No margin here: only points on the map rectangle count, its edges included. The result
        // is a plain list and cannot be matched to photo indexes.
        if (ScreenCoordinate(s.View.ToScreenX(LonToX(photo.Longitude, s.View.Zoom)), mapR.Left, mapR.Right, p.X) &&
            ScreenCoordinate(s.View.ToScreenY(LatToY(photo.Latitude, s.View.Zoom)), mapR.Top, mapR.Bottom, p.Y))
            points.push_back(p);
    }
    return points;
}

std::int32_t ClusterAtPoint(const TMarkerScene& s, TPoint p)
{
    // Clusters do not depend on the boxes, so the placements are not needed.
    TMarkerPoints points;
    TMarkerEligibility eligible;
    TMarkerIndexes clusterForPhoto;
    TMarkerClusters clusters;
    BuildLayoutClusters(s, points, eligible, clusterForPhoto, clusters);
    // Later entries win where bubbles overlap. The expanded cluster is passed over, as its members
    // are laid out one by one. The result is a photo index, the cluster's first member, and can
    // serve as ExpandedClusterPhoto.
    for (auto it = clusters.rbegin(); it != clusters.rend(); ++it)
        if (it->Members.size() >= 2 && !ClusterIsExpanded(*it, s.ExpandedClusterPhoto) && PointInRect(ClusterMarkerRect(*it, s.View.Dpi), p))
            return it->Members[0];
    return -1;
}

TRect MarkerRectAt(std::int32_t anchorX, std::int32_t anchorY, std::int32_t width, std::int32_t height,
                   std::int32_t candidate, std::int32_t dpi)
{
    // Ten candidates form a row. Row 0 is level with the anchor, and the next rows go 10 up, 10
    // down, 20 up, 20 down and so on, in 96-DPI pixels.
    const std::int32_t row = candidate / 10;
    const std::int32_t stepY = ScaleForDpi(StepY, dpi), gap = ScaleForDpi(Gap, dpi);
    std::int32_t shiftY = 0;
    if (row % 2 == 1) shiftY = -((row + 1) / 2) * stepY;
    else if (row > 0) shiftY = (row / 2) * stepY;
    // Within a row, even candidates lie right of the anchor and odd ones left, each pair 20 pixels
    // further out. Candidate 13 for a 40 x 18 box at anchor (100, 100) is in row 1, one step out
    // on the left: left 100 - 8 - 20 - 40 = 32, top 100 - 9 - 10 = 81.
    const std::int32_t stepOut = ((candidate / 2) % 5) * ScaleForDpi(StepX, dpi);
    const std::int32_t left = candidate % 2 == 0 ? anchorX + gap + stepOut : anchorX - gap - stepOut - width;
    const std::int32_t top = anchorY - height / 2 + shiftY;
    return {left, top, left + width, top + height};
}

TRect ClusterMarkerRect(const TMarkerCluster& cluster, std::int32_t dpi)
{
    const std::int32_t digits = static_cast<std::int32_t>(std::to_string(cluster.Members.size()).size());
    // Up to two digits fit the minimum width of 28; three digits need 7 * 3 + 14 = 35.
    const std::int32_t width = ScaleForDpi(std::max(ClusterBubbleMinWidth, ClusterDigitWidth * digits + ClusterTextPadding), dpi);
    const std::int32_t halfHeight = ScaleForDpi(ClusterBubbleHeight, dpi) / 2;
    // The right half is rounded up so that an odd width is kept: 35 becomes 17 to the left and 18
    // to the right.
    return {cluster.Center.X - width / 2, cluster.Center.Y - halfHeight, cluster.Center.X + (width + 1) / 2,
            cluster.Center.Y + halfHeight};
}

TRect PhotoDotRect(std::int32_t anchorX, std::int32_t anchorY, std::int32_t dpi)
{
    // At 96 DPI the dot is 9 pixels wide with the anchor pixel in its middle, because the right
    // and bottom edges are excluded.
    const std::int32_t before = ScaleForDpi(DotBefore, dpi), after = ScaleForDpi(DotAfter, dpi);
    return {anchorX - before, anchorY - before, anchorX + after, anchorY + after};
}

std::int32_t PhotoRingWidth(std::int32_t dpi) { return ScaleForDpi(DotRingWidth, dpi); }

TRect PhotoDotHitRect(std::int32_t anchorX, std::int32_t anchorY, std::int32_t dpi)
{
    // 13 pixels at 96 DPI, two more on each side than the dot itself, which makes it easier to
    // hit.
    const std::int32_t before = ScaleForDpi(DotHitBefore, dpi), after = ScaleForDpi(DotHitAfter, dpi);
    return {anchorX - before, anchorY - before, anchorX + after, anchorY + after};
}

bool ClusterContainsPhoto(const TMarkerCluster& cluster, std::int32_t photoIndex)
{
    return std::find(cluster.Members.begin(), cluster.Members.end(), photoIndex) != cluster.Members.end();
}

bool ClusterIsExpanded(const TMarkerCluster& cluster, std::int32_t expandedClusterPhoto)
{
    // An expandedClusterPhoto of -1 matches no cluster, since members are photo indexes from 0 up.
    return cluster.Members.size() > 1 && ClusterContainsPhoto(cluster, expandedClusterPhoto);
}

bool RectsOverlap(const TRect& a, const TRect& b)
{
    // The common part must have a width and a height above zero, so boxes that only touch, such as
    // 0..10 and 10..20, do not overlap, and an empty rectangle overlaps nothing.
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) && std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

bool PointInRect(const TRect& r, TPoint p)
{
    // With right and bottom excluded, a point on the border between two adjoining rectangles
    // belongs to just one of them.
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}
