// The keyboard help overlay drawn over the map.
#pragma once

#include <windows.h>

#include "map/uMapColors.h"
#include "viewer/uViewerState.h"

// Draws the help box centred in mapR when s.HelpVisible and the area is large
// enough; otherwise nothing.
void DrawHelpOverlay(const TViewerState& s, HDC dc, const TRect& mapR, const TMapColors& colors);
