#include "uMapView.h"

#include "uMarkerBox.h"
#include "uProjection.h"

TRect MapAreaRect(const TViewerState& s)
{
    TRect r;
    GetMapClientRect(s, r);
    r.Left = SidebarAreaWidth(s);
    return r;
}

TMapView MapViewOf(const TViewerState& s, const TRect& mapR)
{
    TMapView v;
    v.CenterX = s.CenterX;
    v.CenterY = s.CenterY;
    v.Zoom = s.Zoom;
    v.Area = mapR;
    return v;
}

TMapView MapViewOf(const TViewerState& s) { return MapViewOf(s, MapAreaRect(s)); }

void ApplyMapView(TViewerState& s, const TMapView& v)
{
    s.CenterX = v.CenterX;
    s.CenterY = v.CenterY;
    s.Zoom = v.Zoom;
}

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

bool PreviewCentre(const TViewerState& s, std::int32_t index, double& centerX, double& centerY)
{
    if (index < 0 || index >= s.Photos->Count()) return false;
    const TPinshot& photo = s.Photos->GetPhoto(index);
    if (!photo.HasPosition) return false;
    const bool fanOut = !s.Options.LabelCollisionAvoidance;
    const std::int32_t shift = fanOut ? FanOutShift(index) : 0;
    std::int32_t tw = photo.ThumbWidth, th = photo.ThumbHeight;
    if (s.Options.ShowThumbnails == PreviewOff || !photo.Thumbnail.load(std::memory_order_acquire))
        tw = th = EmptyThumbSize;
    // the thumbnail sits Gap plus half the box margin right of the anchor
    centerX = LonToX(photo.Longitude, s.Zoom) + shift + (Gap + BoxMarginNoName / 2) + tw * 0.5;
    centerY = LatToY(photo.Latitude, s.Zoom);
    if (fanOut) centerY += -shift - (th / 2) - 1 + th * 0.5;
    return true;
}
