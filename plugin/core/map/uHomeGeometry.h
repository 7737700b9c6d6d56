// Where the home icon lies on screen, before any drawing. Measures are given
// at 96 DPI and scaled to the window's DPI.
#pragma once

#include <cstdint>

#include "map/uMapView.h"
#include "settings/uOptions.h"

// True when options.HomeValid and the home, taken at its copy nearest to the
// view, lies within 24 scaled pixels of the view's Area; then (x, y) is its
// screen point and marker the icon's rectangle (right and bottom exclusive).
bool HomeMarkerGeometry(const TMapView& view, const TGeoOptions& options, std::int32_t dpi, TRect& marker,
                        std::int32_t& x, std::int32_t& y);
