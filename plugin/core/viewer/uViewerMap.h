// The map of one viewer: its view, marker scene and texts taken from the
// viewer state, for the map functions that take plain values.
#pragma once

#include <cstdint>
#include <string>

#include "map/uMapView.h"
#include "map/uMarkerLayout.h"
#include "model/uGeometry.h"
#include "viewer/uViewerState.h"

// The map area of the viewer: GetMapClientRect with Left at SidebarAreaWidth.
TRect MapAreaRect(const TViewerState& s);
// The viewer's centre and zoom over mapR, or over its map area.
TMapView MapViewOf(const TViewerState& s, const TRect& mapR);
TMapView MapViewOf(const TViewerState& s);
// Stores the view's centre and zoom into s.
void ApplyMapView(TViewerState& s, const TMapView& v);
// Sets the view that fits every positioned photo and track into the map area.
void FitState(TViewerState& s);
// The style shown (ShownMapStyle of the viewer's MapStyle).
std::int32_t ShownMapStyle(const TViewerState& s);
// The photos, settings, view over mapR (or the map area) and the viewer's
// selection, opened cluster and display mode.
TMarkerScene MarkerSceneOf(const TViewerState& s, const TRect& mapR);
TMarkerScene MarkerSceneOf(const TViewerState& s);
// The coordinate line of the viewer's view, style and active photo.
std::u16string CoordinateLineText(const TViewerState& s, char16_t decimalSeparator);
