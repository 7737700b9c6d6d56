/*
 * Grants label space first come, first served: a refused rectangle is not recorded and so blocks
 * no later label.
 */
#include "tracks/uWaypointLabels.h"

#include <algorithm>

namespace {

bool Overlap(const TRect& a, const TRect& b)
{
    // Strict comparisons let rectangles that merely share an edge count as separate.
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

}  // namespace

bool TLabelSpace::Take(const TRect& r)
{
    if (Full() || (drawnOver_ && drawnOver_->Covered(r)) ||
        std::any_of(taken_.begin(), taken_.end(), [&r](const TRect& t) { return Overlap(r, t); }))
        return false;
    taken_.push_back(r);
    return true;
}
