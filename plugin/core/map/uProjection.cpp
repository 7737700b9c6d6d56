/*
 * Converts between degrees and world pixels, where the world is 256 * 2^zoom pixels wide and y
 * grows southwards from the northern edge. FitView gathers the bounds of photos and tracks, then
 * tries zooms upwards with the same conversions until the content outgrows the map rectangle.
 */
#include "map/uProjection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "model/uTrack.h"

namespace {

// 2^zoom, exact; built from the bits for speed, since the layout projects
// every photo.
double PowerOfTwo(std::int32_t zoom)
{
    // Puts the biased exponent above the 52 mantissa bits: zoom 3 gives 1026 << 52, which is 8.0.
    // Outside the normal exponent range this encoding fails, so ldexp takes over.
    if (zoom >= -1022 && zoom <= 1023) return std::bit_cast<double>(static_cast<std::uint64_t>(zoom + 1023) << 52);
    return std::ldexp(1.0, zoom);
}

}  // namespace

double LonToX(double lon, std::int32_t zoom)
{
    return ((lon + 180) / 360 * 256) * PowerOfTwo(zoom);
}

double LatToY(double lat, std::int32_t zoom)
{
    // At a pole s would be 1 or -1 and the logarithm below infinite.
    if (lat < -MaxMercatorLatitude) lat = -MaxMercatorLatitude;
    if (lat > MaxMercatorLatitude) lat = MaxMercatorLatitude;
    const double s = std::sin(lat * std::numbers::pi / 180);
    return (0.5 - std::log((1 + s) / (1 - s)) * 0.25 / std::numbers::pi) * 256 * PowerOfTwo(zoom);
}

double XToLon(double x, std::int32_t zoom)
{
    return x / (PowerOfTwo(zoom) * 256) * 360 - 180;
}

double YToLat(double y, std::int32_t zoom)
{
    const double n = std::numbers::pi * (1 - 2 * y / (256 * PowerOfTwo(zoom)));
    return std::atan2(std::sinh(n), 1.0) * 180 / std::numbers::pi;
}

std::int32_t TileZoom(const TGeoOptions& options, std::int32_t mapStyle, std::int32_t zoom)
{
    const int count = std::clamp(options.MapTypeCount, 1, 3);
    // Count is at least 1, so the index stays valid: with two map types, mapStyle 5 gives position
    // 1.
    const int position = std::clamp(mapStyle, 0, count - 1);
    const int style = std::min<int>(options.MapTypeOrder[position], 2);
    return std::min(zoom, options.StyleMaxZoom[style]);
}

namespace {

// Bounds of the positioned photos and of the tracks.
TGeoBounds ContentBounds(const TPinshotList& photos)
{
    TGeoBounds bounds;
    for (int i = 0; i < photos.Count(); ++i) {
        const TPinshot& p = photos.GetPhoto(i);
        if (p.HasPosition) bounds.Include({p.Latitude, p.Longitude});
    }
    for (const TTrack& track : photos.Tracks) {
        const TGeoBounds b = TrackBounds(track);
        if (b.Empty()) continue;
        bounds.Include({b.South, b.West});
        bounds.Include({b.North, b.East});
    }
    return bounds;
}

}  // namespace

TMapView FitView(const TPinshotList& photos, const TRect& mapR, std::int32_t initialZoom, std::int32_t dpi)
{
    TMapView view;
    view.Area = mapR;
    view.Dpi = dpi;
    const TGeoBounds bounds = ContentBounds(photos);
    if (bounds.Empty()) {
        view.Zoom = 3;
        view.CenterX = LonToX(-30, 3);
        view.CenterY = LatToY(12, 3);
        return view;
    }
    const double minLat = bounds.South, maxLat = bounds.North, minLon = bounds.West, maxLon = bounds.East;
    // The room in screen pixels, as world pixels at the view's scale.
    const std::int32_t margins = Scaled(view, 100);
    // A rectangle smaller than two margins still gets positive room: at 96 DPI, a width of 150
    // counts as 100, not 50.
    const double width = std::max(margins, mapR.Right - mapR.Left - margins) / view.Scale();
    const double height = std::max(margins, mapR.Bottom - margins) / view.Scale();
    int best = 3;
    for (int z = 3; z <= initialZoom; ++z) {
        const double dx = std::fabs(LonToX(maxLon, z) - LonToX(minLon, z));
        const double dy = std::fabs(LatToY(minLat, z) - LatToY(maxLat, z));
        // Spans double with each zoom, so the first misfit ends the search. A single photo spans 0
        // and reaches initialZoom.
        if (width >= dx && height >= dy) best = z;
        else break;
    }
    view.Zoom = best;
    view.CenterX = (LonToX(minLon, best) + LonToX(maxLon, best)) * 0.5;
    // Averaged in pixels, not degrees, because Mercator y is not linear in latitude; north and
    // south margins come out equal.
    view.CenterY = (LatToY(maxLat, best) + LatToY(minLat, best)) * 0.5;
    return view;
}
