/*
 * Projects the home position to the screen and builds the icon's rectangle around it; the outputs
 * stay untouched when it returns false.
 */
#include "map/uHomeGeometry.h"

#include <cmath>

#include "map/uMapView.h"
#include "map/uMarkerClustering.h"
#include "map/uProjection.h"

bool HomeMarkerGeometry(const TMapView& view, const TGeoOptions& options, std::int32_t dpi, TRect& marker,
                        std::int32_t& x, std::int32_t& y)
{
    if (!options.HomeValid) return false;
    const TRect& mapR = view.Area;
    const double worldSize = std::ldexp(256.0, view.Zoom);
    double homeX = LonToX(options.HomeLongitude, view.Zoom);
    // Shifts by whole worlds: with a world of 512, centre 500 and home 10, 490 / 512 rounds to 1
    // and home moves to 522.
    homeX += RoundHalfEven((view.CenterX - homeX) / worldSize) * worldSize;
    const double sx = view.ToScreenX(homeX);
    const double sy = view.ToScreenY(LatToY(options.HomeLatitude, view.Zoom));
    const int margin = ScaleForDpi(24, dpi);
    // Rejecting non-finite and distant values first keeps the integer conversions below in range.
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx < mapR.Left - margin || sx > mapR.Right + margin ||
        sy < mapR.Top - margin || sy > mapR.Bottom + margin)
        return false;
    x = static_cast<std::int32_t>(RoundHalfEven(sx));
    y = static_cast<std::int32_t>(RoundHalfEven(sy));
    marker = TRect{x - ScaleForDpi(11, dpi), y - ScaleForDpi(22, dpi), x + ScaleForDpi(11, dpi) + 1,
                   y + ScaleForDpi(2, dpi) + 1};
    return true;
}
