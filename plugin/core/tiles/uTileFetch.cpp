/*
 * Decides which map tiles a viewer needs, trades requests and results with the tile loader, and
 * works out where loaded tiles are painted. UpdateTiles first puts finished results into the
 * viewer's tile list, then compares what is still wanted with the list handed over last and calls
 * the loader only on a difference. PlanTileDraws just reads that tile list and leaves out tiles
 * without a bitmap. Requests and painting both take zoom, tile size and origin from ViewOf, so
 * they agree on the grid.
 */
#include "tiles/uTileFetch.h"

#include <algorithm>
#include <cmath>

#include "map/uMapView.h"
#include "map/uProjection.h"
#include "uStrings.h"
#include "viewer/uViewerMap.h"

namespace {

constexpr int TileSize = 256;

// floor() as an integer; far-off values are held at a bound that still
// leaves room for arithmetic on the result.
std::int64_t FloorToInt(double value)
{
    constexpr double Bound = 1e15;
    // The negated test also catches NaN, which fails every comparison; converting NaN or an
    // out-of-range double to an integer is undefined.
    if (!(value > -Bound)) return static_cast<std::int64_t>(-Bound);
    if (value > Bound) return static_cast<std::int64_t>(Bound);
    return static_cast<std::int64_t>(std::floor(value));
}

std::int32_t WrapColumn(std::int64_t column, std::int64_t n)
{
    // The remainder of a negative column is negative or zero, hence the added n: column -1 of 4
    // gives -1, then 3, so the map continues past its left edge. n must be positive.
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

// When the map is zoomed deeper than the tiles go, each tile is enlarged by a power of two: map
// zoom 19 with tile zoom 17 gives Scale 4, Size 1024 and Count 131072. Holding the tile zoom at 30
// or less keeps row and wrapped column numbers within 32 bits.
TTileView ViewOf(const TViewerState& s, const TRect& mapR)
{
    TTileView v;
    v.Zoom = std::clamp(TileZoom(s.Options, s.MapStyle, s.Zoom), 0, 30);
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
    // The search resumes behind the inserted number, so each placeholder is replaced once and the
    // loop ends.
    for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + value.size()))
        text.replace(at, what.size(), value);
    return text;
}

}  // namespace

// Ring 0 is the visible block, and each further ring is the border around the block before it, so
// visible tiles come first. Rows outside the world are dropped while columns wrap, so at low zooms
// the same tile can appear more than once.
std::vector<TTilePosition> TileRangeInRingOrder(const TViewerState& s)
{
    const TRect mapR = MapAreaRect(s);
    const TTileView v = ViewOf(s, mapR);
    const double size = static_cast<double>(v.Size);
    const std::int64_t w = mapR.Right - mapR.Left;
    const std::int64_t x0 = FloorToInt(v.Left / size);
    const std::int64_t y0 = FloorToInt(v.Top / size);
    const std::int64_t x1 = FloorToInt((v.Left + w - 1) / size);
    // Bottom serves as the height, which holds for a map area starting at y = 0.
    const std::int64_t y1 = FloorToInt((v.Top + mapR.Bottom - 1) / size);
    const std::int64_t rings = std::clamp(s.Options.PrefetchRings, 0, 8);

    std::vector<TTilePosition> range;
    for (std::int64_t r = 0; r <= rings; ++r) {
        for (std::int64_t ty = std::max<std::int64_t>(y0 - r, 0); ty <= std::min(y1 + r, v.Count - 1); ++ty) {
            for (std::int64_t tx = x0 - r; tx <= x1 + r; ++tx) {
                // True strictly inside the border of ring r, which earlier rings have listed.
                // Around 3 x 2 visible tiles, ring 1 spans 5 x 4 and adds 14.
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

TTileSettings TileSettingsOf(const TGeoOptions& o)
{
    return {o.UserAgent, o.RequestDelayMs, o.BackoffStartMs, o.BackoffMaxMs, TileCacheLimitBytes(o)};
}

namespace {

// Gives the tiles of the current style what the loader found for them.
bool ApplyTileResults(TViewerState& s, TTileClient& client)
{
    if (!client.Pending) return false;
    bool shown = false;
    for (TTileResult& r : TileLoader().TakeResults(client)) {
        // The style may have changed since the request; FindTile and AddTile work on the current
        // style, so such a result would land on the wrong tile.
        if (r.Key.Style != s.MapStyle) continue;
        TMapTile* found = FindTile(s, r.Key.Z, r.Key.X, r.Key.Y);
        TMapTile& tile = found ? *found : AddTile(s, r.Key.Z, r.Key.X, r.Key.Y);
        if (!r.Image.Pixels.empty()) {
            const plat::TBitmapHandle bitmap = plat::CreateBitmap32(r.Image.Width, r.Image.Height, r.Image.Pixels.data());
            if (bitmap) {
                // The tile owns its bitmap, so the old one is freed here, and only once the new
                // one exists. If creation fails, the old bitmap and its record stay together.
                plat::DeleteBitmap(tile.Bitmap);
                tile.Bitmap = bitmap;
                tile.Cache = r.Record;
                shown = true;
            }
        } else if (r.Renewed) {
            tile.Cache = r.Record;
        }
        // Once set it stays set, which keeps Stale() false and stops repeated revalidation.
        tile.Answered = tile.Answered || r.Answered;
        tile.RetryAfterTick = r.Failed ? r.RetryAfterTick : 0;  // a stale bitmap stays shown
    }
    client.LastWanted.clear();  // what is wanted changed: hand it over again
    return shown;
}

// The tiles of the range, in ring order, that are missing, stale or due
// for a retry.
std::vector<TTileRequest> WantedTiles(const TViewerState& s)
{
    std::vector<TTileRequest> wanted;
    if (!s.Options.UseTiles) return wanted;
    const std::u16string endpoint = TileEndpoint(s);
    const std::uint64_t now = TileClock();
    for (const TTilePosition& p : TileRangeInRingOrder(s)) {
        const TTileKey key{s.MapStyle, p.Z, p.X, p.Y};
        const TMapTile* tile = FindTile(s, p.Z, p.X, p.Y);
        // Left out are tiles still waiting for their retry time and tiles with a fresh bitmap. A
        // RetryAfterTick of 0 never holds a tile back.
        if (tile && (now < tile->RetryAfterTick || (tile->Bitmap && !tile->Stale()))) continue;
        // Drops the repeats made by column wrapping; the first one, from the innermost ring, keeps
        // its place.
        if (std::any_of(wanted.begin(), wanted.end(), [&](const TTileRequest& r) { return r.Key == key; })) continue;
        TTileRequest r{key, endpoint, tile && tile->Bitmap, {}};
        // Validators go along only when a bitmap is shown, since a "not modified" answer brings no
        // pixels to fill an empty tile.
        if (r.Shown) r.Validators = {tile->Cache.ETag, tile->Cache.LastModified};
        wanted.push_back(std::move(r));
    }
    return wanted;
}

bool SameRequests(const std::vector<TTileRequest>& a, const std::vector<TTileRequest>& b)
{
    // Order counts, so a change of priority is handed over too; a difference in validators alone
    // is not.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TTileRequest& x, const TTileRequest& y) {
        return x.Key == y.Key && x.Shown == y.Shown && x.Endpoint == y.Endpoint;
    });
}

}  // namespace

bool UpdateTiles(TViewerState& s)
{
    TTileClient& client = s.TileLoad.Client(TileSettingsOf(s.Options));
    // Must run before WantedTiles, or tiles that have just arrived would be requested again.
    const bool shown = ApplyTileResults(s, client);
    std::vector<TTileRequest> wanted = WantedTiles(s);
    if (!SameRequests(wanted, client.LastWanted)) {
        // Want gets the list before the move below empties it.
        TileLoader().Want(s.TileLoad.Shared(), wanted);
        client.LastWanted = std::move(wanted);
    }
    return shown;
}

std::vector<TTileDraw> PlanTileDraws(const TViewerState& s, const TRect& mapR, const TRect& clip)
{
    std::vector<TTileDraw> draws;
    if (!s.Options.UseTiles) return draws;
    const TTileView v = ViewOf(s, mapR);
    const double size = static_cast<double>(v.Size);
    const std::int64_t x0 = FloorToInt(v.Left / size);
    const std::int64_t y0 = FloorToInt(v.Top / size);
    // The margin covers partly visible tiles at both edges: 1000 pixels with 256-pixel tiles touch
    // at most 5 columns and 7 are tried. The clip test drops the excess.
    const std::int64_t nx = (mapR.Right - mapR.Left) / v.Size + 3;
    const std::int64_t ny = mapR.Bottom / v.Size + 3;
    for (std::int64_t ty = y0; ty <= y0 + ny; ++ty) {
        if (ty < 0 || ty >= v.Count) continue;
        for (std::int64_t tx = x0; tx <= x0 + nx; ++tx) {
            // The lookup uses the wrapped column but the position below the unwrapped one, so one
            // tile can be painted several times side by side when the world is narrower than the
            // view.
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
            // The end rounds up where the start rounds down. With Scale 4, left 100 and a visible
            // part from 110 to 121, source pixels 2 to 6 are taken.
            const std::int64_t sx1 = (visR - left + v.Scale - 1) / v.Scale;
            const std::int64_t sy1 = (visB - top + v.Scale - 1) / v.Scale;
            TTileDraw d;
            d.Bitmap = tile->Bitmap;
            d.Source = {static_cast<std::int32_t>(sx0), static_cast<std::int32_t>(sy0), static_cast<std::int32_t>(sx1),
                        static_cast<std::int32_t>(sy1)};
            // Computed back from whole source pixels, so the stretch is exactly Scale and a
            // partial repaint lines up with a full one. In that example it covers 108 to 124, so
            // it can reach past clip by less than Scale pixels per side.
            d.Dest = {static_cast<std::int32_t>(left + sx0 * v.Scale), static_cast<std::int32_t>(top + sy0 * v.Scale),
                      static_cast<std::int32_t>(left + sx1 * v.Scale), static_cast<std::int32_t>(top + sy1 * v.Scale)};
            draws.push_back(d);
        }
    }
    return draws;
}
