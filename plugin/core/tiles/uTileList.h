// The top of the tile stack: a viewer's tile list (TMapTile, oldest first)
// and its draw plan. The tile range of a view in ring order, the tiles of the
// list found, added and evicted, the window's tile step with the loader
// (uTileLoader), a viewer's tile read from and saved to the disk cache
// (uTileDisk), and where the loaded tiles are drawn. Knows no viewer state:
// it is given the view, the settings, the tile list and the loader link.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "map/uMapView.h"
#include "model/uGeometry.h"
#include "settings/uOptions.h"
#include "tiles/uTileDisk.h"
#include "tiles/uTileLoader.h"
#include "uPlatform.h"

// The tile bitmaps of every viewer of the process may fill this many bytes
// before the oldest tiles outside a visible range are evicted (a share of the
// address space a host process can spare).
inline constexpr std::int64_t TileMemoryBudgetBytes = std::int64_t{sizeof(void*) == 4 ? 64 : 256} * 1024 * 1024;
// The bytes of the tile bitmaps the process holds now (see TMapTile::SetBitmap).
std::int64_t TileMemoryBytes();

// One tile known to a viewer; owns its bitmap.
class TMapTile {
public:
    TMapTile() = default;
    ~TMapTile();
    TMapTile(const TMapTile&) = delete;
    TMapTile& operator=(const TMapTile&) = delete;

    // Replaces the bitmap by one of width x height pixels, counted in TileMemoryBytes.
    void SetBitmap(plat::TBitmapHandle bitmap, std::int32_t width, std::int32_t height);

    std::int32_t Style = 0;  // the viewer's MapStyle when the tile was created
    std::int32_t Z = 0;
    std::int32_t X = 0;  // wrapped column, 0 .. 2^Z - 1
    std::int32_t Y = 0;
    plat::TBitmapHandle Bitmap = 0;    // 0 while not loaded
    std::uint64_t RetryAfterTick = 0;  // earliest retry after a failure; 0 = none
    TTileCacheRecord Cache;            // of the bitmap shown
    bool Answered = false;             // the server answered for it in this viewer
    std::int64_t BitmapBytes = 0;      // of a bitmap given by SetBitmap
    // Bitmap smoothly scaled to ScreenSize x ScreenSize pixels, made by the
    // drawing side once per size; dropped when Bitmap changes.
    plat::TBitmapHandle ScreenBitmap = 0;
    std::int32_t ScreenSize = 0;

    void DropScreenBitmap()
    {
        plat::DeleteBitmap(ScreenBitmap);
        ScreenBitmap = 0;
        ScreenSize = 0;
    }

    // Shown, but past its expiry: to be revalidated, once per viewer (a tile
    // the server marks as never fresh is not asked for again and again).
    bool Stale() const { return Bitmap && !Answered && Cache.Expires <= Seams().TileWallClock(); }
};

// A viewer's tiles, oldest first.
using TMapTiles = std::vector<std::unique_ptr<TMapTile>>;

// What the tile list needs of a viewer besides its settings: the view of its
// map area, the map style its tiles are kept under, and the zoom and URL
// template of the tiles that style shows.
struct TTileView {
    TMapView Map;               // centre, zoom and map rectangle (its top is 0)
    std::int32_t Style = 0;     // the viewer's MapStyle (a position in MapTypeOrder)
    std::int32_t TileZoom = 0;  // Map.Zoom, at most the highest zoom of the style shown
    std::u16string Endpoint;    // URL template of the style shown
    std::int32_t TileSize = 256;  // side of the tiles that style's server returns (256 or 512)
};

// URL template of a map style (a TMapStyle value; anything else: the standard map).
std::u16string StyleTileEndpoint(const TGeoOptions& o, std::int32_t style);
// The side of that style's tiles, 256 or 512 pixels.
std::int32_t StyleTileSize(const TGeoOptions& o, std::int32_t style);

struct TTilePosition {
    std::int32_t Z = 0;
    std::int32_t X = 0;  // wrapped column
    std::int32_t Y = 0;
};

// Tile positions at TileZoom covering the map area plus prefetchRings rings
// (limited to 0..8), ring by ring, each ring top to bottom and left to right;
// rows outside the world are left out and columns wrapped (a column may occur
// repeatedly).
std::vector<TTilePosition> TileRangeInRingOrder(const TTileView& v, std::int32_t prefetchRings);

// The tile of style at (z, x, y), or nullptr.
TMapTile* FindTile(const TMapTiles& tiles, std::int32_t style, std::int32_t z, std::int32_t x, std::int32_t y);
// Evicts the oldest tiles first: while the list holds o.MaxBitmaps or more,
// those outside the range being shown (with o.PrefetchRings); while the
// process's tile bitmaps and incomingBytes more would exceed budgetBytes,
// those outside the visible range. The visible range is never evicted (the
// list then grows past either limit).
void EvictTiles(TMapTiles& tiles, const TTileView& v, const TGeoOptions& o, std::int64_t incomingBytes,
                std::int64_t budgetBytes);
// Appends a new tile of v.Style without bitmap, first evicting (EvictTiles
// with TileMemoryBudgetBytes) to make room for a bitmap of v.TileSize.
TMapTile& AddTile(TMapTiles& tiles, const TTileView& v, const TGeoOptions& o, std::int32_t z, std::int32_t x,
                  std::int32_t y);

// The cache file of the tile (z, x, y) of v's endpoint and style.
std::u16string TileCacheFileName(const TTileView& v, std::int32_t z, std::int32_t x, std::int32_t y);
// ReadTileFromDisk of that file into tile.Bitmap and tile.Cache.
bool LoadTileFromDisk(const TTileView& v, std::int32_t z, std::int32_t x, std::int32_t y, TMapTile& tile);
// SaveTileToDisk as that file, with the cache limit of o.
void SaveTileToDisk(const TTileView& v, const TGeoOptions& o, std::int32_t z, std::int32_t x, std::int32_t y,
                    std::span<const std::uint8_t> body, const TTileCacheRecord& record);

// RequestDelayMs limited to 15..200.
std::int32_t TileTimerInterval(const TGeoOptions& o);
// The loader settings of a viewer's options.
TTileSettings TileSettingsOf(const TGeoOptions& o);
// The window's side of the tile loader, on every timer tick: with tiles on,
// has the disk cache made ready once (on a loader thread); turns the
// loader's finished pixels into bitmaps of tiles, then hands over the tiles
// of the range still wanted (missing, stale or due for a retry; beyond the
// visible range only while the tile memory budget has room) through link
// when that list changed. Never waits on the loader; true when a tile got a
// new bitmap.
bool UpdateTiles(TMapTiles& tiles, TTileLoaderLink& link, const TTileView& v, const TGeoOptions& o);

// The size of a 256-pixel tile on screen at the view's DPI: the tile's
// bitmap, whatever its size, is drawn from a copy scaled to this size.
std::int32_t ScreenTileSize(const TMapView& view);

// One tile copy: Source (pixels of the tile's bitmap at SourceSize x
// SourceSize) goes to Dest, which is Source enlarged by the over-zoom factor
// (pixel replication); equal sizes mean a plain copy.
struct TTileDraw {
    TMapTile* Tile = nullptr;
    std::int32_t SourceSize = 0;
    TRect Source;
    TRect Dest;
};
// The copies that draw the loaded tiles of the view into its map rectangle
// (v.Map.Area), each tile covering 256 world pixels (ScreenTileSize screen
// pixels at the tile zoom). Only the part of each tile inside clip is copied
// (the result looks the same as drawing the whole enlarged tile, without huge
// coordinates); nothing when UseTiles is off.
std::vector<TTileDraw> PlanTileDraws(const TMapTiles& tiles, const TTileView& v, const TGeoOptions& o,
                                     const TRect& clip);
