// Painting the tracks of the shown source under the markers: lines thinned
// for the zoom (decimated until a worker has thinned them), waypoints as small
// squares with names where they cover neither each other nor the markers
// painted over them.
#pragma once

#include <windows.h>

#include "map/uLabelClearance.h"
#include "map/uMapColors.h"
#include "viewer/uViewerState.h"

// Track colour of the theme: the light or the dark setting.
COLORREF TrackColor(const TViewerState& s, bool dark);
// markers: what the markers will paint over the tracks (MarkerCover).
void DrawTracks(const TViewerState& s, HDC dc, const TRect& mapR, const TMapColors& colors, bool dark,
                const TCoverMap& markers);
