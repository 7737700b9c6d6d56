// A plain transcription of the clustering and layout rules: every point is
// compared with every working cluster, every box candidate with every box
// taken. The fast implementation must give exactly these results; the
// benchmark times it beside the fast one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "map/uMarkerClustering.h"
#include "map/uMarkerLayout.h"
#include "map/uProjection.h"
#include "viewer/uViewerMap.h"

namespace plain {

// Default rounding mode: nearest, ties to even.
inline std::int32_t Round(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// Takes the eligible points in index order and lets each join the nearest cluster formed so far or
// start a new one, so the result depends on that order. Groups that stay too small are split up
// again at the end. Ineligible points keep -1 in clusterForPhoto and belong to no cluster.
inline void BuildMarkerClusters(const TMarkerPoints& points, const TMarkerEligibility& eligible, std::int32_t radius,
                                std::int32_t minimumCount, TMarkerIndexes& clusterForPhoto, TMarkerClusters& clusters)
{
    TMarkerClusters working;
    clusterForPhoto.assign(points.size(), -1);
    // Squared distances need 64 bits: an offset of 50,000 px already squares to 2.5 billion,
    // beyond the int32 range.
    const std::int64_t radiusSquared = static_cast<std::int64_t>(radius) * radius;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i >= eligible.size() || !eligible[i]) continue;
        const TMarkerPoint p = points[i];
        std::int32_t best = -1;
        std::int64_t bestDistance = 0;
        // A negative radius skips the search, so each eligible point starts its own cluster.
        // Radius 0 still joins points lying exactly on a centre.
        for (std::size_t j = 0; radius >= 0 && j < working.size(); ++j) {
            const std::int64_t dx = static_cast<std::int64_t>(p.X) - working[j].Center.X;
            const std::int64_t dy = static_cast<std::int64_t>(p.Y) - working[j].Center.Y;
            const std::int64_t d = dx * dx + dy * dy;
            // A distance equal to the radius counts as inside, and the strict comparison leaves a
            // tie with the earlier cluster.
            if (d <= radiusSquared && (best < 0 || d < bestDistance)) {
                best = static_cast<std::int32_t>(j);
                bestDistance = d;
            }
        }
        if (best < 0) {
            best = static_cast<std::int32_t>(working.size());
            working.push_back({p, {}});
        }
        // Taken only after the push_back above, which may move the elements and would leave an
        // earlier reference dangling.
        TMarkerCluster& c = working[static_cast<std::size_t>(best)];
        const std::int64_t n = static_cast<std::int64_t>(c.Members.size());
        // The running mean builds on the centre as already rounded, so rounding carries forward. X
        // values 10 and 11 give 10.5, rounded to 10; adding 12 gives (2 * 10 + 12) / 3 = 10.67, so
        // 11. For a new cluster n is 0 and the centre stays the point itself.
        c.Center.X = Round(static_cast<double>(n * c.Center.X + p.X) / static_cast<double>(n + 1));
        c.Center.Y = Round(static_cast<double>(n * c.Center.Y + p.Y) / static_cast<double>(n + 1));
        c.Members.push_back(static_cast<std::int32_t>(i));
        clusterForPhoto[i] = best;
    }
    minimumCount = std::max(minimumCount, 2);
    clusters.clear();
    for (const TMarkerCluster& c : working) {
        // Members of a group that is too small become single clusters at their own points, not at
        // the mean. This shifts the numbering, so clusterForPhoto is rewritten: with a minimum of
        // 3, groups {0, 2} and {1, 3, 4} become {0}, {2}, {1, 3, 4}, and photo 1 moves from
        // cluster 1 to 2.
        if (static_cast<std::int32_t>(c.Members.size()) < minimumCount) {
            for (const std::int32_t m : c.Members) {
                clusterForPhoto[static_cast<std::size_t>(m)] = static_cast<std::int32_t>(clusters.size());
                clusters.push_back({points[static_cast<std::size_t>(m)], {m}});
            }
        } else {
            for (const std::int32_t m : c.Members)
                clusterForPhoto[static_cast<std::size_t>(m)] = static_cast<std::int32_t>(clusters.size());
            clusters.push_back(c);
        }
    }
}

// Projects the photos to map pixels, clusters them, sets anchors for single photos and expanded
// clusters, then places label boxes one photo at a time. Members of a closed cluster keep Valid
// unset by this function.
inline void BuildMarkerLayout(const TViewerState& s, const TRect& mapR, const TTextMeasure& measure,
                              TMarkerPlacements& placements, TMarkerClusters& clusters)
{
    const std::int32_t count = s.Photos->Count();
    const auto photo = [&](std::int32_t i) -> const TPinshot& { return s.Photos->GetPhoto(i); };
    TMarkerPoints points(static_cast<std::size_t>(count));
    TMarkerEligibility eligible(static_cast<std::size_t>(count));
    placements.assign(static_cast<std::size_t>(count), {});
    std::vector<TRect> occupied;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!photo(i).HasPosition) continue;
        const double x = std::nearbyint(LonToX(photo(i).Longitude, s.Zoom) - s.CenterX + (mapR.Left + mapR.Right) * 0.5);
        const double y = std::nearbyint(LatToY(photo(i).Latitude, s.Zoom) - s.CenterY + mapR.Bottom * 0.5);
        // Photos a little outside the map still take part in clustering. The test runs on doubles,
        // before the casts, because far-off coordinates at a high zoom may not fit an int32.
        if (x < mapR.Left - 200 || x > mapR.Right + 200 || y < -100 || y > mapR.Bottom + 100) continue;
        points[static_cast<std::size_t>(i)] = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        eligible[static_cast<std::size_t>(i)] = true;
    }
    TMarkerIndexes clusterForPhoto;
    // With clustering switched off, the radius of -1 makes each photo a cluster of its own.
    plain::BuildMarkerClusters(points, eligible, s.Options.ClusterNearbyPhotos ? s.Options.ClusterRadiusPx : -1,
                        s.Options.ClusterMinPhotos, clusterForPhoto, clusters);
    for (const TMarkerCluster& c : clusters) {
        if (c.Members.size() == 1) {
            TMarkerPlacement& p = placements[static_cast<std::size_t>(c.Members[0])];
            p.AnchorX = c.Center.X;
            p.AnchorY = c.Center.Y;
        } else if (ClusterIsExpanded(c, s.ExpandedClusterPhoto)) {
            TMarkerPoints spider;
            GenerateSpiderPoints(static_cast<std::int32_t>(c.Members.size()), c.Center, spider, 96);
            for (std::size_t k = 0; k < c.Members.size(); ++k) {
                TMarkerPlacement& p = placements[static_cast<std::size_t>(c.Members[k])];
                // Spider points are kept 8 px inside the map, while the origin stays at the true
                // centre. With Left at 220, a point at X 215 moves to 228.
                p.AnchorX = std::min(std::max(spider[k].X, mapR.Left + 8), mapR.Right - 8);
                p.AnchorY = std::min(std::max(spider[k].Y, 8), mapR.Bottom - 8);
                p.OriginX = c.Center.X;
                p.OriginY = c.Center.Y;
                p.Spiderfied = true;
            }
        }
    }
    const bool selectedValid = s.Selected >= 0 && s.Selected < count;
    // Without a valid selection, the first positioned photo becomes active even if it lies outside
    // the map; in the active-only mode no box is then drawn.
    std::int32_t active = selectedValid ? s.Selected : -1;
    for (std::int32_t i = 0; active < 0 && i < count; ++i)
        if (photo(i).HasPosition) active = i;

    // Fills in one placement. Call order matters, since each box avoids those placed before it.
    // Calling it twice for a photo would reserve space twice or shift the anchor twice.
    const auto placePhoto = [&](std::int32_t index) {
        if (index < 0 || index >= count || !eligible[static_cast<std::size_t>(index)]) return;
        TMarkerPlacement& p = placements[static_cast<std::size_t>(index)];
        p.Valid = true;
        bool box;
        if (s.DisplayMode == 2) box = false;
        else if (s.DisplayMode == 1) box = index == s.Selected;
        else if (s.Options.ShowThumbnails == 0) box = false;
        else if (s.Options.ShowThumbnails == 2) box = index == active;
        else box = true;
        if (!box) return;
        const TPinshot& ph = photo(index);
        p.ThumbWidth = p.ThumbHeight = 12;
        if ((s.DisplayMode == 1 || s.Options.ShowThumbnails >= 1) && ph.Thumbnail != 0) {
            p.ThumbWidth = ph.ThumbWidth;
            p.ThumbHeight = ph.ThumbHeight;
        }
        const std::int32_t h = p.ThumbHeight + 6;
        std::int32_t w = p.ThumbWidth + 6;
        if (s.Options.ShowFileNames || s.DisplayMode == 1) {
            std::u16string name = ph.DisplayName;
            const std::size_t dot = name.rfind(u'.');
            if (dot != std::u16string::npos) name.erase(dot);
            const int measured = measure ? measure(name) : -1;
            // Without a usable measurement, 7 px per UTF-16 unit is assumed: "IMG_1" beside a 12
            // px thumbnail gives 35 + 12 + 12 = 59.
            w = measured >= 0 ? p.ThumbWidth + measured + 12
                              : 7 * static_cast<std::int32_t>(name.size()) + p.ThumbWidth + 12;
        }
        if (s.Options.LabelCollisionAvoidance) {
            // Candidate 0 is the fallback if none of the 110 fits. It may then overlap or leave
            // the map, yet it is still recorded as occupied.
            p.LabelRect = MarkerRectAt(p.AnchorX, p.AnchorY, w, h, 0, 96);
            for (std::int32_t c = 0; c < 110; ++c) {
                const TRect r = MarkerRectAt(p.AnchorX, p.AnchorY, w, h, c, 96);
                const bool fits = r.Left >= mapR.Left && r.Top >= 0 && r.Right <= mapR.Right && r.Bottom <= mapR.Bottom;
                if (fits && std::none_of(occupied.begin(), occupied.end(),
                                         [&](const TRect& o) { return RectsOverlap(o, r); })) {
                    p.LabelRect = r;
                    break;
                }
            }
            occupied.push_back(p.LabelRect);
        } else {
            // Staggers the markers by index instead: photo 7 moves 16 px right and 16 px up,
            // anchor included.
            const std::int32_t k = (index % 5) * 8;
            p.AnchorX += k;
            p.AnchorY -= k;
            p.LabelRect = MarkerRectAt(p.AnchorX, p.AnchorY, w, h, 0, 96);
        }
        p.DrawBox = true;
    };

    const auto isOpen = [&](const TMarkerCluster& c) { return c.Members.size() == 1 || ClusterIsExpanded(c, s.ExpandedClusterPhoto); };
    // The selected photo goes first, so it has first choice of label position. It is skipped if it
    // is off the map or inside a closed cluster.
    if (selectedValid && clusterForPhoto[static_cast<std::size_t>(s.Selected)] >= 0 &&
        isOpen(clusters[static_cast<std::size_t>(clusterForPhoto[static_cast<std::size_t>(s.Selected)])]))
        placePhoto(s.Selected);
    // The rest follow in cluster order, leaving out the selected photo because it has had its
    // turn.
    for (const TMarkerCluster& c : clusters)
        if (isOpen(c))
            for (const std::int32_t m : c.Members)
                if (m != s.Selected) placePhoto(m);
}

}  // namespace plain
