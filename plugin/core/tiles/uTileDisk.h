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
// DecodeTile into an opaque 32-bit bitmap; 0 when the bytes do not decode.
plat::TBitmapHandle BitmapFromStream(std::span<const std::uint8_t> bytes);
