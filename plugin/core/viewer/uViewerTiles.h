// The tile list (tiles/uTileList) of a viewer state: the tile view of its
// style and map area, and the window's tile step.
#pragma once

#include "model/uGeometry.h"
#include "tiles/uTileList.h"
#include "viewer/uViewerState.h"

// A URL template's "{r}" as the screen's scale asks: "@2x" (the provider's
// high-resolution tiles) from 144 DPI on, else nothing.
std::u16string EndpointForDpi(std::u16string endpoint, std::int32_t dpi);
// The view of the viewer's tiles over mapR, or over its map area: its centre
// and zoom, its MapStyle, the tile zoom and the URL template of the style
// shown (its "{r}" resolved for the viewer's DPI).
TTileView TileViewOf(const TViewerState& s, const TRect& mapR);
TTileView TileViewOf(const TViewerState& s);
// UpdateTiles of the viewer's tiles and loader link over its map area; sets
// TileCacheUnavailable from what the loader found.
bool UpdateTiles(TViewerState& s);
