/*
 * Adapts the viewer state to map functions that work on plain values. MapAreaRect supplies the
 * rectangle for the overloads without one, MapViewOf packs centre, zoom and DPI with it, and
 * ApplyMapView writes back only centre and zoom, because area and DPI belong to the window.
 */
#include "viewer/uViewerMap.h"

#include "map/uMapLabels.h"
#include "map/uProjection.h"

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
    v.Dpi = s.Dpi;
    return v;
}

TMapView MapViewOf(const TViewerState& s) { return MapViewOf(s, MapAreaRect(s)); }

void ApplyMapView(TViewerState& s, const TMapView& v)
{
    s.CenterX = v.CenterX;
    s.CenterY = v.CenterY;
    s.Zoom = v.Zoom;
}

// Photos must not be null here. The current centre and zoom are not passed on, so the fit does not
// depend on them.
void FitState(TViewerState& s) { ApplyMapView(s, FitView(*s.Photos, MapAreaRect(s), s.Options.InitialZoom, s.Dpi)); }

std::int32_t ShownMapStyle(const TViewerState& s) { return ShownMapStyle(s.Options, s.MapStyle); }

TMarkerScene MarkerSceneOf(const TViewerState& s, const TRect& mapR)
{
    return {*s.Photos, s.Options, MapViewOf(s, mapR), s.Selected, s.ExpandedClusterPhoto, s.DisplayMode, s.Timeline.Range};
}

TMarkerScene MarkerSceneOf(const TViewerState& s) { return MarkerSceneOf(s, MapAreaRect(s)); }

std::u16string CoordinateLineText(const TViewerState& s, char16_t decimalSeparator)
{
    return CoordinateLineText(MapViewOf(s), ShownMapStyle(s), s.Photos.get(), s.Selected, decimalSeparator);
}
