// Drawing the map tiles of a viewer with GDI.
#pragma once

#include <windows.h>

#include "viewer/uViewerState.h"

// Draws the loaded tiles of the current style and tile zoom into dc, placed
// for the map area mapR, each at 256 pixels scaled to the viewer's DPI (a
// smoothly scaled copy kept with the tile); tiles beyond the maximum zoom are
// enlarged by pixel replication. Only what lies inside dc's clip box is copied.
void DrawTiles(const TViewerState& s, HDC dc, const TRect& mapR);
