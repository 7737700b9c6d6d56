// Tile fetching and scheduling: the tile range in ring order, loading tiles
// from the disk cache, paced downloads with back-off, and where tiles are drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tiles/uTileCache.h"
#include "tiles/uTileExpiry.h"
#include "tiles/uTileLoader.h"
#include "viewer/uViewerState.h"

struct TTilePosition {
    std::int32_t Z = 0;
    std::int32_t X = 0;  // wrapped column
    std::int32_t Y = 0;
};

// Tile positions at TileZoom covering the map area plus PrefetchRings rings,
// ring by ring, each ring top to bottom and left to right; rows outside the
// world are left out and columns wrapped (a column may occur repeatedly).
std::vector<TTilePosition> TileRangeInRingOrder(const TViewerState& s);
// templ with every "{z}", then "{x}", then "{y}" replaced by the number.
std::u16string TileUrl(const std::u16string& templ, std::int32_t z, std::int32_t x, std::int32_t y);

// RequestDelayMs limited to 15..200.
std::int32_t TileTimerInterval(const TViewerState& s);
// The window's side of the tile loader, on every timer tick: turns the
// loader's finished pixels into tile bitmaps, then hands over the tiles of the
// range still wanted (missing, stale or due for a retry) when that list
// changed. Never waits on the loader; true when a tile got a new bitmap.
bool UpdateTiles(TViewerState& s);
// The loader settings of a viewer's options.
TTileSettings TileSettingsOf(const TGeoOptions& o);

// One tile copy: Source (bitmap pixels) goes to Dest, which is Source
// enlarged by the over-zoom factor (pixel replication); equal sizes mean a
// plain copy.
struct TTileDraw {
    plat::TBitmapHandle Bitmap = 0;
    TRect Source;
    TRect Dest;
};
// The copies that draw the loaded tiles of the view into mapR. Only the part
// of each tile inside clip is copied (the result looks the same as drawing the
// whole enlarged tile, without huge coordinates); nothing when UseTiles is off.
std::vector<TTileDraw> PlanTileDraws(const TViewerState& s, const TRect& mapR, const TRect& clip);
