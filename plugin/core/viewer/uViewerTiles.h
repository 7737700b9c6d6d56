// The tile list (tiles/uTileList) of a viewer state: the tile view of its
// style and map area, and the window's tile step.
#pragma once

#include "model/uGeometry.h"
#include "tiles/uTileList.h"
#include "viewer/uViewerState.h"

// The view of the viewer's tiles over mapR, or over its map area: its centre
// and zoom, its MapStyle, the tile zoom and the URL template of the style shown.
TTileView TileViewOf(const TViewerState& s, const TRect& mapR);
TTileView TileViewOf(const TViewerState& s);
// UpdateTiles of the viewer's tiles and loader link over its map area; sets
// TileCacheUnavailable from what the loader found.
bool UpdateTiles(TViewerState& s);
