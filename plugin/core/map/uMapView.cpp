#include "map/uMapView.h"

#include "map/uMarkerBox.h"
#include "map/uProjection.h"

bool ZoomAtPoint(TMapView& v, double pointX, double pointY, std::int32_t delta)
{
    const double worldX = v.ToWorldX(pointX);
    const double worldY = v.ToWorldY(pointY);
    if (delta > 0 && v.Zoom < MaxViewZoom) {
        ++v.Zoom;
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

bool PreviewCentre(const TPinshotList& photos, const TGeoOptions& options, std::int32_t zoom, std::int32_t index,
                   double& centerX, double& centerY)
{
    if (index < 0 || index >= photos.Count()) return false;
    const TPinshot& photo = photos.GetPhoto(index);
    if (!photo.HasPosition) return false;
    const bool fanOut = !options.LabelCollisionAvoidance;
    const std::int32_t shift = fanOut ? FanOutShift(index) : 0;
    // The sizes only after the pixels: a worker may be publishing them now.
    std::int32_t tw = EmptyThumbSize, th = EmptyThumbSize;
    if (options.ShowThumbnails != PreviewOff && photo.Thumbnail.load(std::memory_order_acquire)) {
        tw = photo.ThumbWidth;
        th = photo.ThumbHeight;
    }
    // the thumbnail sits Gap plus half the box margin right of the anchor
    centerX = LonToX(photo.Longitude, zoom) + shift + (Gap + BoxMarginNoName / 2) + tw * 0.5;
    centerY = LatToY(photo.Latitude, zoom);
    if (fanOut) centerY += -shift - (th / 2) - 1 + th * 0.5;
    return true;
}
