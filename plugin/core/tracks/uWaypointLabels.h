// Where waypoint labels may go: a label is drawn only where it covers no label
// drawn before it and no marker will be drawn over it, and at most
// MaxWaypointLabels per paint, which also bounds the checks.
#pragma once

#include <cstddef>
#include <vector>

#include "map/uLabelClearance.h"
#include "model/uGeometry.h"

inline constexpr std::size_t MaxWaypointLabels = 256;

class TLabelSpace {
public:
    TLabelSpace() = default;
    // drawnOver (kept by reference) holds what is painted after the labels.
    explicit TLabelSpace(const TCoverMap& drawnOver) : drawnOver_(&drawnOver) {}

    bool Full() const { return taken_.size() >= MaxWaypointLabels; }
    // True, and r taken, when r overlaps no rectangle taken before nor what
    // is drawn over the labels, and the space is not full.
    bool Take(const TRect& r);

private:
    std::vector<TRect> taken_;
    const TCoverMap* drawnOver_ = nullptr;
};
