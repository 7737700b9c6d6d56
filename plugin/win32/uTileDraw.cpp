#include "uTileDraw.h"

#include "uGdiObjects.h"
#include "viewer/uViewerTiles.h"

namespace {

int Width(const TRect& r) { return r.Right - r.Left; }
int Height(const TRect& r) { return r.Bottom - r.Top; }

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
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);  // pixel replication, no smoothing
    for (const TTileDraw& d : draws) {
        const TSelection bitmap(source.Get(), reinterpret_cast<HBITMAP>(d.Bitmap));
        if (!bitmap.Selected()) continue;
        if (Width(d.Dest) == Width(d.Source) && Height(d.Dest) == Height(d.Source))
            BitBlt(dc, d.Dest.Left, d.Dest.Top, Width(d.Dest), Height(d.Dest), source.Get(), d.Source.Left,
                   d.Source.Top, SRCCOPY);
        else
            StretchBlt(dc, d.Dest.Left, d.Dest.Top, Width(d.Dest), Height(d.Dest), source.Get(), d.Source.Left,
                       d.Source.Top, Width(d.Source), Height(d.Source), SRCCOPY);
    }
    if (oldMode) SetStretchBltMode(dc, oldMode);
}
