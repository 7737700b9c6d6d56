#include "uTileDraw.h"

#include <algorithm>
#include <vector>

#include "uGdiObjects.h"
#include "viewer/uViewerTiles.h"

namespace {

int Width(const TRect& r) { return r.Right - r.Left; }
int Height(const TRect& r) { return r.Bottom - r.Top; }

// The tile's bitmap at size x size pixels: the bitmap itself when it has that
// size, else its smoothly scaled copy, made once per size and kept with the
// tile; 0 when the copy cannot be made.
HBITMAP ScreenBitmap(TMapTile& tile, int size, HDC like)
{
    const HBITMAP bitmap = reinterpret_cast<HBITMAP>(tile.Bitmap);
    BITMAP info{};
    if (!GetObjectW(bitmap, sizeof info, &info)) return nullptr;
    if (info.bmWidth == size && info.bmHeight == size) return bitmap;
    if (tile.ScreenBitmap && tile.ScreenSize == size) return reinterpret_cast<HBITMAP>(tile.ScreenBitmap);
    tile.DropScreenBitmap();
    // Made like the tile's own bitmap, so that the tile deletes it the same way.
    const plat::TBitmapHandle made =
        plat::CreateBitmap32(size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size).data());
    if (!made) return nullptr;
    tile.ScreenBitmap = made;
    tile.ScreenSize = size;
    const TMemoryDC source(like), target(like);
    if (!source.Get() || !target.Get()) return nullptr;
    const TSelection from(source.Get(), bitmap);
    const TSelection to(target.Get(), reinterpret_cast<HBITMAP>(made));
    if (!from.Selected() || !to.Selected()) return nullptr;
    SetStretchBltMode(target.Get(), HALFTONE);
    SetBrushOrgEx(target.Get(), 0, 0, nullptr);
    StretchBlt(target.Get(), 0, 0, size, size, source.Get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    return reinterpret_cast<HBITMAP>(made);
}

}  // namespace

void DrawTiles(const TViewerState& s, HDC dc, const TRect& mapR)
{
    RECT box;
    if (GetClipBox(dc, &box) == ERROR) return;
    const auto draws =
        PlanTileDraws(s.Tiles, TileViewOf(s, mapR), s.Options, TRect{box.left, box.top, box.right, box.bottom});
    if (draws.empty()) return;
    const TMemoryDC source(dc);
    if (!source.Get()) return;
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);  // over-zoom: pixel replication, no smoothing
    for (const TTileDraw& d : draws) {
        const HBITMAP bitmap = ScreenBitmap(*d.Tile, d.SourceSize, dc);
        if (!bitmap) continue;
        const TSelection selected(source.Get(), bitmap);
        if (!selected.Selected()) continue;
        if (Width(d.Dest) == Width(d.Source) && Height(d.Dest) == Height(d.Source))
            BitBlt(dc, d.Dest.Left, d.Dest.Top, Width(d.Dest), Height(d.Dest), source.Get(), d.Source.Left,
                   d.Source.Top, SRCCOPY);
        else
            StretchBlt(dc, d.Dest.Left, d.Dest.Top, Width(d.Dest), Height(d.Dest), source.Get(), d.Source.Left,
                       d.Source.Top, Width(d.Source), Height(d.Source), SRCCOPY);
    }
    if (oldMode) SetStretchBltMode(dc, oldMode);
    // Scaled copies are kept for the tiles on screen only: each is several
    // times the tile's own bitmap.
    for (const auto& tile : s.Tiles)
        if (tile->ScreenBitmap && std::none_of(draws.begin(), draws.end(), [&](const TTileDraw& d) { return d.Tile == tile.get(); }))
            tile->DropScreenBitmap();
}
