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
// Text at top-left x, y with a halo in haloColor around it; nothing when empty.
void DrawHaloText(HDC dc, int x, int y, std::u16string_view text, COLORREF textColor, COLORREF haloColor);
// A one-pixel line over a five-pixel halo line.
void DrawHaloLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF lineColor, COLORREF haloColor);
// Where painting puts the provider's credit (empty when hidden).
TRect ViewerAttributionRect(const TViewerState& s);
// Measures names in the viewer's layout font, as painting does.
TTextMeasure ViewerTextMeasure(const TViewerState& s);
