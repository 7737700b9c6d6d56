// Tile fetching and scheduling: the tile range in ring order, loading tiles
// from the disk cache, paced downloads with back-off, and where tiles are drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "uTileCache.h"
#include "uTileExpiry.h"
#include "uViewerState.h"

// The validators of the cached copy, sent as If-None-Match and
// If-Modified-Since when not empty.
struct TTileValidators {
    std::string ETag;
    std::string LastModified;
};

// A response: the HTTP status, the body and the caching headers.
struct TTileResponse {
    std::int32_t Status = 0;
    std::vector<std::uint8_t> Body;
    TTileCacheHeaders Headers;
};

// Fetches url with userAgent as the agent name and the validators. True when
// a whole response arrived, whatever its HTTP status; its body is cut off
// after MaxTileBodyBytes + 1 bytes (so a longer body shows as too large).
// False when there was no connection, the URL could not be opened or the body
// could not be read in full. May be called on any thread.
using TTileFetcher = std::function<bool(const std::u16string& url, const std::u16string& userAgent,
                                        const TTileValidators& validators, TTileResponse& response)>;

// The seams of DownloadTile. The Win32 shell installs its WinINet fetcher;
// without one every request fails. The clock defaults to plat::TickCount.
extern TTileFetcher TileFetcher;
extern std::uint64_t (*TileClock)();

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
// Whether the request delay and the back-off allow a network request now.
bool TileRequestReady(const TViewerState& s);
// Loads the tile from the disk cache or the server unless it has a fresh
// bitmap or waits for its retry time; the tile is created when missing. A
// stale tile is revalidated: a 304 renews its expiry, a failure keeps it shown.
TMapTile& DownloadTile(TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y);
// Grows the back-off after a failed request of tile and stamps its retry time.
void MarkFailure(TViewerState& s, TMapTile& tile);
// Loads every tile of the range that has a cache file; true when one loaded.
bool LoadCachedVisibleTiles(TViewerState& s);
// Downloads or revalidates the first tile of the range that is due, if a
// request may start; true when that tile now has a new bitmap.
bool DownloadOneVisibleTile(TViewerState& s);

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
