#include "uOptions.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "uStrings.h"

std::u16string IniPath()
{
    const std::u16string module = plat::ModulePath().substr(0, 260);
    const auto sep = module.find_last_of(u"\\/");
    const std::u16string folder = sep == std::u16string::npos ? std::u16string() : module.substr(0, sep + 1);
    return folder + u"PinshotLister.ini";
}

static std::int32_t ReadIntFrom(const std::u16string& file, const std::u16string& key, std::int32_t def)
{
    return plat::IniReadInt(file, IniSection, key, def);
}

static std::u16string ReadStrFrom(const std::u16string& file, const std::u16string& key, const std::u16string& def)
{
    return plat::IniReadString(file, IniSection, key, def, 1024);
}

std::int32_t ReadInt(const std::u16string& key, std::int32_t def) { return ReadIntFrom(IniPath(), key, def); }

std::u16string ReadStr(const std::u16string& key, const std::u16string& def) { return ReadStrFrom(IniPath(), key, def); }

std::int32_t ClampInt(std::int32_t value, std::int32_t minValue, std::int32_t maxValue)
{
    if (value < minValue) return minValue;
    if (value > maxValue) return maxValue;
    return value;
}

// Splits at every ",", trims each piece and appends the index of the first of
// names it matches (ignoring ASCII case) unless already present; stops at 3.
static void AppendListPieces(std::u16string_view value, const std::u16string_view (&names)[3],
                             const std::uint8_t (&codes)[3], std::uint8_t (&out)[3], std::int32_t& count)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(u',', start);
        const std::u16string_view piece =
            TrimBlanks(value.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start));
        for (int i = 0; i < 3; ++i) {
            if (!SameTextAscii(piece, names[i])) continue;
            bool used = false;
            for (int k = 0; k < count; ++k) used = used || out[k] == codes[i];
            if (!used && count < 3) out[count++] = codes[i];
            break;
        }
        if (comma == std::u16string_view::npos) break;
        start = comma + 1;
    }
}

static void ParseMapTypeOrder(const std::u16string& value, TGeoOptions& o)
{
    static const std::u16string_view names[3] = {u"standard", u"satellite", u"topo"};
    static const std::uint8_t codes[3] = {0, 1, 2};
    o.MapTypeCount = 0;
    AppendListPieces(value, names, codes, o.MapTypeOrder, o.MapTypeCount);
    if (o.MapTypeCount == 0) {
        o.MapTypeOrder[0] = 0;
        o.MapTypeCount = 1;
    }
}

static void ParseMetadataPriority(const std::u16string& value, TGeoOptions& o)
{
    static const std::u16string_view names[3] = {u"exif", u"embeddedXmp", u"sidecar"};
    static const std::uint8_t codes[3] = {msExif, msEmbeddedXmp, msSidecarXmp};
    o.MetadataPriorityCount = 0;
    AppendListPieces(value, names, codes, o.MetadataPriority, o.MetadataPriorityCount);
    AppendListPieces(u"sidecar,embeddedXmp,exif", names, codes, o.MetadataPriority, o.MetadataPriorityCount);
}

void LoadOptionsFromFile(const std::u16string& f, TGeoOptions& o)
{
    o = TGeoOptions{};
    auto readBool = [&](const char16_t* key, int def) { return ReadIntFrom(f, key, def) != 0; };
    auto readClamped = [&](const char16_t* key, int def, int lo, int hi) {
        return ClampInt(ReadIntFrom(f, key, def), lo, hi);
    };

    o.HomeValid = ParseHome(ReadStrFrom(f, u"home", u""), o.HomeLatitude, o.HomeLongitude);
    o.SelectionSync = readClamped(u"selectionSync", 2, 0, 2);
    o.ThumbnailSize = readClamped(u"thumbnailSize", 64, 24, 256);
    o.Workers = readClamped(u"workers", 4, 1, 32);
    o.ThumbnailWorkers = readClamped(u"thumbnailWorkers", 2, 1, 16);
    o.UseExifThumbnails = readBool(u"useExifThumbnails", 1);
    o.NoSidebarForFile = readBool(u"NoSidebarForFile", 0);
    o.NoSidebarForFolder = readBool(u"NoSidebarForFolder", 0);
    o.SidebarWidth = readClamped(u"sidebarWidth", 220, 120, 600);
    o.ShowFileNames = readBool(u"showFileNames", 1);
    o.ShowThumbnails = readClamped(u"showThumbnails", 1, 0, 2);
    o.ShowUntaggedPhotos = readBool(u"showUntaggedPhotos", 1);
    o.LabelCollisionAvoidance = readBool(u"labelCollisionAvoidance", 1);
    o.ClusterNearbyPhotos = readBool(u"clusterNearbyPhotos", 1);
    o.ClusterRadiusPx = readClamped(u"clusterRadiusPx", 24, 8, 128);
    o.ClusterMinPhotos = readClamped(u"clusterMinPhotos", 4, 2, 1000);
    o.OpenOnDoubleClick = readBool(u"openOnDoubleClick", 1);
    o.ReadEmbeddedXmp = readBool(u"readEmbeddedXmp", 1);
    o.ReadSidecarXmp = readBool(u"readSidecarXmp", 1);
    o.InitialZoom = readClamped(u"initialZoom", 13, 3, 19);
    o.UseTiles = readBool(u"useTiles", 1);
    o.ShowScale = readBool(u"showScale", 1);
    o.ShowCoords = readBool(u"showCoords", 1);
    o.ShowGridWhenNoTiles = readBool(u"showGridWhenNoTiles", 1);
    o.RequestDelayMs = readClamped(u"requestDelayMs", 75, 0, 10000);
    o.BackoffStartMs = readClamped(u"backoffStartMs", 500, 0, 60000);
    o.BackoffMaxMs = readClamped(u"backoffMaxMs", 4000, o.BackoffStartMs, 300000);
    o.PrefetchRings = readClamped(u"prefetchRings", 2, 0, 8);
    o.MaxBitmaps = readClamped(u"maxBitmaps", 512, 64, 4096);
    const std::u16string legacy = ReadStrFrom(f, u"tileEndpoint", DefaultStandardTileEndpoint);
    o.StandardTileEndpoint = ReadStrFrom(f, u"standardTileEndpoint", legacy);
    o.SatelliteTileEndpoint = ReadStrFrom(f, u"satelliteTileEndpoint", DefaultSatelliteTileEndpoint);
    o.TopoTileEndpoint = ReadStrFrom(f, u"topoTileEndpoint", DefaultTopoTileEndpoint);
    o.UserAgent = ReadStrFrom(f, u"userAgent", u"PinshotLister");
    o.StyleMaxZoom[0] = readClamped(u"standardMaxZoom", 19, 1, 19);
    o.StyleMaxZoom[1] = readClamped(u"satelliteMaxZoom", 19, 1, 19);
    o.StyleMaxZoom[2] = readClamped(u"topoMaxZoom", 17, 1, 19);
    o.IgnoreZeroIsland = readBool(u"ignoreZeroIsland", 1);
    o.ColorTheme = readClamped(u"colorTheme", 3, 0, 3);
    const auto rgb = static_cast<std::uint32_t>(ReadIntFrom(f, u"selectedDot", 0x2CCFD));
    o.SelectedDotColor = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    ParseMapTypeOrder(ReadStrFrom(f, u"mapTypeOrder", u"standard,satellite,topo"), o);
    ParseMetadataPriority(ReadStrFrom(f, u"metadataPriority", u"sidecar,embeddedXmp,exif"), o);
}

void LoadOptions(TGeoOptions& options) { LoadOptionsFromFile(IniPath(), options); }

// A decimal number with "." as separator, optional sign and exponent; the
// whole text must be the number.
static std::optional<double> ParseDecimal(std::u16string_view text)
{
    std::string ascii;
    for (char16_t c : text) {
        if (c > 127) return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    std::string_view s = ascii;
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty() || s[0] == '+') return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

bool ParseHome(const std::u16string& value, double& latitude, double& longitude)
{
    latitude = 0;
    longitude = 0;
    const auto comma = value.find(u',');
    if (comma == std::u16string::npos || comma == 0) return false;
    const std::u16string_view left = TrimBlanks(std::u16string_view(value).substr(0, comma));
    const std::u16string_view right = TrimBlanks(std::u16string_view(value).substr(comma + 1));
    if (right.empty() || right.find(u',') != std::u16string_view::npos) return false;
    const auto lat = ParseDecimal(left);
    if (!lat) return false;
    latitude = *lat;
    const auto lon = ParseDecimal(right);
    if (!lon) return false;
    longitude = *lon;
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return false;
    return latitude >= -MaxMercatorLatitude && latitude <= MaxMercatorLatitude && longitude >= -180 &&
           longitude <= 180;
}

static std::u16string FormatFixed8(double value)
{
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 8);
    return ec == std::errc() ? U16(std::string_view(buf, static_cast<std::size_t>(end - buf))) : u"nan";
}

bool SaveHomePositionToFile(const std::u16string& iniFile, bool hasHome, double latitude, double longitude)
{
    if (!hasHome) return plat::IniWriteString(iniFile, IniSection, u"home", std::nullopt);
    const std::u16string text = FormatFixed8(latitude) + u"," + FormatFixed8(longitude);
    double lat, lon;
    if (!ParseHome(text, lat, lon)) return false;
    return plat::IniWriteString(iniFile, IniSection, u"home", text);
}

bool SaveHomePosition(bool hasHome, double latitude, double longitude)
{
    return SaveHomePositionToFile(IniPath(), hasHome, latitude, longitude);
}
