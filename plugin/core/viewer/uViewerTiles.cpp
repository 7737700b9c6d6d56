#include "viewer/uViewerTiles.h"

#include "map/uProjection.h"
#include "viewer/uViewerMap.h"

TTileView TileViewOf(const TViewerState& s, const TRect& mapR)
{
    const std::int32_t shown = ShownMapStyle(s);
    return {MapViewOf(s, mapR), s.MapStyle, TileZoom(s.Options, s.MapStyle, s.Zoom), StyleTileEndpoint(s.Options, shown),
            StyleTileSize(s.Options, shown)};
}

TTileView TileViewOf(const TViewerState& s) { return TileViewOf(s, MapAreaRect(s)); }

bool UpdateTiles(TViewerState& s)
{
    const bool shown = UpdateTiles(s.Tiles, s.TileLoad, TileViewOf(s), s.Options);
    s.TileCacheUnavailable = s.Options.UseTiles && s.TileLoad.IsOpen() && s.TileLoad.Shared()->CacheUnavailable;
    return shown;
}
