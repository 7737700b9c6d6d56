/*
 * Builds from the viewer state the view that the tile list is updated with, and runs that update.
 * URL template and tile size follow the style ShownMapStyle gives, while the view's style and tile
 * zoom follow s.MapStyle.
 */
#include "viewer/uViewerTiles.h"

#include "map/uProjection.h"
#include "viewer/uViewerMap.h"

std::u16string EndpointForDpi(std::u16string endpoint, std::int32_t dpi)
{
    constexpr std::u16string_view Placeholder = u"{r}";
    const std::u16string_view suffix = dpi >= 144 ? u"@2x" : u"";
    // The search goes on behind the inserted suffix: at 144 DPI "a{r}b" becomes "a@2xb" and the
    // next search starts at 4.
    for (std::size_t at = endpoint.find(Placeholder); at != std::u16string::npos;
         at = endpoint.find(Placeholder, at + suffix.size()))
        endpoint.replace(at, Placeholder.size(), suffix);
    return endpoint;
}

TTileView TileViewOf(const TViewerState& s, const TRect& mapR)
{
    const std::int32_t shown = ShownMapStyle(s);
    return {MapViewOf(s, mapR), s.MapStyle, TileZoom(s.Options, s.MapStyle, s.Zoom),
            EndpointForDpi(StyleTileEndpoint(s.Options, shown), s.Dpi), StyleTileSize(s.Options, shown)};
}

TTileView TileViewOf(const TViewerState& s) { return TileViewOf(s, MapAreaRect(s)); }

bool UpdateTiles(TViewerState& s)
{
    const bool shown = UpdateTiles(s.Tiles, s.TileLoad, TileViewOf(s), s.Options);
    s.TileCacheUnavailable = s.Options.UseTiles && s.TileLoad.IsOpen() && s.TileLoad.Shared()->CacheUnavailable;
    return shown;
}
