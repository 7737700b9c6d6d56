#include "map/uLabelClearance.h"

#include <algorithm>

#include "map/uMarkerBox.h"

namespace {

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

TCoverMap::TCoverMap(const TRect& area) : area_(area)
{
    if (area.Right <= area.Left || area.Bottom <= area.Top) return;
    const std::int64_t width = static_cast<std::int64_t>(area.Right) - area.Left;
    const std::int64_t height = static_cast<std::int64_t>(area.Bottom) - area.Top;
    for (;;) {
        cols_ = ((width - 1) >> shift_) + 1;
        rows_ = ((height - 1) >> shift_) + 1;
        if (cols_ * rows_ <= MaxCoverCells) break;
        ++shift_;
    }
    cells_.assign(static_cast<std::size_t>(cols_ * rows_), 0);
}

bool TCoverMap::CellRange(const TRect& r, std::int64_t& col0, std::int64_t& col1, std::int64_t& row0,
                          std::int64_t& row1) const
{
    if (cells_.empty() || !RectsOverlap(r, area_)) return false;
    col0 = (std::max(r.Left, area_.Left) - static_cast<std::int64_t>(area_.Left)) >> shift_;
    col1 = (std::min(r.Right, area_.Right) - 1 - static_cast<std::int64_t>(area_.Left)) >> shift_;
    row0 = (std::max(r.Top, area_.Top) - static_cast<std::int64_t>(area_.Top)) >> shift_;
    row1 = (std::min(r.Bottom, area_.Bottom) - 1 - static_cast<std::int64_t>(area_.Top)) >> shift_;
    return true;
}

void TCoverMap::Cover(const TRect& r)
{
    std::int64_t col0, col1, row0, row1;
    if (!CellRange(r, col0, col1, row0, row1)) return;
    for (std::int64_t row = row0; row <= row1; ++row)
        std::fill_n(cells_.begin() + row * cols_ + col0, col1 - col0 + 1, std::uint8_t{1});
}

bool TCoverMap::Covered(const TRect& r) const
{
    std::int64_t col0, col1, row0, row1;
    if (!CellRange(r, col0, col1, row0, row1)) return false;
    for (std::int64_t row = row0; row <= row1; ++row) {
        const auto first = cells_.begin() + row * cols_;
        if (std::any_of(first + col0, first + col1 + 1, [](std::uint8_t c) { return c != 0; })) return true;
    }
    return false;
}

TRect PhotoNameRect(const TMarkerPlacement& p, std::int32_t dpi)
{
    const TRect& box = p.LabelRect;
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
        if (p.DrawBox) p.NameShown = !cover.Covered(PhotoNameRect(p, dpi));
    };
    const auto count = static_cast<std::int32_t>(placements.size());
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
        if (p.DrawBox) cover.Cover(p.LabelRect);
    }
    return cover;
}
