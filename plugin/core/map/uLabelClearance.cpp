/*
 * Finds names that later painting would hide, using a grid of marked cells. ClearPhotoNames marks
 * the bubbles, then walks the photos from last painted to first, testing each name against what is
 * marked so far. MarkerCover instead marks everything in one pass, for labels that lie beneath the
 * markers.
 */
#include "map/uLabelClearance.h"

#include <algorithm>

#include "map/uMarkerBox.h"

namespace {

// Bounds the map to 131072 one-byte cells. A 1920 x 1080 area fits with 480 x 270 = 129600 cells
// of 4 pixels; 2560 x 1440 would need 230400, so its cells grow to 8 pixels.
constexpr std::int64_t MaxCoverCells = 1 << 17;

bool IsCollapsedBubble(const TMarkerCluster& cluster, std::int32_t expandedClusterPhoto)
{
    return cluster.Members.size() > 1 && !ClusterIsExpanded(cluster, expandedClusterPhoto);
}

void CoverBubbles(const TMarkerScene& scene, const TMarkerClusters& clusters, TCoverMap& cover)
{
    for (const TMarkerCluster& cluster : clusters)
        if (IsCollapsedBubble(cluster, scene.ExpandedClusterPhoto)) cover.Cover(ClusterMarkerRect(cluster, scene.View.Dpi));
}

}  // namespace

// Cells of 4 x 4 pixels, or larger for huge areas.
TCoverMap::TCoverMap(const TRect& area) : grid_(area, 2, MaxCoverCells)
{
    // An empty area gives no cells; Range then returns false, so Cover and Covered do not index
    // the vector.
    cells_.assign(static_cast<std::size_t>(grid_.CellCount()), 0);
}

void TCoverMap::Cover(const TRect& r)
{
    TCellRange c;
    if (!grid_.Range(r, c)) return;
    // Cells are stored row by row, and the column range is inclusive, hence the + 1 in the count.
    for (std::int64_t row = c.Row0; row <= c.Row1; ++row)
        std::fill_n(cells_.begin() + row * grid_.Cols() + c.Col0, c.Col1 - c.Col0 + 1, std::uint8_t{1});
}

bool TCoverMap::Covered(const TRect& r) const
{
    TCellRange c;
    if (!grid_.Range(r, c)) return false;
    for (std::int64_t row = c.Row0; row <= c.Row1; ++row) {
        const auto first = cells_.begin() + row * grid_.Cols();
        if (std::any_of(first + c.Col0, first + c.Col1 + 1, [](std::uint8_t cell) { return cell != 0; })) return true;
    }
    return false;
}

TRect PhotoNameRect(const TMarkerPlacement& p, std::int32_t dpi)
{
    const TRect& box = p.LabelRect;
    // Clamped so that a wide thumbnail yields an empty rectangle, not an inverted one; Covered is
    // false for it.
    return {std::min(box.Left + ScaleForDpi(BoxMarginHeight, dpi) / 2 + p.ThumbWidth, box.Right), box.Top, box.Right,
            box.Bottom};
}

void ClearPhotoNames(const TMarkerScene& scene, const TMarkerClusters& clusters, TMarkerPlacements& placements)
{
    TCoverMap cover(scene.View.Area);
    CoverBubbles(scene, clusters, cover);
    const std::int32_t dpi = scene.View.Dpi;
    // Backwards through the painting order: what is marked was painted later.
    const auto clear = [&](TMarkerPlacement& p) {
        if (!p.Valid) return;
        cover.Cover(PhotoDotRect(p.AnchorX, p.AnchorY, dpi));  // its own dot comes after its box
        // Boxes themselves are not marked here, so a name under another photo's box still counts
        // as shown.
        if (p.DrawBox) p.NameShown = !cover.Covered(PhotoNameRect(p, dpi));
    };
    const auto count = static_cast<std::int32_t>(placements.size());
    // An index out of range becomes -1, and the loop below then handles every photo.
    const std::int32_t selected = scene.Selected >= 0 && scene.Selected < count ? scene.Selected : -1;
    if (selected >= 0) clear(placements[static_cast<std::size_t>(selected)]);
    for (std::int32_t i = count - 1; i >= 0; --i)
        if (i != selected) clear(placements[static_cast<std::size_t>(i)]);
}

TCoverMap MarkerCover(const TMarkerScene& scene, const TMarkerClusters& clusters,
                      const TMarkerPlacements& placements)
{
    TCoverMap cover(scene.View.Area);
    CoverBubbles(scene, clusters, cover);
    for (const TMarkerPlacement& p : placements) {
        if (!p.Valid) continue;
        cover.Cover(PhotoDotRect(p.AnchorX, p.AnchorY, scene.View.Dpi));
        // The whole box counts, thumbnail included, unlike the name part tested in
        // ClearPhotoNames.
        if (p.DrawBox) cover.Cover(p.LabelRect);
    }
    return cover;
}
