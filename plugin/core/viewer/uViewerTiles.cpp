#include "viewer/uViewerTiles.h"

#include "map/uProjection.h"
#include "viewer/uViewerMap.h"

TTileView TileViewOf(const TViewerState& s, const TRect& mapR)
{
    return {MapViewOf(s, mapR), s.MapStyle, TileZoom(s.Options, s.MapStyle, s.Zoom),
            StyleTileEndpoint(s.Options, ShownMapStyle(s))};
}

TTileView TileViewOf(const TViewerState& s) { return TileViewOf(s, MapAreaRect(s)); }

bool UpdateTiles(TViewerState& s) { return UpdateTiles(s.Tiles, s.TileLoad, TileViewOf(s), s.Options); }
