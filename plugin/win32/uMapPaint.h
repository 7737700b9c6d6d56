// Painting the map viewer: the whole frame off screen, then one copy.
#pragma once

#include <windows.h>

#include <string_view>

#include "map/uMapColors.h"
#include "map/uMarkerLayout.h"
#include "viewer/uViewerState.h"

// The dark palette, or the light one read from the current system colours.
TMapColors BuildMapColors(bool dark);
// Paints the viewer's whole client area into dc through an off-screen bitmap.
void PaintBuffered(const TViewerState& s, HDC dc);
// Draws one frame, every layer from background to help overlay, into dc.
void DrawViewer(const TViewerState& s, HDC dc);
// Where painting puts the provider's credit (empty when hidden).
TRect ViewerAttributionRect(const TViewerState& s);
// Measures names in the viewer's layout font, as painting does.
TTextMeasure ViewerTextMeasure(const TViewerState& s);
