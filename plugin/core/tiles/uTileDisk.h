// The bottom of the tile stack: tile URLs and the on-disk tile cache (its
// folder, file names, records, reading, saving, renewing and trimming) and
// the decoding of tile bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/uSeams.h"
#include "thumbnails/uImageDecode.h"
#include "uPlatform.h"
#include "uReaderLimits.h"

struct TGeoOptions;

// What the disk cache keeps beside a tile's bytes: until when it is fresh and
// its validators for a conditional request.
struct TTileCacheRecord {
    std::int64_t Expires = 0;  // seconds since 1970; 0: stale (a file of older versions)
    std::string ETag;
    std::string LastModified;
};

// templ with every "{z}", then "{x}", then "{y}" replaced by the number.
std::u16string TileUrl(const std::u16string& templ, std::int32_t z, std::int32_t x, std::int32_t y);
// 32-bit FNV-1a over the UTF-16 code units.
std::uint32_t TileEndpointHash(std::u16string_view text);

// "PinshotLister\\Tiles" in the user's local application data folder (where
// the system's clean-up leaves it), or in the temporary folder when there is none.
std::u16string DefaultTileCacheFolder();
// The cache folder the settings choose: "PinshotLister Tiles" inside
// "tileCacheDir" (relative to the plug-in's folder, for portable installs), so
// that the cache never shares a folder with the user's files, or the default;
// no trailing separator. Touches no file.
std::u16string TileCacheFolderFor(const TGeoOptions& o);
// Makes folder (empty: the default) the cache folder of the process. Touches
// no file: a loader thread creates it (TrimTileDiskCache, or the first save).
void UseTileCacheFolder(const std::u16string& folder);
// The cache folder in use, without a trailing separator.
std::u16string TileCacheDirectory();
// <cache dir>/<HASH>_<style>_<z>_<x>_<y>.tile, HASH of the endpoint template
// (eight upper-case hex digits).
std::u16string TileCacheFileName(const std::u16string& endpoint, std::int32_t style, std::int32_t z, std::int32_t x,
                                 std::int32_t y);
// Whether name (without folder) is one of the cache's own: a tile file of
// that pattern, or a temporary file of one ("<tile name>.<8 hex digits>.part").
// Trimming deletes nothing else.
bool IsTileCacheFileName(std::u16string_view name);
bool IsTileTemporaryFileName(std::u16string_view name);
// The disk cache's size limit of the settings ("tileCacheMB").
std::int64_t TileCacheLimitBytes(const TGeoOptions& o);
// Creates the cache folder, moves the tiles of the former cache folder
// (<temp>PinshotLister) into it, then, in one listing pass over the cache
// folder, deletes the least recently used tile files until they fill at most
// maxBytes (skipping files that cannot be deleted) and temporary files older
// than a day; files of other names are never touched. Restarts the running
// size estimate that decides when saving trims again. False when the folder
// cannot be created: the map then works without a disk cache, whose file
// operations simply fail. Runs on a loader thread (the folder may be on a
// share that is offline).
bool TrimTileDiskCache(std::int64_t maxBytes);
// Decodes the cache file name into image (a tile of side pixels, see
// DecodeTile) and record and marks the file as used; a file that cannot be
// read or decoded is deleted. False when nothing was read.
bool ReadTileFromDisk(const std::u16string& name, std::int32_t side, TDecodedImage& image, TTileCacheRecord& record);
// Stores record and body as the cache file name (through a temporary file,
// so no partial file ever carries the tile's name); trims the cache once it
// has grown 10 % over limitBytes.
void SaveTileToDisk(const std::u16string& name, std::span<const std::uint8_t> body, const TTileCacheRecord& record,
                    std::int64_t limitBytes);
// Replaces the record of the cache file name, keeping its bytes (a 304
// answer). False when the file cannot be read or written.
bool RenewTileOnDisk(const std::u16string& name, const TTileCacheRecord& record);
// PNG (starting 0x89 0x50) or JPEG tile bytes into 32-bit pixels with the
// stored colours; tiles over MaxTileSide are refused before decoding.
bool DecodeTile(std::span<const std::uint8_t> bytes, TDecodedImage& image);
// DecodeTile into a square tile of side pixels (the size the style's server
// declares): a larger square is scaled down to it, so that no tile in memory
// is larger; a smaller or oblong image is refused.
bool DecodeTile(std::span<const std::uint8_t> bytes, std::int32_t side, TDecodedImage& image);
// DecodeTile into an opaque 32-bit bitmap; 0 when the bytes do not decode.
plat::TBitmapHandle BitmapFromStream(std::span<const std::uint8_t> bytes);
