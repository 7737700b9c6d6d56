#include "viewer/uViewerTiles.h"

#include "map/uProjection.h"
#include "viewer/uViewerMap.h"

std::u16string EndpointForDpi(std::u16string endpoint, std::int32_t dpi)
{
    constexpr std::u16string_view Placeholder = u"{r}";
    const std::u16string_view suffix = dpi >= 144 ? u"@2x" : u"";
    for (std::size_t at = endpoint.find(Placeholder); at != std::u16string::npos;
         at = endpoint.find(Placeholder, at + suffix.size()))
        endpoint.replace(at, Placeholder.size(), suffix);
    return endpoint;
}

TTileView TileViewOf(const TViewerState& s, const TRect& mapR)
{
    return {MapViewOf(s, mapR), s.MapStyle, TileZoom(s.Options, s.MapStyle, s.Zoom),
            EndpointForDpi(StyleTileEndpoint(s.Options, ShownMapStyle(s)), s.Dpi)};
}

TTileView TileViewOf(const TViewerState& s) { return TileViewOf(s, MapAreaRect(s)); }

bool UpdateTiles(TViewerState& s) { return UpdateTiles(s.Tiles, s.TileLoad, TileViewOf(s), s.Options); }
