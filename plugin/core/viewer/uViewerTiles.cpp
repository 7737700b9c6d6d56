#include "viewer/uViewerTiles.h"

#include "map/uMapLabels.h"
#include "map/uProjection.h"

TTileView TileViewOf(const TViewerState& s, const TRect& mapR)
{
    return {MapViewOf(s, mapR), s.MapStyle, TileZoom(s), StyleTileEndpoint(s.Options, ShownMapStyle(s))};
}

TTileView TileViewOf(const TViewerState& s) { return TileViewOf(s, MapAreaRect(s)); }

bool UpdateTiles(TViewerState& s) { return UpdateTiles(s.Tiles, s.TileLoad, TileViewOf(s), s.Options); }
