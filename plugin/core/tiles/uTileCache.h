// Tile records of a viewer, tile endpoints and the on-disk tile cache.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "thumbnails/uImageDecode.h"
#include "uPlatform.h"
#include "uReaderLimits.h"

class TViewerState;
struct TGeoOptions;

// What the disk cache keeps beside a tile's bytes: until when it is fresh and
// its validators for a conditional request.
struct TTileCacheRecord {
    std::int64_t Expires = 0;  // seconds since 1970; 0: stale (a file of older versions)
    std::string ETag;
    std::string LastModified;
};

// Wall clock of the tile cache in seconds since 1970 (a seam for tests).
extern std::int64_t (*TileWallClock)();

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
    TTileCacheRecord Cache;            // of the bitmap shown
    bool Answered = false;             // the server answered for it in this viewer

    // Shown, but past its expiry: to be revalidated, once per viewer (a tile
    // the server marks as never fresh is not asked for again and again).
    bool Stale() const { return Bitmap && !Answered && Cache.Expires <= TileWallClock(); }
};


// The tile of the current MapStyle at (z, x, y), or nullptr.
TMapTile* FindTile(const TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y);
// Appends a new tile of the current MapStyle without bitmap, first evicting
// the oldest tiles while the list holds MaxBitmaps or more; tiles of the range
// being shown are never evicted (the list then grows past MaxBitmaps).
TMapTile& AddTile(TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y);

// URL template of the current map style.
std::u16string TileEndpoint(const TViewerState& s);
// 32-bit FNV-1a over the UTF-16 code units.
std::uint32_t TileEndpointHash(std::u16string_view text);

// "PinshotLister\\Tiles" in the user's local application data folder (where
// the system's clean-up leaves it), or in the temporary folder when there is none.
std::u16string DefaultTileCacheFolder();
// The cache folder the settings choose: "tileCacheDir" (relative to the
// plug-in's folder, for portable installs) or the default; no trailing separator.
std::u16string TileCacheFolderFor(const TGeoOptions& o);
// Makes folder (empty: the default) the cache folder of the process and
// creates it; false when it cannot be created: the map then works without a
// disk cache, whose file operations simply fail.
bool UseTileCacheFolder(const std::u16string& folder);
// The cache folder in use, without a trailing separator.
std::u16string TileCacheDirectory();
// <cache dir>/<HASH>_<style>_<z>_<x>_<y>.tile, HASH of the endpoint template.
std::u16string TileCacheFileName(const std::u16string& endpoint, std::int32_t style, std::int32_t z, std::int32_t x,
                                 std::int32_t y);
// The same for the viewer's current endpoint and style.
std::u16string TileCacheFileName(const TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y);
// The disk cache's size limit of the settings ("tileCacheMB").
std::int64_t TileCacheLimitBytes(const TGeoOptions& o);
// Moves the tiles of the former cache folder (<temp>PinshotLister) into the
// cache folder, then, in one listing pass over the cache
// folder, deletes the least recently used
// .tile files until they fill at most maxBytes (skipping files that cannot be
// deleted) and .part files older than a day. Restarts the running size
// estimate that decides when saving trims again.
void TrimTileDiskCache(std::int64_t maxBytes);
// Decodes the cache file name into image and record and marks the file as
// used; a file that cannot be read or decoded is deleted. False when nothing
// was read.
bool ReadTileFromDisk(const std::u16string& name, TDecodedImage& image, TTileCacheRecord& record);
// ReadTileFromDisk into tile.Bitmap and tile.Cache.
bool LoadTileFromDisk(const TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y, TMapTile& tile);
// Stores record and body as the cache file name (through a temporary file,
// so no partial file ever carries the tile's name); trims the cache once it
// has grown 10 % over limitBytes.
void SaveTileToDisk(const std::u16string& name, std::span<const std::uint8_t> body, const TTileCacheRecord& record,
                    std::int64_t limitBytes);
// The same for the viewer's tile (z, x, y) and cache limit.
void SaveTileToDisk(const TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y,
                    std::span<const std::uint8_t> body, const TTileCacheRecord& record);
// Replaces the record of the cache file name, keeping its bytes (a 304
// answer). False when the file cannot be read or written.
bool RenewTileOnDisk(const std::u16string& name, const TTileCacheRecord& record);
// PNG (starting 0x89 0x50) or JPEG tile bytes into 32-bit pixels with the
// stored colours; tiles over MaxTileSide are refused before decoding.
bool DecodeTile(std::span<const std::uint8_t> bytes, TDecodedImage& image);
// DecodeTile into an opaque 32-bit bitmap; 0 when the bytes do not decode.
plat::TBitmapHandle BitmapFromStream(std::span<const std::uint8_t> bytes);
