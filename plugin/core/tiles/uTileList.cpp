/*
 * Keeps a viewer's list of tile bitmaps in step with its map view and works out where they are
 * drawn. UpdateTiles first gives the loader's results to the list, then computes which tiles of
 * the range are still wanted and hands them to the loader if they differ from the last ones. New
 * tiles enter through AddTile, which evicts older ones against a count limit and a byte total
 * shared by the process. The range and the draw plan both start from GridOf, so they agree on tile
 * numbers.
 */
#include "tiles/uTileList.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

namespace {

constexpr int TileSize = 256;

// Sum of BitmapBytes over the live tiles of all viewers. SetBitmap and the destructor keep it, so
// erasing a tile from a list is enough to lower it.
std::atomic<std::int64_t> TileBytes{0};

// The bytes of one tile bitmap of the view's style.
std::int64_t TileBitmapBytes(const TTileView& v) { return std::int64_t{v.TileSize} * v.TileSize * 4; }

// floor() as an integer; far-off values are held at a bound that still
// leaves room for arithmetic on the result.
std::int64_t FloorToInt(double value)
{
    constexpr double Bound = 1e15;
    // Negated so that NaN, which fails every comparison, also ends at the lower bound; casting it
    // to an integer would be undefined.
    if (!(value > -Bound)) return static_cast<std::int64_t>(-Bound);
    if (value > Bound) return static_cast<std::int64_t>(Bound);
    return static_cast<std::int64_t>(std::floor(value));
}

std::int32_t WrapColumn(std::int64_t column, std::int64_t n)
{
    // The remainder of a negative column is negative, hence the second step: column -1 of 4 gives
    // -1, then 3, the last column.
    return static_cast<std::int32_t>(((column % n) + n) % n);
}

// The view at the tile zoom: tile zoom, a tile's size in world pixels at the
// view's zoom, tiles per row, the world pixel of the map area's top-left
// corner and the screen pixels per world pixel.
struct TTileGrid {
    std::int32_t Zoom = 0;
    std::int64_t Size = TileSize;
    std::int64_t Count = 1;
    double Left = 0;
    double Top = 0;
    double Scale = 1;

    // Screen offset from the map area's left (top) edge of world pixel x (y).
    std::int64_t ScreenX(double x) const { return static_cast<std::int64_t>(std::nearbyint((x - Left) * Scale)); }
    std::int64_t ScreenY(double y) const { return static_cast<std::int64_t>(std::nearbyint((y - Top) * Scale)); }
};

TTileGrid GridOf(const TTileView& v)
{
    TTileGrid g;
    // At most 30, so that 2^Zoom tiles per row still fit the 32-bit tile numbers.
    g.Zoom = std::clamp(v.TileZoom, 0, 30);
    // Each zoom step beyond the tile zoom doubles the size: map zoom 20 over tile zoom 18 gives
    // 256 * 4 = 1024. A map zoom below the tile zoom leaves it at 256.
    g.Size = TileSize * (std::int64_t{1} << std::clamp(v.Map.Zoom - g.Zoom, 0, 30));
    g.Count = std::int64_t{1} << g.Zoom;
    g.Left = v.Map.WorldLeft();
    g.Top = v.Map.WorldTop();
    g.Scale = v.Map.Scale();
    return g;
}

}  // namespace

std::int64_t TileMemoryBytes() { return TileBytes.load(); }

TMapTile::~TMapTile()
{
    plat::DeleteBitmap(Bitmap);
    // The screen copy is not part of BitmapBytes, so the process total does not include it.
    DropScreenBitmap();
    TileBytes -= BitmapBytes;
}

void TMapTile::SetBitmap(plat::TBitmapHandle bitmap, std::int32_t width, std::int32_t height)
{
    // The tile takes over the new handle and deletes the old one first, so it must not be given
    // the handle it already holds.
    plat::DeleteBitmap(Bitmap);
    DropScreenBitmap();
    // The old share has to leave the total before BitmapBytes is overwritten. A 512 x 512 bitmap
    // then adds 1,048,576 bytes.
    TileBytes -= BitmapBytes;
    Bitmap = bitmap;
    BitmapBytes = std::int64_t{width} * height * 4;
    TileBytes += BitmapBytes;
}

std::u16string StyleTileEndpoint(const TGeoOptions& o, std::int32_t style)
{
    switch (style) {
    case StyleSatellite: return o.SatelliteTileEndpoint;
    case StyleTopo: return o.TopoTileEndpoint;
    default: return o.StandardTileEndpoint;
    }
}

std::int32_t StyleTileSize(const TGeoOptions& o, std::int32_t style)
{
    return style >= 0 && style < 3 ? o.StyleTileSize[style] : o.StyleTileSize[StyleStandard];
}

std::vector<TTilePosition> TileRangeInRingOrder(const TTileView& v, std::int32_t prefetchRings)
{
    const TRect& mapR = v.Map.Area;
    const TTileGrid g = GridOf(v);
    const double size = static_cast<double>(g.Size);
    const std::int64_t w = mapR.Right - mapR.Left;
    const std::int64_t x0 = FloorToInt(g.Left / size);
    const std::int64_t y0 = FloorToInt(g.Top / size);
    // The last pixel counts, not the edge after it: with Left 0, size 256, scale 1 and w 512, 511
    // / 256 gives column 1, while 512 would add a column that is not in view.
    const std::int64_t x1 = FloorToInt((g.Left + (w - 1) / g.Scale) / size);
    const std::int64_t y1 = FloorToInt((g.Top + (mapR.Bottom - 1) / g.Scale) / size);
    const std::int64_t rings = std::clamp(prefetchRings, 0, 8);

    std::vector<TTilePosition> range;
    for (std::int64_t r = 0; r <= rings; ++r) {
        for (std::int64_t ty = std::max<std::int64_t>(y0 - r, 0); ty <= std::min(y1 + r, g.Count - 1); ++ty) {
            for (std::int64_t tx = x0 - r; tx <= x1 + r; ++tx) {
                // Ring r is the border of the rectangle grown by r tiles; what lies strictly
                // within was given by the rings before. With x0 = 4, x1 = 6 and r = 1, columns 3
                // and 7 are new in each row, and columns 4 to 6 only in the top and bottom rows.
                const bool insidePreviousRings = r >= 1 && x0 - r < tx && tx < x1 + r && y0 - r < ty && ty < y1 + r;
                if (insidePreviousRings) continue;
                // On a small world several columns wrap to the same tile: at zoom 0 each one
                // becomes 0. WantedTiles filters these repeats.
                range.push_back({g.Zoom, WrapColumn(tx, g.Count), static_cast<std::int32_t>(ty)});
            }
        }
    }
    return range;
}

TMapTile* FindTile(const TMapTiles& tiles, std::int32_t style, std::int32_t z, std::int32_t x, std::int32_t y)
{
    for (const auto& tile : tiles) {
        // The pointer is borrowed from the list. Growth of the vector moves only the unique_ptrs,
        // so it holds until the tile itself is erased.
        if (tile->Style == style && tile->Z == z && tile->X == x && tile->Y == y) return tile.get();
    }
    return nullptr;
}

void EvictTiles(TMapTiles& tiles, const TTileView& v, const TGeoOptions& o, std::int64_t incomingBytes,
                std::int64_t budgetBytes)
{
    const std::size_t limit = static_cast<std::size_t>(std::max(o.MaxBitmaps, 0));
    // Reaching the limit already counts as over, because the caller is about to add one tile: with
    // a limit of 100, a list of 100 has to shrink to 99.
    auto countOver = [&] { return tiles.size() >= limit; };
    // Evaluated anew after each eviction, as the destructor of an erased tile lowers the total.
    // The total includes other viewers' tiles, but only tiles of this list can be evicted here.
    auto bytesOver = [&] { return TileMemoryBytes() + incomingBytes > budgetBytes; };
    if (!countOver() && !bytesOver()) return;
    const std::vector<TTilePosition> shown = TileRangeInRingOrder(v, o.PrefetchRings);
    // Both calls begin with the same ring 0, so its size marks how many leading entries of shown
    // are visible.
    const std::size_t visible = TileRangeInRingOrder(v, 0).size();  // ring 0 comes first
    auto rangeHolds = [&](const TMapTile& t, std::size_t count) {
        return t.Style == v.Style && std::any_of(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(count),
                                                 [&](const TTilePosition& p) { return p.Z == t.Z && p.X == t.X && p.Y == t.Y; });
    };
    for (auto it = tiles.begin(); it != tiles.end() && (countOver() || bytesOver());) {
        // Each limit protects a different range: a prefetched tile outside the view survives a
        // full list but goes when bytes run short. Tiles of another style are in neither range.
        const bool evict = (countOver() && !rangeHolds(**it, shown.size())) || (bytesOver() && !rangeHolds(**it, visible));
        it = evict ? tiles.erase(it) : std::next(it);
    }
}

TMapTile& AddTile(TMapTiles& tiles, const TTileView& v, const TGeoOptions& o, std::int32_t z, std::int32_t x,
                  std::int32_t y)
{
    // Evicting before the tile is appended keeps the new one out of the search. It has no bitmap
    // yet, so its bytes are passed as incoming.
    EvictTiles(tiles, v, o, TileBitmapBytes(v), TileMemoryBudgetBytes);
    auto tile = std::make_unique<TMapTile>();
    tile->Style = v.Style;
    tile->Z = z;
    tile->X = x;
    tile->Y = y;
    tiles.push_back(std::move(tile));
    return *tiles.back();
}

std::u16string TileCacheFileName(const TTileView& v, std::int32_t z, std::int32_t x, std::int32_t y)
{
    return TileCacheFileName(v.Endpoint, v.Style, z, x, y);
}

bool LoadTileFromDisk(const TTileView& v, std::int32_t z, std::int32_t x, std::int32_t y, TMapTile& tile)
{
    TDecodedImage image;
    TTileCacheRecord record;
    if (!ReadTileFromDisk(TileCacheFileName(v, z, x, y), v.TileSize, image, record)) return false;
    const plat::TBitmapHandle bitmap = plat::CreateBitmap32(image.Width, image.Height, image.Pixels.data());
    // Both failure exits leave tile untouched, so its Cache goes on describing the bitmap it
    // shows.
    if (!bitmap) return false;
    tile.SetBitmap(bitmap, image.Width, image.Height);
    tile.Cache = record;
    return true;
}

void SaveTileToDisk(const TTileView& v, const TGeoOptions& o, std::int32_t z, std::int32_t x, std::int32_t y,
                    std::span<const std::uint8_t> body, const TTileCacheRecord& record)
{
    SaveTileToDisk(TileCacheFileName(v, z, x, y), body, record, TileCacheLimitBytes(o));
}

// This limits only how often the window looks at the loader. The pause between requests uses the
// option itself, so with 1000 the timer ticks every 200 ms while requests stay 1000 ms apart.
std::int32_t TileTimerInterval(const TGeoOptions& o) { return std::clamp(o.RequestDelayMs, 15, 200); }

TTileSettings TileSettingsOf(const TGeoOptions& o)
{
    return {o.UserAgent, o.RequestDelayMs, o.BackoffStartMs, o.BackoffMaxMs, TileCacheLimitBytes(o)};
}

namespace {

// Gives the tiles of the view's style what the loader found for them.
bool ApplyTileResults(TMapTiles& tiles, TTileClient& client, const TTileView& v, const TGeoOptions& o)
{
    // Finish raises Pending and TakeResults lowers it, so a tick without news ends here and does
    // not take the loader's lock.
    if (!client.Pending) return false;
    bool shown = false;
    for (TTileResult& r : TileLoader().TakeResults(client)) {
        // Results asked for before a change of map style are dropped, as the list is now filled
        // under v.Style.
        if (r.Key.Style != v.Style) continue;
        TMapTile* found = FindTile(tiles, v.Style, r.Key.Z, r.Key.X, r.Key.Y);
        // A failed request gets a tile too: it holds RetryAfterTick, without which WantedTiles
        // would ask for the same tile again at once.
        TMapTile& tile = found ? *found : AddTile(tiles, v, o, r.Key.Z, r.Key.X, r.Key.Y);
        if (!r.Image.Pixels.empty()) {
            const plat::TBitmapHandle bitmap = plat::CreateBitmap32(r.Image.Width, r.Image.Height, r.Image.Pixels.data());
            if (bitmap) {
                tile.SetBitmap(bitmap, r.Image.Width, r.Image.Height);
                tile.Cache = r.Record;
                shown = true;
            }
        } else if (r.Renewed) {
            // The server confirmed the bitmap as unchanged, so only its expiry and validators are
            // replaced.
            tile.Cache = r.Record;
        }
        // Once set, it stays set: a later result read from disk, which carries no answer, must not
        // make the tile stale again.
        tile.Answered = tile.Answered || r.Answered;
        tile.RetryAfterTick = r.Failed ? r.RetryAfterTick : 0;  // a stale bitmap stays shown
    }
    // The loader has dropped the finished jobs, so even an unchanged list must reach it. If
    // CreateBitmap32 failed, for example, the same request is wanted again and would otherwise
    // compare equal.
    client.LastWanted.clear();  // what is wanted changed: hand it over again
    return shown;
}

// The tiles of the range, in ring order, that are missing, stale or due
// for a retry; missing ones beyond the visible range only while the tile
// memory budget has room (else they would evict one another for ever).
std::vector<TTileRequest> WantedTiles(const TMapTiles& tiles, const TTileView& v, const TGeoOptions& o)
{
    std::vector<TTileRequest> wanted;
    if (!o.UseTiles) return wanted;
    const std::uint64_t now = Seams().TileClock();
    const std::vector<TTilePosition> range = TileRangeInRingOrder(v, o.PrefetchRings);
    const std::size_t visible = TileRangeInRingOrder(v, 0).size();  // ring 0 comes first
    const bool roomBeyondVisible = TileMemoryBytes() + TileBitmapBytes(v) <= TileMemoryBudgetBytes;
    for (std::size_t i = 0; i < range.size(); ++i) {
        const TTilePosition& p = range[i];
        const TTileKey key{v.Style, p.Z, p.X, p.Y};
        const TMapTile* tile = FindTile(tiles, v.Style, p.Z, p.X, p.Y);
        // A RetryAfterTick of 0 lies in the past, so tiles without a failure pass the first test.
        if (tile && (now < tile->RetryAfterTick || (tile->Bitmap && !tile->Stale()))) continue;
        // A stale prefetched tile that has a bitmap stays wanted, as renewing it replaces memory
        // already counted.
        if (i >= visible && !roomBeyondVisible && !(tile && tile->Bitmap)) continue;
        // Wrapped columns can repeat a tile; the first occurrence keeps its place in ring order.
        if (std::any_of(wanted.begin(), wanted.end(), [&](const TTileRequest& r) { return r.Key == key; })) continue;
        TTileRequest r{key, v.Endpoint, tile && tile->Bitmap, {}, v.TileSize};
        // Validators make the request conditional, which is useful only with a bitmap that a "not
        // modified" answer can keep.
        if (r.Shown) r.Validators = {tile->Cache.ETag, tile->Cache.LastModified};
        wanted.push_back(std::move(r));
    }
    return wanted;
}

bool SameRequests(const std::vector<TTileRequest>& a, const std::vector<TTileRequest>& b)
{
    // Lengths and order are compared as well, so a new ring order after a move counts as a change.
    // Shown matters because it decides whether the loader reads the disk first.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TTileRequest& x, const TTileRequest& y) {
        return x.Key == y.Key && x.Shown == y.Shown && x.Endpoint == y.Endpoint;
    });
}

}  // namespace

bool UpdateTiles(TMapTiles& tiles, TTileLoaderLink& link, const TTileView& v, const TGeoOptions& o)
{
    TTileClient& client = link.Client(TileSettingsOf(o));
    if (o.UseTiles && !client.CacheAsked) {
        client.CacheAsked = true;
        TileLoader().TrimDiskCache(link.Shared(), TileCacheLimitBytes(o));
    }
    // Results come first, so that WantedTiles sees the new bitmaps and retry times and does not
    // ask for tiles that have just arrived.
    const bool shown = ApplyTileResults(tiles, client, v, o);
    std::vector<TTileRequest> wanted = WantedTiles(tiles, v, o);
    if (!SameRequests(wanted, client.LastWanted)) {
        TileLoader().Want(link.Shared(), wanted);
        client.LastWanted = std::move(wanted);
    }
    return shown;
}

std::int32_t ScreenTileSize(const TMapView& view) { return ScaleForDpi(TileSize, view.Dpi); }

namespace {

// The whole source pixels of a source of sourceSize pixels drawn at
// [start, end) on screen that cover [visibleStart, visibleEnd), and where
// they land.
void CoverVisible(std::int64_t start, std::int64_t end, std::int64_t visibleStart, std::int64_t visibleEnd,
                  std::int64_t sourceSize, std::int32_t& source0, std::int32_t& source1, std::int32_t& dest0,
                  std::int32_t& dest1)
{
    const std::int64_t length = end - start;
    // Needs end > start and a visible part within them. The start is rounded down and the end up
    // to whole source pixels. For a tile of 256 drawn at 0..1024 with 100..203 visible, s0 is 25
    // and s1 is 51, which land at 100 and 204; Dest may thus reach a little past the clip.
    const std::int64_t s0 = (visibleStart - start) * sourceSize / length;
    const std::int64_t s1 = ((visibleEnd - start) * sourceSize + length - 1) / length;
    source0 = static_cast<std::int32_t>(s0);
    source1 = static_cast<std::int32_t>(s1);
    dest0 = static_cast<std::int32_t>(start + s0 * length / sourceSize);
    dest1 = static_cast<std::int32_t>(start + s1 * length / sourceSize);
}

}  // namespace

std::vector<TTileDraw> PlanTileDraws(const TMapTiles& tiles, const TTileView& v, const TGeoOptions& o,
                                     const TRect& clip)
{
    std::vector<TTileDraw> draws;
    if (!o.UseTiles) return draws;
    const TRect& mapR = v.Map.Area;
    const TTileGrid g = GridOf(v);
    const double size = static_cast<double>(g.Size);
    const std::int64_t sourceSize = ScreenTileSize(v.Map);
    const std::int64_t x0 = FloorToInt(g.Left / size);
    const std::int64_t y0 = FloorToInt(g.Top / size);
    // The extra columns cover tiles cut at both edges; those that turn out to lie outside are
    // dropped by the visibility test below.
    const std::int64_t nx = static_cast<std::int64_t>((mapR.Right - mapR.Left) / g.Scale) / g.Size + 3;
    const std::int64_t ny = static_cast<std::int64_t>(mapR.Bottom / g.Scale) / g.Size + 3;
    for (std::int64_t ty = y0; ty <= y0 + ny; ++ty) {
        if (ty < 0 || ty >= g.Count) continue;
        for (std::int64_t tx = x0; tx <= x0 + nx; ++tx) {
            // The wrapped column finds the tile, while the unwrapped tx places it, so one tile can
            // be drawn at several places on a small world.
            TMapTile* tile = FindTile(tiles, v.Style, g.Zoom, WrapColumn(tx, g.Count), static_cast<std::int32_t>(ty));
            if (!tile || !tile->Bitmap) continue;
            // Each edge rounded on its own (ties to even), so that neighbours meet.
            const std::int64_t left = mapR.Left + g.ScreenX(tx * size);
            const std::int64_t right = mapR.Left + g.ScreenX((tx + 1) * size);
            const std::int64_t top = g.ScreenY(ty * size);
            const std::int64_t bottom = g.ScreenY((ty + 1) * size);
            const std::int64_t visL = std::max<std::int64_t>(clip.Left, left);
            const std::int64_t visT = std::max<std::int64_t>(clip.Top, top);
            const std::int64_t visR = std::min<std::int64_t>(clip.Right, right);
            const std::int64_t visB = std::min<std::int64_t>(clip.Bottom, bottom);
            // This also drops a tile rounded to zero width or height, by which CoverVisible would
            // divide.
            if (visL >= visR || visT >= visB) continue;
            TTileDraw d;
            // Borrowed from the list, so a plan must be used before tiles are evicted.
            d.Tile = tile;
            d.SourceSize = static_cast<std::int32_t>(sourceSize);
            CoverVisible(left, right, visL, visR, sourceSize, d.Source.Left, d.Source.Right, d.Dest.Left, d.Dest.Right);
            CoverVisible(top, bottom, visT, visB, sourceSize, d.Source.Top, d.Source.Bottom, d.Dest.Top, d.Dest.Bottom);
            draws.push_back(d);
        }
    }
    return draws;
}
