// Painting the tracks of the shown source under the markers: lines thinned
// for the zoom (decimated until a worker has thinned them), waypoints as small
// squares with names where they do not cover each other.
#pragma once

#include <windows.h>

#include "map/uMapColors.h"
#include "viewer/uViewerState.h"

// Track colour of the theme: the light or the dark setting.
COLORREF TrackColor(const TViewerState& s, bool dark);
void DrawTracks(const TViewerState& s, HDC dc, const TRect& mapR, const TMapColors& colors, bool dark);
