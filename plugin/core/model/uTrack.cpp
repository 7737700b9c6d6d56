#include "model/uTrack.h"

#include <algorithm>

void TGeoBounds::Include(const TGeoPoint& p)
{
    South = std::min(South, p.Latitude);
    North = std::max(North, p.Latitude);
    West = std::min(West, p.Longitude);
    East = std::max(East, p.Longitude);
}

TGeoBounds TrackBounds(const TTrack& track)
{
    TGeoBounds bounds;
    for (const auto& line : track.Lines)
        for (const TGeoPoint& p : line) bounds.Include(p);
    for (const TWaypoint& w : track.Waypoints) bounds.Include(w.Position);
    return bounds;
}
