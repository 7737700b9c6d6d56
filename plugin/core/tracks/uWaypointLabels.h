// Where waypoint labels may go: a label is drawn only where it covers no label
// drawn before it, and at most MaxWaypointLabels per paint, which also bounds
// the checks.
#pragma once

#include <cstddef>
#include <vector>

#include "model/uGeometry.h"

inline constexpr std::size_t MaxWaypointLabels = 256;

class TLabelSpace {
public:
    bool Full() const { return taken_.size() >= MaxWaypointLabels; }
    // True, and r taken, when r overlaps no rectangle taken before and the
    // space is not full.
    bool Take(const TRect& r);

private:
    std::vector<TRect> taken_;
};
