// Labels clear of what is painted over them. Photo dots and cluster bubbles
// are painted after the names in the photos' boxes, and all markers after the
// waypoints' names: a name they would cover is left out instead. What is
// painted over is kept as a coarse map of covered cells, so that marking a
// rectangle and asking about one cost a bounded amount each, however many
// markers there are.
#pragma once

#include <cstdint>
#include <vector>

#include "map/uCellGrid.h"
#include "map/uMarkerLayout.h"
#include "model/uGeometry.h"

class TCoverMap {
public:
    TCoverMap() = default;
    // The area outside which nothing is marked and nothing counts as covered.
    explicit TCoverMap(const TRect& area);

    void Cover(const TRect& r);
    // True when r reaches a cell that a covered rectangle reaches: clear
    // labels keep up to a cell's width (a few pixels) from what is covered.
    bool Covered(const TRect& r) const;

private:
    TCellGrid grid_;
    std::vector<std::uint8_t> cells_;
};

// The part of a photo's box the name is written in: right of the thumbnail.
TRect PhotoNameRect(const TMarkerPlacement& p, std::int32_t dpi);

// Sets NameShown of each placement with a box: false when a dot or cluster
// bubble painted after the box (the photos in painting order, the selected
// one last, then the bubbles) reaches its name.
void ClearPhotoNames(const TMarkerScene& scene, const TMarkerClusters& clusters, TMarkerPlacements& placements);

// Everything the markers paint (dots, boxes, collapsed cluster bubbles) as a
// cover map of the scene's map rectangle: for labels painted before them.
TCoverMap MarkerCover(const TMarkerScene& scene, const TMarkerClusters& clusters,
                      const TMarkerPlacements& placements);
