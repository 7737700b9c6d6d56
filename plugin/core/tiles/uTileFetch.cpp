#include "uTileFetch.h"

#include <algorithm>
#include <cmath>

#include "uMapView.h"
#include "uProjection.h"
#include "uStrings.h"

TTileFetcher TileFetcher;
std::uint64_t (*TileClock)() = &plat::TickCount;

namespace {

constexpr int TileSize = 256;

// floor() as an integer; far-off values are held at a bound that still
// leaves room for arithmetic on the result.
std::int64_t FloorToInt(double value)
{
    constexpr double Bound = 1e15;
    if (!(value > -Bound)) return static_cast<std::int64_t>(-Bound);
    if (value > Bound) return static_cast<std::int64_t>(Bound);
    return static_cast<std::int64_t>(std::floor(value));
}

std::int32_t WrapColumn(std::int64_t column, std::int64_t n)
{
    return static_cast<std::int32_t>(((column % n) + n) % n);
}

// The view at the tile zoom: tile zoom, on-screen tile size, tiles per row,
// and the world pixel (at Zoom) of the map area's top-left corner.
struct TTileView {
    std::int32_t Zoom = 0;
    std::int64_t Scale = 1;
    std::int64_t Size = TileSize;
    std::int64_t Count = 1;
    double Left = 0;
    double Top = 0;
};

TTileView ViewOf(const TViewerState& s, const TRect& mapR)
{
    TTileView v;
    v.Zoom = std::clamp(TileZoom(s), 0, 30);
    v.Scale = std::int64_t{1} << std::clamp(s.Zoom - v.Zoom, 0, 30);
    v.Size = TileSize * v.Scale;
    v.Count = std::int64_t{1} << v.Zoom;
    const TMapView view = MapViewOf(s, mapR);
    v.Left = view.WorldLeft();
    v.Top = view.WorldTop();
    return v;
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view what, std::int32_t number)
{
    const std::u16string value = U16(std::to_string(number));
    for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + value.size()))
        text.replace(at, what.size(), value);
    return text;
}

}  // namespace

std::vector<TTilePosition> TileRangeInRingOrder(const TViewerState& s)
{
    const TRect mapR = MapAreaRect(s);
    const TTileView v = ViewOf(s, mapR);
    const double size = static_cast<double>(v.Size);
    const std::int64_t w = mapR.Right - mapR.Left;
    const std::int64_t x0 = FloorToInt(v.Left / size);
    const std::int64_t y0 = FloorToInt(v.Top / size);
    const std::int64_t x1 = FloorToInt((v.Left + w - 1) / size);
    const std::int64_t y1 = FloorToInt((v.Top + mapR.Bottom - 1) / size);
    const std::int64_t rings = std::clamp(s.Options.PrefetchRings, 0, 8);

    std::vector<TTilePosition> range;
    for (std::int64_t r = 0; r <= rings; ++r) {
        for (std::int64_t ty = std::max<std::int64_t>(y0 - r, 0); ty <= std::min(y1 + r, v.Count - 1); ++ty) {
            for (std::int64_t tx = x0 - r; tx <= x1 + r; ++tx) {
                const bool insidePreviousRings = r >= 1 && x0 - r < tx && tx < x1 + r && y0 - r < ty && ty < y1 + r;
                if (insidePreviousRings) continue;
                range.push_back({v.Zoom, WrapColumn(tx, v.Count), static_cast<std::int32_t>(ty)});
            }
        }
    }
    return range;
}

std::u16string TileUrl(const std::u16string& templ, std::int32_t z, std::int32_t x, std::int32_t y)
{
    return ReplaceAll(ReplaceAll(ReplaceAll(templ, u"{z}", z), u"{x}", x), u"{y}", y);
}

std::int32_t TileTimerInterval(const TViewerState& s) { return std::clamp(s.Options.RequestDelayMs, 15, 200); }

bool TileRequestReady(const TViewerState& s)
{
    if (s.LastTileRequestTick == 0) return true;
    const std::uint64_t now = TileClock();
    if (now - s.LastTileRequestTick < static_cast<std::uint64_t>(std::max(s.Options.RequestDelayMs, 0)))
        return false;
    return now >= s.NextTileRequestTick;
}

void MarkFailure(TViewerState& s, TMapTile& tile)
{
    const auto& o = s.Options;
    if (s.CurrentBackoffMs < o.BackoffStartMs)
        s.CurrentBackoffMs = o.BackoffStartMs;
    else
        s.CurrentBackoffMs = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t{2} * s.CurrentBackoffMs, o.BackoffMaxMs));
    s.NextTileRequestTick = TileClock() + static_cast<std::uint64_t>(std::max(s.CurrentBackoffMs, 0));
    tile.RetryAfterTick = s.NextTileRequestTick;
}

namespace {

// True when the response gave the tile a bitmap or renewed the one shown.
bool ApplyResponse(TViewerState& s, TMapTile& tile, bool received, const TTileResponse& r)
{
    const std::int32_t z = tile.Z, x = tile.X, y = tile.Y;
    if (!received) return false;
    TTileCacheRecord record{TileExpiry(r.Status, r.Headers, TileWallClock()), r.Headers.ETag, r.Headers.LastModified};
    if (r.Status == 304) {
        if (!tile.Bitmap) return false;
        // A 304 may leave out validators that did not change.
        if (record.ETag.empty()) record.ETag = tile.Cache.ETag;
        if (record.LastModified.empty()) record.LastModified = tile.Cache.LastModified;
        tile.Cache = record;
        RenewTileOnDisk(s, z, x, y, record);
        return true;
    }
    // The HTTP status is otherwise ignored on purpose: a body that decodes is a
    // tile (servers answer missing tiles with a placeholder image and status 404).
    if (r.Body.empty() || r.Body.size() > MaxTileBodyBytes) return false;
    const plat::TBitmapHandle bitmap = BitmapFromStream(r.Body);
    if (!bitmap) return false;
    plat::DeleteBitmap(tile.Bitmap);
    tile.Bitmap = bitmap;
    tile.Cache = record;
    SaveTileToDisk(s, z, x, y, r.Body, record);
    return true;
}

}  // namespace

TMapTile& DownloadTile(TViewerState& s, std::int32_t z, std::int32_t x, std::int32_t y)
{
    TMapTile* found = FindTile(s, z, x, y);
    TMapTile& tile = found ? *found : AddTile(s, z, x, y);
    const std::uint64_t now = TileClock();
    if ((tile.Bitmap && !tile.Stale()) || now < tile.RetryAfterTick) return tile;
    if (!tile.Bitmap && LoadTileFromDisk(s, z, x, y, tile) && !tile.Stale()) {
        s.CurrentBackoffMs = 0;
        tile.RetryAfterTick = 0;
        return tile;
    }

    s.LastTileRequestTick = now;
    TTileResponse response;
    const TTileValidators validators{tile.Cache.ETag, tile.Cache.LastModified};
    const bool received =
        TileFetcher && TileFetcher(TileUrl(TileEndpoint(s), z, x, y), s.Options.UserAgent, validators, response);
    if (ApplyResponse(s, tile, received, response)) {
        tile.Answered = true;
        s.CurrentBackoffMs = 0;
        s.NextTileRequestTick = s.LastTileRequestTick + static_cast<std::uint64_t>(std::max(s.Options.RequestDelayMs, 0));
        tile.RetryAfterTick = 0;
    } else {
        MarkFailure(s, tile);  // a stale bitmap stays shown
    }
    return tile;
}

bool LoadCachedVisibleTiles(TViewerState& s)
{
    if (!s.Options.UseTiles) return false;
    bool loaded = false;
    for (const TTilePosition& p : TileRangeInRingOrder(s)) {
        if (FindTile(s, p.Z, p.X, p.Y)) continue;
        if (!plat::FileExists(TileCacheFileName(s, p.Z, p.X, p.Y))) continue;
        TMapTile& tile = AddTile(s, p.Z, p.X, p.Y);
        if (LoadTileFromDisk(s, p.Z, p.X, p.Y, tile))
            loaded = true;
        else
            s.Tiles.pop_back();  // the tile just added
    }
    return loaded;
}

bool DownloadOneVisibleTile(TViewerState& s)
{
    if (!s.Options.UseTiles || !TileRequestReady(s)) return false;
    const std::uint64_t now = TileClock();
    for (const TTilePosition& p : TileRangeInRingOrder(s)) {
        const TMapTile* tile = FindTile(s, p.Z, p.X, p.Y);
        if (tile && (now < tile->RetryAfterTick || (tile->Bitmap && !tile->Stale()))) continue;
        const plat::TBitmapHandle before = tile ? tile->Bitmap : 0;
        const TMapTile& after = DownloadTile(s, p.Z, p.X, p.Y);
        return after.Bitmap != 0 && after.Bitmap != before;
    }
    return false;
}

std::vector<TTileDraw> PlanTileDraws(const TViewerState& s, const TRect& mapR, const TRect& clip)
{
    std::vector<TTileDraw> draws;
    if (!s.Options.UseTiles) return draws;
    const TTileView v = ViewOf(s, mapR);
    const double size = static_cast<double>(v.Size);
    const std::int64_t x0 = FloorToInt(v.Left / size);
    const std::int64_t y0 = FloorToInt(v.Top / size);
    const std::int64_t nx = (mapR.Right - mapR.Left) / v.Size + 3;
    const std::int64_t ny = mapR.Bottom / v.Size + 3;
    for (std::int64_t ty = y0; ty <= y0 + ny; ++ty) {
        if (ty < 0 || ty >= v.Count) continue;
        for (std::int64_t tx = x0; tx <= x0 + nx; ++tx) {
            const TMapTile* tile = FindTile(s, v.Zoom, WrapColumn(tx, v.Count), static_cast<std::int32_t>(ty));
            if (!tile || !tile->Bitmap) continue;
            // Ties go to even (the default rounding mode).
            const std::int64_t left = mapR.Left + static_cast<std::int64_t>(std::nearbyint(tx * size - v.Left));
            const std::int64_t top = static_cast<std::int64_t>(std::nearbyint(ty * size - v.Top));
            const std::int64_t visL = std::max<std::int64_t>(clip.Left, left);
            const std::int64_t visT = std::max<std::int64_t>(clip.Top, top);
            const std::int64_t visR = std::min<std::int64_t>(clip.Right, left + v.Size);
            const std::int64_t visB = std::min<std::int64_t>(clip.Bottom, top + v.Size);
            if (visL >= visR || visT >= visB) continue;
            // Whole source pixels covering the visible part.
            const std::int64_t sx0 = (visL - left) / v.Scale;
            const std::int64_t sy0 = (visT - top) / v.Scale;
            const std::int64_t sx1 = (visR - left + v.Scale - 1) / v.Scale;
            const std::int64_t sy1 = (visB - top + v.Scale - 1) / v.Scale;
            TTileDraw d;
            d.Bitmap = tile->Bitmap;
            d.Source = {static_cast<std::int32_t>(sx0), static_cast<std::int32_t>(sy0), static_cast<std::int32_t>(sx1),
                        static_cast<std::int32_t>(sy1)};
            d.Dest = {static_cast<std::int32_t>(left + sx0 * v.Scale), static_cast<std::int32_t>(top + sy0 * v.Scale),
                      static_cast<std::int32_t>(left + sx1 * v.Scale), static_cast<std::int32_t>(top + sy1 * v.Scale)};
            draws.push_back(d);
        }
    }
    return draws;
}
