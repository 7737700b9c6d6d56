/*
 * Scales sizes to the window's DPI, zooms a view by one wheel step, and finds the point to centre
 * on for a photo's preview. Centres are world pixels that hold for one zoom level only. Offsets on
 * screen are therefore divided by the view's scale before they are added.
 */
#include "map/uMapView.h"

#include <cstdlib>

#include "map/uMarkerBox.h"
#include "map/uProjection.h"

std::int32_t ScaleForDpi(std::int32_t v, std::int32_t dpi)
{
    // 64 bits keep the product from overflowing. Rounding works on the absolute value, so 5 at 144
    // DPI gives 7.5 and then 8, and -5 gives -8.
    const std::int64_t product = static_cast<std::int64_t>(v) * dpi;
    const std::int64_t scaled = (std::llabs(product) + 48) / 96;
    return static_cast<std::int32_t>(product < 0 ? -scaled : scaled);
}

bool ZoomAtPoint(TMapView& v, double pointX, double pointY, std::int32_t delta)
{
    const double worldX = v.ToWorldX(pointX);
    const double worldY = v.ToWorldY(pointY);
    if (delta > 0 && v.Zoom < MaxViewZoom) {
        ++v.Zoom;
        // The world doubles in size with each level, so the same place has twice the coordinate;
        // zooming out halves it.
        v.CenterX = 2 * worldX;
        v.CenterY = 2 * worldY;
        return true;
    }
    if (delta < 0 && v.Zoom > MinViewZoom) {
        --v.Zoom;
        v.CenterX = 0.5 * worldX;
        v.CenterY = 0.5 * worldY;
        return true;
    }
    return false;
}

bool PreviewCentre(const TPinshotList& photos, const TGeoOptions& options, const TMapView& view, std::int32_t index,
                   double& centerX, double& centerY)
{
    const std::int32_t zoom = view.Zoom;
    const std::int32_t dpi = view.Dpi;
    if (index < 0 || index >= photos.Count()) return false;
    const TPinshot& photo = photos.GetPhoto(index);
    if (!photo.HasPosition) return false;
    const bool fanOut = !options.LabelCollisionAvoidance;
    const std::int32_t shift = fanOut ? FanOutShift(index, dpi) : 0;
    // The sizes only after the pixels: a worker may be publishing them now.
    std::int32_t tw = ScaleForDpi(EmptyThumbSize, dpi), th = tw;
    if (options.ShowThumbnails != PreviewOff && photo.Thumbnail.load(std::memory_order_acquire)) {
        tw = photo.ThumbWidth;
        th = photo.ThumbHeight;
    }
    // the thumbnail sits Gap plus half the box margin right of the anchor;
    // screen offsets become world offsets at the view's scale
    const double scale = view.Scale();
    // An empty thumbnail at 96 DPI gives 8 + 3 + 6 = 17 pixels; at 192 DPI it is 34 screen pixels,
    // again 17 world pixels.
    centerX = LonToX(photo.Longitude, zoom) +
              (shift + ScaleForDpi(Gap, dpi) + ScaleForDpi(BoxMarginNoName, dpi) / 2 + tw * 0.5) / scale;
    centerY = LatToY(photo.Latitude, zoom);
    if (fanOut) centerY += (-shift - (th / 2) - 1 + th * 0.5) / scale;
    return true;
}
