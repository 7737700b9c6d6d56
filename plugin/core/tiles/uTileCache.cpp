/*
 * Keeps map tiles in two layers: a list in the viewer state, searched and filled by FindTile and
 * AddTile, and files in a folder under the temporary directory. LoadTileFromDisk and
 * SaveTileToDisk build the same file name from the current map style, its endpoint and the tile's
 * z, x and y, so the state must not change style or endpoint between a download and its save.
 * Bytes from disk become a bitmap through BitmapFromStream. The MaxBitmaps option bounds both
 * layers.
 */
#include "uTileCache.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "uImageDecode.h"
#include "uStrings.h"
#include "uViewerState.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Creates every missing folder along path.
void CreateFolderChain(const std::u16string& path)
{
    if (plat::DirectoryExists(path)) return;
    // Each prefix that ends before a separator is created in turn, parents first: "C:\a\b" gives
    // "C:", "C:\a" and then the whole path. Starting at 1 keeps a leading separator from yielding
    // an empty prefix.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) continue;
        const std::u16string prefix = path.substr(0, i);
        if (!plat::DirectoryExists(prefix)) plat::CreateDirectoryPath(prefix);
    }
}

std::u16string Decimal(std::int64_t value) { return U16(std::to_string(value)); }

std::u16string Hex8(std::uint32_t value)
{
    // Eight digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return U16(text);
}

// A name beside target that no other writer picks, and that trimming ignores.
std::u16string TemporaryNameFor(const std::u16string& target)
{
    static std::mt19937 random{std::random_device{}()};
    return target + u"." + Hex8(random()) + u".part";
}

bool ReadWholeFile(const std::u16string& path, std::vector<std::uint8_t>& bytes)
{
    plat::TReadFile file;
    if (!file.Open(path)) return false;
    const auto size = file.Size();
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (!size || *size == 0 || *size > MaxTileBodyBytes) return false;
    bytes.resize(static_cast<std::size_t>(*size));
    return file.ReadAt(0, bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace

TMapTile* FindTile(const TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y)
{
    for (const auto& tile : s.Tiles) {
        // Tiles of other styles stay in the list and match again when the user switches back,
        // unless AddTile has dropped them by then.
        if (tile->Style == s.MapStyle && tile->Z == z && tile->X == x && tile->Y == y) return tile.get();
    }
    return nullptr;
}

TMapTile& AddTile(TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y)
{
    const std::size_t limit = static_cast<std::size_t>(std::max(s.Options.MaxBitmaps, 0));
    while (!s.Tiles.empty() && s.Tiles.size() >= limit) s.Tiles.erase(s.Tiles.begin());
    auto tile = std::make_unique<TMapTile>();
    tile->Style = s.MapStyle;
    tile->Z = z;
    tile->X = x;
    tile->Y = y;
    s.Tiles.push_back(std::move(tile));
    return *s.Tiles.back();
}

std::u16string TileEndpoint(const TViewerState& s)
{
    const auto& o = s.Options;
    const auto positions = static_cast<int>(std::size(o.MapTypeOrder));
    // MapStyle is a position in MapTypeOrder, not a style itself; a position out of range counts
    // as the standard style.
    const int style = s.MapStyle >= 0 && s.MapStyle < positions ? o.MapTypeOrder[s.MapStyle] : int{StyleStandard};
    switch (style) {
    case StyleSatellite: return o.SatelliteTileEndpoint;
    case StyleTopo: return o.TopoTileEndpoint;
    default: return o.StandardTileEndpoint;
    }
}

std::uint32_t TileEndpointHash(std::u16string_view text)
{
    // 32-bit FNV-1a, but fed whole UTF-16 units instead of bytes. The result is part of the file
    // names, so changing it makes existing cache files unfindable.
    std::uint32_t h = 0x811C9DC5u;
    for (const char16_t c : text) {
        h ^= c;
        h *= 0x01000193u;
    }
    return h;
}

std::u16string TileCacheDirectory()
{
    std::u16string dir = plat::TempFolder();
    if (!dir.empty() && !IsSeparator(dir.back())) dir += plat::PathSeparator();
    dir += u"PinshotLister";
    CreateFolderChain(dir);
    return dir;
}

std::u16string TileCacheFileName(const TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y)
{
    // The endpoint hash keeps tiles of a previously configured endpoint from being shown for the
    // new one.
    return TileCacheDirectory() + plat::PathSeparator() + Hex8(TileEndpointHash(TileEndpoint(s))) + u"_" +
           Decimal(s.MapStyle) + u"_" + Decimal(z) + u"_" + Decimal(x) + u"_" + Decimal(y) + u".tile";
}

void TrimTileDiskCache(std::int32_t maxFiles)
{
    const std::u16string dir = TileCacheDirectory() + plat::PathSeparator();
    // Each pass rescans the folder and deletes one file: 12 tiles with a limit of 10 take two
    // deletions and a third pass that returns.
    for (;;) {
        std::int64_t count = 0;
        std::int32_t oldestTime = std::numeric_limits<std::int32_t>::max();
        std::u16string oldest;
        plat::EnumerateDirectory(dir, [&](const plat::TDirEntry& e) {
            if (e.IsDirectory || !EndsWithAscii(e.Name, u".tile")) return true;
            ++count;
            // Compared as a signed number with a strict "less": among equal
            // times the first file enumerated stays the oldest.
            const auto time = static_cast<std::int32_t>(e.LastWriteFat);
            if (time < oldestTime) {
                oldestTime = time;
                oldest = e.Name;
            }
            return true;
        });
        // The empty check ends the loop when a negative limit can't be met even by an empty
        // folder.
        if (count <= maxFiles || oldest.empty()) return;
        // Going on after a failed deletion could pick the same file forever.
        if (!plat::DeleteFilePath(dir + oldest)) return;
    }
}

bool LoadTileFromDisk(const TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y, TMapTile& tile)
{
    const std::u16string name = TileCacheFileName(s, z, x, y);
    if (!plat::FileExists(name)) return false;
    std::vector<std::uint8_t> bytes;
    const plat::TBitmapHandle bitmap = ReadWholeFile(name, bytes) ? BitmapFromStream(bytes) : 0;
    if (!bitmap) {
        plat::DeleteFilePath(name);  // damaged: download it again
        return false;
    }
    // The old bitmap is released only once its replacement exists, so a failed load leaves the
    // tile as it was.
    plat::DeleteBitmap(tile.Bitmap);
    tile.Bitmap = bitmap;
    return true;
}

void SaveTileToDisk(const TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y,
                    std::span<const std::uint8_t> body)
{
    const std::u16string name = TileCacheFileName(s, z, x, y);
    const std::u16string temporary = TemporaryNameFor(name);
    bool written = false;
    {
        plat::TWriteFile file;
        written = file.Create(temporary) && file.Write(body.data(), body.size());
    }  // closed before the rename
    // The final name appears only after a complete write; on any failure the temporary file is
    // removed.
    if (!written || !plat::RenameFilePath(temporary, name)) plat::DeleteFilePath(temporary);
    TrimTileDiskCache(s.Options.MaxBitmaps);
}

plat::TBitmapHandle BitmapFromStream(std::span<const std::uint8_t> bytes)
{
    TDecodedImage image;
    if (!DecodeImage(bytes, image) || image.Width <= 0 || image.Height <= 0) return 0;
    return plat::CreateBitmap32(image.Width, image.Height, image.Pixels.data());
}
