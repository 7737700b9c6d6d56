// Spherical Web Mercator on 256-pixel tiles, the tile zoom of a map style and
// the view that fits all positioned photos.
#pragma once

#include <cstdint>

#include "map/uMapView.h"
#include "model/uPinshotTypes.h"
#include "settings/uOptions.h"

double LonToX(double lon, std::int32_t zoom);
double LatToY(double lat, std::int32_t zoom);
double XToLon(double x, std::int32_t zoom);
double YToLat(double y, std::int32_t zoom);
// The smaller of zoom and the highest zoom of the map style at position
// mapStyle of the settings' style order.
std::int32_t TileZoom(const TGeoOptions& options, std::int32_t mapStyle, std::int32_t zoom);
// The view over mapR at dpi, at most initialZoom, that shows every positioned
// photo and every track within a margin of 50 scaled pixels on each side.
TMapView FitView(const TPinshotList& photos, const TRect& mapR, std::int32_t initialZoom, std::int32_t dpi);
