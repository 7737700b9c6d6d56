// Text and lines with a halo, so that they stay readable on any map: the
// map's labels, the scale bar, the leader lines and the track waypoints.
#pragma once

#include <windows.h>

#include <string_view>

// Text at top-left x, y with a halo in haloColor around it, 2 pixels wide at
// 96 DPI and scaled to dpi; nothing when empty.
void DrawHaloText(HDC dc, int x, int y, std::u16string_view text, COLORREF textColor, COLORREF haloColor,
                  int dpi = 96);
// A one-pixel line over a five-pixel halo line (at 96 DPI, scaled to dpi).
void DrawHaloLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF lineColor, COLORREF haloColor, int dpi = 96);
