// Tile records of a viewer, tile endpoints and the on-disk tile cache.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "uPlatform.h"
#include "uReaderLimits.h"

class TViewerState;

// One tile known to a viewer; owns its bitmap.
class TMapTile {
public:
    TMapTile() = default;
    ~TMapTile() { plat::DeleteBitmap(Bitmap); }
    TMapTile(const TMapTile&) = delete;
    TMapTile& operator=(const TMapTile&) = delete;

    std::int32_t Style = 0;  // the viewer's MapStyle when the tile was created
    std::int32_t Z = 0;
    std::int32_t X = 0;  // wrapped column, 0 .. 2^Z - 1
    std::int32_t Y = 0;
    plat::TBitmapHandle Bitmap = 0;    // 0 while not loaded
    std::uint64_t RetryAfterTick = 0;  // earliest retry after a failure; 0 = none
};


// The tile of the current MapStyle at (z, x, y), or nullptr.
TMapTile* FindTile(const TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y);
// Appends a new tile of the current MapStyle without bitmap, first evicting
// the oldest tiles while the list holds MaxBitmaps or more.
TMapTile& AddTile(TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y);

// URL template of the current map style.
std::u16string TileEndpoint(const TViewerState& s);
// 32-bit FNV-1a over the UTF-16 code units.
std::uint32_t TileEndpointHash(std::u16string_view text);

// <temp>PinshotLister without a trailing separator; created when missing
// (failures are not reported, later file operations simply fail).
std::u16string TileCacheDirectory();
// <cache dir>/<HASH>_<style>_<z>_<x>_<y>.tile
std::u16string TileCacheFileName(const TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y);
// Deletes the oldest .tile files until at most maxFiles remain; stops at the
// first file that cannot be deleted.
void TrimTileDiskCache(std::int32_t maxFiles);
// Loads tile.Bitmap from the cache file; a file that cannot be read or
// decoded is deleted. False when nothing was loaded.
bool LoadTileFromDisk(const TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y, TMapTile& tile);
// Stores body as the tile's cache file (through a temporary file, so no
// partial file ever carries the tile's name), then trims the cache.
void SaveTileToDisk(const TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y,
                    std::span<const std::uint8_t> body);
// PNG (starting 0x89 0x50) or JPEG bytes into an opaque 32-bit bitmap with
// the stored colours; 0 when they do not decode.
plat::TBitmapHandle BitmapFromStream(std::span<const std::uint8_t> bytes);
