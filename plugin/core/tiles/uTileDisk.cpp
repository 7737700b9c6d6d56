#include "tiles/uTileDisk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

#include "settings/uOptions.h"
#include "thumbnails/uThumbnails.h"
#include "uStrings.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Creates every missing folder along path; true when path exists afterwards.
bool CreateFolderChain(const std::u16string& path)
{
    if (plat::DirectoryExists(path)) return true;
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) continue;
        const std::u16string prefix = path.substr(0, i);
        if (!plat::DirectoryExists(prefix)) plat::CreateDirectoryPath(prefix);
    }
    return plat::DirectoryExists(path);
}

std::u16string WithoutTrailingSeparator(std::u16string path)
{
    while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
    return path;
}

// A drive ("C:"), a share or a root: not taken from the plug-in's folder.
bool IsAbsolutePath(const std::u16string& path)
{
    return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == u':');
}

std::mutex CacheFolderLock;
std::u16string CacheFolder;  // in use; empty: DefaultTileCacheFolder()

// Where the cache lived before it moved out of the temporary folder.
std::u16string FormerTileCacheFolder() { return plat::TempFolder() + u"PinshotLister"; }

// Moves the tiles of the former cache folder into dir (with its separator);
// a tile that cannot be moved stays for the system's clean-up.
void MoveFormerTiles(const std::u16string& dir)
{
    const std::u16string former = FormerTileCacheFolder() + plat::PathSeparator();
    if (former == dir || !plat::DirectoryExists(former)) return;
    std::vector<std::u16string> names;
    plat::EnumerateDirectory(former, [&](const plat::TDirEntry& e) {
        if (!e.IsDirectory && IsTileCacheFileName(e.Name)) names.push_back(e.Name);
        return true;
    });
    for (const std::u16string& name : names)
        if (!plat::FileExists(dir + name)) plat::RenameFilePath(former + name, dir + name);
}

std::u16string Decimal(std::int64_t value) { return U16(std::to_string(value)); }

std::u16string ReplaceAll(std::u16string text, std::u16string_view what, std::int32_t number)
{
    const std::u16string value = Decimal(number);
    for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + value.size()))
        text.replace(at, what.size(), value);
    return text;
}

std::u16string Hex8(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return U16(text);
}

// A name beside target that no other writer picks (another thread or
// process), and that trimming leaves alone for a day.
std::u16string TemporaryNameFor(const std::u16string& target)
{
    thread_local std::mt19937 random{std::random_device{}()};
    return target + u"." + Hex8(random()) + u".part";
}

bool IsUpperHex(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); });
}

bool IsDecimal(std::u16string_view text)
{
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// A cache file: a text header starting with RecordMagic (which no PNG or JPEG
// starts with), "key value" lines, an empty line, then the tile's bytes. A
// file without the magic is the bare bytes of older versions.
constexpr std::string_view RecordMagic = "PinshotTile 1\n";
constexpr std::size_t MaxRecordBytes = 4096;

bool ReadWholeFile(const std::u16string& path, std::vector<std::uint8_t>& bytes)
{
    plat::TReadFile file;
    if (!file.Open(path)) return false;
    const auto size = file.Size();
    if (!size || *size == 0 || *size > MaxTileBodyBytes + MaxRecordBytes) return false;
    bytes.resize(static_cast<std::size_t>(*size));
    return file.ReadAt(0, bytes.data(), bytes.size()) == bytes.size();
}

// Header values are single lines.
std::string OneLine(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

std::vector<std::uint8_t> EncodeRecord(const TTileCacheRecord& record)
{
    const std::string text = std::string(RecordMagic) + "expires " + std::to_string(record.Expires) + "\netag " +
                             OneLine(record.ETag) + "\nmodified " + OneLine(record.LastModified) + "\n\n";
    return {text.begin(), text.end()};
}

// Splits file bytes into record and body offset; false for a damaged header.
bool DecodeRecord(std::span<const std::uint8_t> bytes, TTileCacheRecord& record, std::size_t& bodyAt)
{
    record = {};
    bodyAt = 0;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), MaxRecordBytes));
    if (!text.starts_with(RecordMagic)) return true;  // bare bytes: stale, no validators
    std::size_t at = RecordMagic.size();
    for (;;) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return false;
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) break;
        const std::size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        const std::string value(space == std::string_view::npos ? std::string_view{} : line.substr(space + 1));
        if (key == "expires")
            record.Expires = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "etag")
            record.ETag = value;
        else if (key == "modified")
            record.LastModified = value;
    }
    bodyAt = at;
    return true;
}

// Writes record and body to path through a temporary file and a rename.
bool WriteCacheFile(const std::u16string& path, const TTileCacheRecord& record, std::span<const std::uint8_t> body)
{
    const std::u16string temporary = TemporaryNameFor(path);
    const std::vector<std::uint8_t> header = EncodeRecord(record);
    bool written = false;
    {
        plat::TWriteFile file;
        // The folder may have been cleaned away since the viewer opened.
        const bool created = file.Create(temporary) || (CreateFolderChain(TileCacheDirectory()) && file.Create(temporary));
        written = created && file.Write(header.data(), header.size()) && file.Write(body.data(), body.size());
    }  // closed before the rename
    if (written && plat::RenameFilePath(temporary, path)) return true;
    plat::DeleteFilePath(temporary);
    return false;
}

// The running estimate of the cache folder's bytes, restarted by each listing
// pass; shared by every viewer of the process.
struct TDiskCacheSize {
    std::mutex Lock;
    std::u16string Folder;  // the folder estimated; another one is unknown
    std::int64_t Bytes = 0;
};
TDiskCacheSize& DiskCacheSize()
{
    static TDiskCacheSize size;
    return size;
}

std::int64_t TrimFolder(const std::u16string& dir, std::int64_t maxBytes)
{
    struct TFile {
        std::u16string Name;
        std::int64_t Bytes;
        std::int64_t UsedAt;
    };
    std::vector<TFile> tiles;
    std::int64_t total = 0;
    const std::int64_t partCutoff = Seams().TileWallClock() - 24 * 3600;
    plat::EnumerateDirectory(dir, [&](const plat::TDirEntry& e) {
        if (e.IsDirectory) return true;
        if (IsTileTemporaryFileName(e.Name)) {
            if (e.LastWriteSeconds < partCutoff) plat::DeleteFilePath(dir + e.Name);  // left by a crash
        } else if (IsTileCacheFileName(e.Name)) {
            tiles.push_back({e.Name, static_cast<std::int64_t>(e.Size), e.LastWriteSeconds});
            total += static_cast<std::int64_t>(e.Size);
        }
        return true;
    });
    // Least recently used first; equal times keep the enumeration order.
    std::stable_sort(tiles.begin(), tiles.end(), [](const TFile& a, const TFile& b) { return a.UsedAt < b.UsedAt; });
    for (const TFile& f : tiles) {
        if (total <= maxBytes) break;
        if (plat::DeleteFilePath(dir + f.Name)) total -= f.Bytes;
    }
    return total;
}

// Adds bytes to the estimate; trims when the cache is 10 % over maxBytes or
// its size is not known yet.
void NoteBytesSaved(std::int64_t bytes, std::int64_t maxBytes)
{
    const std::u16string dir = TileCacheDirectory() + plat::PathSeparator();
    TDiskCacheSize& size = DiskCacheSize();
    const std::lock_guard lock(size.Lock);
    if (size.Folder == dir && (size.Bytes += bytes) <= maxBytes + maxBytes / 10) return;
    size.Folder = dir;
    size.Bytes = TrimFolder(dir, maxBytes);
}

}  // namespace

std::u16string TileUrl(const std::u16string& templ, std::int32_t z, std::int32_t x, std::int32_t y)
{
    return ReplaceAll(ReplaceAll(ReplaceAll(templ, u"{z}", z), u"{x}", x), u"{y}", y);
}

std::uint32_t TileEndpointHash(std::u16string_view text)
{
    std::uint32_t h = 0x811C9DC5u;
    for (const char16_t c : text) {
        h ^= c;
        h *= 0x01000193u;
    }
    return h;
}

std::u16string DefaultTileCacheFolder()
{
    std::u16string base = plat::LocalAppDataFolder();
    if (base.empty()) base = plat::TempFolder();
    return base + u"PinshotLister" + plat::PathSeparator() + u"Tiles";
}

std::u16string TileCacheFolderFor(const TGeoOptions& o)
{
    if (o.TileCacheDir.empty()) return DefaultTileCacheFolder();
    std::u16string chosen = o.TileCacheDir;
    if (!IsAbsolutePath(chosen)) {
        const std::u16string module = plat::ModulePath();
        const auto sep = module.find_last_of(u"\\/");
        chosen = (sep == std::u16string::npos ? std::u16string() : module.substr(0, sep + 1)) + chosen;
    }
    return WithoutTrailingSeparator(chosen) + plat::PathSeparator() + u"PinshotLister Tiles";
}

void UseTileCacheFolder(const std::u16string& folder)
{
    const std::lock_guard lock(CacheFolderLock);
    CacheFolder = folder;
}

std::u16string TileCacheDirectory()
{
    {
        const std::lock_guard lock(CacheFolderLock);
        if (!CacheFolder.empty()) return CacheFolder;
    }
    return DefaultTileCacheFolder();
}

std::u16string TileCacheFileName(const std::u16string& endpoint, std::int32_t style, std::int32_t z, std::int32_t x,
                                 std::int32_t y)
{
    return TileCacheDirectory() + plat::PathSeparator() + Hex8(TileEndpointHash(endpoint)) + u"_" + Decimal(style) +
           u"_" + Decimal(z) + u"_" + Decimal(x) + u"_" + Decimal(y) + u".tile";
}

bool IsTileCacheFileName(std::u16string_view name)
{
    if (!name.ends_with(u".tile")) return false;
    name.remove_suffix(5);
    if (name.size() < 9 || !IsUpperHex(name.substr(0, 8)) || name[8] != u'_') return false;
    name.remove_prefix(9);
    for (int field = 0; field < 4; ++field) {  // style, z, x, y
        const std::size_t end = field < 3 ? name.find(u'_') : name.size();
        if (end == std::u16string_view::npos || !IsDecimal(name.substr(0, end))) return false;
        name.remove_prefix(std::min(end + 1, name.size()));
    }
    return true;
}

bool IsTileTemporaryFileName(std::u16string_view name)
{
    if (!name.ends_with(u".part")) return false;
    name.remove_suffix(5);
    if (name.size() < 9 || name[name.size() - 9] != u'.' || !IsUpperHex(name.substr(name.size() - 8))) return false;
    return IsTileCacheFileName(name.substr(0, name.size() - 9));
}

std::int64_t TileCacheLimitBytes(const TGeoOptions& o) { return std::int64_t{o.TileCacheMB} * 1024 * 1024; }

bool TrimTileDiskCache(std::int64_t maxBytes)
{
    const std::u16string folder = TileCacheDirectory();
    if (!CreateFolderChain(folder)) return false;
    const std::u16string dir = folder + plat::PathSeparator();
    MoveFormerTiles(dir);
    TDiskCacheSize& size = DiskCacheSize();
    const std::lock_guard lock(size.Lock);
    size.Folder = dir;
    size.Bytes = TrimFolder(dir, maxBytes);
    return true;
}

bool ReadTileFromDisk(const std::u16string& name, std::int32_t side, TDecodedImage& image, TTileCacheRecord& record)
{
    if (!plat::FileExists(name)) return false;
    std::vector<std::uint8_t> bytes;
    std::size_t bodyAt = 0;
    if (!ReadWholeFile(name, bytes) || !DecodeRecord(bytes, record, bodyAt) ||
        !DecodeTile(std::span<const std::uint8_t>(bytes).subspan(bodyAt), side, image)) {
        plat::DeleteFilePath(name);  // damaged: download it again
        return false;
    }
    plat::SetFileWriteTime(name, Seams().TileWallClock());  // used: trimmed last
    return true;
}

void SaveTileToDisk(const std::u16string& name, std::span<const std::uint8_t> body, const TTileCacheRecord& record,
                    std::int64_t limitBytes)
{
    if (WriteCacheFile(name, record, body)) NoteBytesSaved(static_cast<std::int64_t>(body.size()), limitBytes);
}

bool RenewTileOnDisk(const std::u16string& name, const TTileCacheRecord& record)
{
    std::vector<std::uint8_t> bytes;
    TTileCacheRecord old;
    std::size_t bodyAt = 0;
    if (!ReadWholeFile(name, bytes) || !DecodeRecord(bytes, old, bodyAt)) return false;
    return WriteCacheFile(name, record, std::span<const std::uint8_t>(bytes).subspan(bodyAt));
}

bool DecodeTile(std::span<const std::uint8_t> bytes, TDecodedImage& image)
{
    return DecodeImage(bytes, image, MaxTileSide) && image.Width > 0 && image.Height > 0;
}

bool DecodeTile(std::span<const std::uint8_t> bytes, std::int32_t side, TDecodedImage& image)
{
    if (!DecodeTile(bytes, image)) return false;
    if (image.Width == side && image.Height == side) return true;
    if (image.Width == image.Height && image.Width > side) {
        image = AreaAverage(image, {0, 0, image.Width, image.Height}, side, side);
        return true;
    }
    image = {};
    return false;
}

plat::TBitmapHandle BitmapFromStream(std::span<const std::uint8_t> bytes)
{
    TDecodedImage image;
    if (!DecodeTile(bytes, image)) return 0;
    return plat::CreateBitmap32(image.Width, image.Height, image.Pixels.data());
}
