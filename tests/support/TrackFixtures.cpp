/*
 * Computes the line in world pixels, then converts each point back to latitude and longitude.
 */
#include "TrackFixtures.h"

#include "map/uProjection.h"

std::vector<TGeoPoint> ZigZagTrack(std::size_t points, std::int32_t zoom)
{
    const double x0 = LonToX(11.5, zoom), y0 = LatToY(30.0, zoom);
    std::vector<TGeoPoint> line;
    line.reserve(points);
    for (std::size_t i = 0; i < points; ++i) {
        const double offset = static_cast<double>(i);
        // World y grows southward: point 3 lies 6 pixels east and 3 south.
        line.push_back({YToLat(y0 + (i % 2 ? offset : -offset), zoom), XToLon(x0 + 2 * offset, zoom)});
    }
    return line;
}
