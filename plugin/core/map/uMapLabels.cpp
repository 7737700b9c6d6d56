/*
 * Turns map values into text: coordinates, the coordinate line of a view, the scale bar's length
 * and label, and a website link. Decimal numbers go through FormatFixed, which sets the decimals
 * and the separator, and the other texts are put together from its results. Nothing is kept
 * between calls. A view's centre is in world pixels, so it is first converted back to degrees at
 * the view's own zoom.
 */
#include "map/uMapLabels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <numbers>

#include "map/uProjection.h"
#include "uStrings.h"

std::u16string FormatFixed(double value, int decimals, char16_t decimalSeparator)
{
    if (!std::isfinite(value)) return u"?";
    // The largest double has 309 digits before the point, so with sign and point 89 decimals still
    // fit; a longer text makes to_chars report an error and gives "?".
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return u"?";
    std::u16string text = U16(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    // to_chars ignores the locale and writes ".", so the separator is swapped in afterwards.
    std::replace(text.begin(), text.end(), u'.', decimalSeparator);
    return text;
}

std::u16string CoordinatePairText(double latitude, double longitude, int decimals, char16_t decimalSeparator)
{
    return FormatFixed(latitude, decimals, decimalSeparator) + (decimalSeparator == u',' ? u"; " : u", ") +
           FormatFixed(longitude, decimals, decimalSeparator);
}

std::u16string PositionClipboardText(double latitude, double longitude)
{
    return CoordinatePairText(latitude, longitude, 6, u'.');
}

std::u16string WebMapUrl(double latitude, double longitude, std::int32_t zoom)
{
    // The link needs "." whatever the regional settings are.
    const std::u16string lat = FormatFixed(latitude, 6, u'.'), lon = FormatFixed(longitude, 6, u'.');
    const std::u16string z = U16(std::to_string(std::clamp(zoom, 1, 19)));  // the website's zoom range
    return u"https://www.openstreetmap.org/?mlat=" + lat + u"&mlon=" + lon + u"#map=" + z + u"/" + lat + u"/" + lon;
}

std::int32_t ShownMapStyle(const TGeoOptions& options, std::int32_t mapStyle)
{
    const auto positions = static_cast<std::int32_t>(std::size(options.MapTypeOrder));
    // mapStyle is a position in MapTypeOrder, not a style, and one outside the array must not
    // index it.
    if (mapStyle < 0 || mapStyle >= positions) return StyleStandard;
    const std::int32_t style = options.MapTypeOrder[mapStyle];
    return style <= StyleTopo ? style : std::int32_t{StyleStandard};
}

namespace {

// The selected photo when valid, else the first positioned one; -1 for none.
int ActivePhotoForCoordinates(const TPinshotList* photos, std::int32_t selected)
{
    const int count = photos ? photos->Count() : 0;
    // A selected photo wins even without a position, so the caller has to check HasPosition again.
    if (selected >= 0 && selected < count) return selected;
    for (int i = 0; i < count; ++i)
        if (photos->GetPhoto(i).HasPosition) return i;
    return -1;
}

std::u16string StylePrefix(std::int32_t style)
{
    switch (style) {
    case StyleSatellite: return u"Satellite   ";
    case StyleTopo: return u"Topo   ";
    default: return u"Standard   ";
    }
}

}  // namespace

std::u16string CoordinateLineText(const TMapView& view, std::int32_t shownStyle, const TPinshotList* photos,
                                  std::int32_t selected, char16_t decimalSeparator)
{
    const double lat = YToLat(view.CenterY, view.Zoom);
    const double lon = XToLon(view.CenterX, view.Zoom);
    std::u16string text = StylePrefix(shownStyle) + u"Zoom " + U16(std::to_string(view.Zoom)) + u"   Center: " +
                          CoordinatePairText(lat, lon, 5, decimalSeparator);
    const int active = ActivePhotoForCoordinates(photos, selected);
    if (active >= 0) {
        const TPinshot& photo = photos->GetPhoto(active);
        if (photo.HasPosition)
            text += u"   Active: " + CoordinatePairText(photo.Latitude, photo.Longitude, 5, decimalSeparator);
    }
    return text;
}

double ScaleBarMetres(const TMapView& view)
{
    constexpr double EarthRadius = 6371000;
    const double lat = YToLat(view.CenterY, view.Zoom);
    const double lon = XToLon(view.CenterX, view.Zoom);
    const double lon2 = XToLon(view.CenterX + ScaleBarLength, view.Zoom);
    // Arc length along the parallel, which shrinks with the cosine of the latitude: at zoom 13,
    // 100 world pixels are 0.01717 degrees, about 1909 m at the equator and 1274 m at latitude
    // 48.137.
    return std::fabs((lon2 - lon) * std::numbers::pi / 180 * EarthRadius * std::cos(lat * std::numbers::pi / 180));
}

std::u16string ScaleBarLabel(double metres, char16_t decimalSeparator)
{
    if (metres < 1000) return FormatFixed(metres, 0, decimalSeparator) + u" m";
    return FormatFixed(metres / 1000, 1, decimalSeparator) + u" km";
}

std::u16string_view NameWithoutExtension(std::u16string_view displayName)
{
    const std::size_t dot = displayName.rfind(u'.');
    // The result points into displayName's characters and must not outlive them; "a.b.jpg" gives
    // "a.b", ".jpg" an empty name.
    return dot == std::u16string_view::npos ? displayName : displayName.substr(0, dot);
}
