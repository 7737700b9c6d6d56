#include "settings/uOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <optional>
#include <string_view>

#include "uDecimal.h"
#include "uPlatform.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

constexpr char16_t IniFileName[] = u"PinshotLister.ini";

std::mutex RecommendedFolderLock;
std::u16string RecommendedFolder;  // with a trailing separator; empty until the host tells it

// The folder part of path, with its trailing separator; empty when it has none.
std::u16string FolderOf(const std::u16string& path)
{
    const auto sep = path.find_last_of(u"\\/");
    return sep == std::u16string::npos ? std::u16string() : path.substr(0, sep + 1);
}

std::u16string RecommendedIniPath()
{
    const std::lock_guard lock(RecommendedFolderLock);
    return RecommendedFolder.empty() ? std::u16string() : RecommendedFolder + IniFileName;
}

bool IsEmptyFile(const std::u16string& path)
{
    plat::TReadFile file;
    return file.Open(path) && file.Size() == std::uint64_t{0};
}

// Copies the settings file from to to (through a temporary file, so no partial
// file carries the name); a missing or empty source gives an empty file.
bool CopySettingsFile(const std::u16string& from, const std::u16string& to)
{
    const TByteArray bytes = plat::FileExists(from) ? ReadFileBytesW(from) : TByteArray();
    if (bytes.empty() && plat::FileExists(from) && !IsEmptyFile(from)) return false;
    const std::u16string temporary = to + u".part";
    bool written = false;
    {
        plat::TWriteFile file;
        written = file.Create(temporary) && file.Write(bytes.data(), bytes.size());
    }
    if (written && plat::RenameFilePath(temporary, to)) return true;
    plat::DeleteFilePath(temporary);
    return false;
}

}  // namespace

void SetRecommendedIniFile(const std::u16string& hostIniFile)
{
    const std::lock_guard lock(RecommendedFolderLock);
    RecommendedFolder = FolderOf(hostIniFile.substr(0, 1024));
}

std::u16string PluginIniPath() { return FolderOf(plat::ModulePath()) + IniFileName; }

std::u16string IniPath()
{
    const std::u16string recommended = RecommendedIniPath();
    return !recommended.empty() && plat::FileExists(recommended) ? recommended : PluginIniPath();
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

namespace {

// An integer key, clamped to Min..Max. Its default is the field of a
// default-constructed TGeoOptions.
struct TIntKey {
    const char16_t* Key;
    std::int32_t TGeoOptions::*Field;
    std::int32_t Min, Max;
};

constexpr TIntKey IntKeys[] = {
    {u"selectionSync", &TGeoOptions::SelectionSync, SyncOff, SyncManual},
    {u"thumbnailSize", &TGeoOptions::ThumbnailSize, 24, 256},
    {u"workers", &TGeoOptions::Workers, 1, 32},
    {u"thumbnailWorkers", &TGeoOptions::ThumbnailWorkers, 1, 16},
    {u"sidebarWidth", &TGeoOptions::SidebarWidth, 120, 600},
    {u"showThumbnails", &TGeoOptions::ShowThumbnails, PreviewOff, PreviewActive},
    {u"clusterRadiusPx", &TGeoOptions::ClusterRadiusPx, 8, 128},
    {u"clusterMinPhotos", &TGeoOptions::ClusterMinPhotos, 2, 1000},
    {u"initialZoom", &TGeoOptions::InitialZoom, 3, 19},
    {u"requestDelayMs", &TGeoOptions::RequestDelayMs, 50, 10000},  // tile servers ask for pacing
    {u"backoffStartMs", &TGeoOptions::BackoffStartMs, 500, 60000},
    {u"backoffMaxMs", &TGeoOptions::BackoffMaxMs, 0, 300000},  // and at least backoffStartMs
    {u"prefetchRings", &TGeoOptions::PrefetchRings, 0, 8},
    {u"maxBitmaps", &TGeoOptions::MaxBitmaps, 64, 4096},
    {u"tileCacheMB", &TGeoOptions::TileCacheMB, 16, 16384},
    {u"colorTheme", &TGeoOptions::ColorTheme, ThemeSystem, ThemeFollowTC},
    {u"trackWidth", &TGeoOptions::TrackWidth, 1, 12},
    {u"trackMatchMaxGapS", &TGeoOptions::TrackMatchMaxGapS, 0, 7 * 86400},
    {u"cameraClockOffsetS", &TGeoOptions::CameraClockOffsetS, -MaxCameraClockOffsetS, MaxCameraClockOffsetS},
    {u"indexMB", &TGeoOptions::IndexMB, 16, 4096},
};

// A bool key: any value but 0 is true. Its default is the field of a
// default-constructed TGeoOptions.
struct TBoolKey {
    const char16_t* Key;
    bool TGeoOptions::*Field;
};

constexpr TBoolKey BoolKeys[] = {
    {u"useExifThumbnails", &TGeoOptions::UseExifThumbnails},
    {u"NoSidebarForFile", &TGeoOptions::NoSidebarForFile},
    {u"NoSidebarForFolder", &TGeoOptions::NoSidebarForFolder},
    {u"showTimeline", &TGeoOptions::ShowTimeline},
    {u"showFileNames", &TGeoOptions::ShowFileNames},
    {u"showUntaggedPhotos", &TGeoOptions::ShowUntaggedPhotos},
    {u"labelCollisionAvoidance", &TGeoOptions::LabelCollisionAvoidance},
    {u"clusterNearbyPhotos", &TGeoOptions::ClusterNearbyPhotos},
    {u"openOnDoubleClick", &TGeoOptions::OpenOnDoubleClick},
    {u"openFilesWithoutPosition", &TGeoOptions::OpenFilesWithoutPosition},
    {u"readEmbeddedXmp", &TGeoOptions::ReadEmbeddedXmp},
    {u"readSidecarXmp", &TGeoOptions::ReadSidecarXmp},
    {u"useTiles", &TGeoOptions::UseTiles},
    {u"showScale", &TGeoOptions::ShowScale},
    {u"showCoords", &TGeoOptions::ShowCoords},
    {u"showGridWhenNoTiles", &TGeoOptions::ShowGridWhenNoTiles},
    {u"ignoreZeroIsland", &TGeoOptions::IgnoreZeroIsland},
    {u"metadataIndex", &TGeoOptions::MetadataIndex},
    {u"videoTracks", &TGeoOptions::VideoTracks},
};

// A text key. Its default is the field of a default-constructed TGeoOptions.
struct TStringKey {
    const char16_t* Key;
    std::u16string TGeoOptions::*Field;
};

// standardTileEndpoint is read apart: the older "tileEndpoint" is its default.
constexpr TStringKey StringKeys[] = {
    {u"satelliteTileEndpoint", &TGeoOptions::SatelliteTileEndpoint},
    {u"topoTileEndpoint", &TGeoOptions::TopoTileEndpoint},
    {u"userAgent", &TGeoOptions::UserAgent},
    {u"tileCacheDir", &TGeoOptions::TileCacheDir},
};

// A colour key, RGB in the file and a COLORREF in TGeoOptions.
struct TColorKey {
    const char16_t* Key;
    std::uint32_t TGeoOptions::*Field;
};

constexpr TColorKey ColorKeys[] = {
    {u"selectedDot", &TGeoOptions::SelectedDotColor},
    {u"trackColor", &TGeoOptions::TrackColor},
    {u"trackColorDark", &TGeoOptions::TrackColorDark},
};

// Highest zoom per style, indexed by TMapStyle; clamped to 1..19.
constexpr const char16_t* StyleMaxZoomKeys[3] = {u"standardMaxZoom", u"satelliteMaxZoom", u"topoMaxZoom"};
// Side of the tiles per style, indexed by TMapStyle: 512, or else 256.
constexpr const char16_t* StyleTileSizeKeys[3] = {u"standardTileSize", u"satelliteTileSize", u"topoTileSize"};

// Attribution text and link per style, indexed by TMapStyle.
constexpr const char16_t* AttributionKeys[3] = {u"standardAttribution", u"satelliteAttribution", u"topoAttribution"};
constexpr const char16_t* AttributionUrlKeys[3] = {u"standardAttributionUrl", u"satelliteAttributionUrl",
                                                   u"topoAttributionUrl"};

// The keys with a parser of their own.
constexpr char16_t HomeKey[] = u"home";
constexpr char16_t LegacyEndpointKey[] = u"tileEndpoint";
constexpr char16_t StandardEndpointKey[] = u"standardTileEndpoint";
constexpr char16_t MapTypeOrderKey[] = u"mapTypeOrder";
constexpr char16_t MetadataPriorityKey[] = u"metadataPriority";
constexpr char16_t PhotoTimeZoneKey[] = u"photoTimeZoneMinutes";  // missing: SystemTimeZone
constexpr const char16_t* ParsedKeys[] = {HomeKey,         LegacyEndpointKey,   StandardEndpointKey,
                                          MapTypeOrderKey, MetadataPriorityKey, PhotoTimeZoneKey};

// The names of a list key and the codes they stand for.
struct TListNames {
    std::u16string_view Names[3];
    std::uint8_t Codes[3];
};

constexpr TListNames MapTypeNames = {{u"standard", u"satellite", u"topo"}, {StyleStandard, StyleSatellite, StyleTopo}};
constexpr TListNames MetadataSourceNames = {{u"exif", u"embeddedXmp", u"sidecar"},
                                            {msExif, msEmbeddedXmp, msSidecarXmp}};

// Splits at every ",", trims each piece and appends the code of the first
// name it matches (ignoring ASCII case) unless already present; stops at 3.
void AppendListPieces(std::u16string_view value, const TListNames& list, std::uint8_t (&out)[3], std::int32_t& count)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(u',', start);
        const std::u16string_view piece =
            TrimBlanks(value.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start));
        for (int i = 0; i < 3; ++i) {
            if (!SameTextAscii(piece, list.Names[i])) continue;
            bool used = false;
            for (int k = 0; k < count; ++k) used = used || out[k] == list.Codes[i];
            if (!used && count < 3) out[count++] = list.Codes[i];
            break;
        }
        if (comma == std::u16string_view::npos) break;
        start = comma + 1;
    }
}

// The entries of a list as the key's text, e.g. "standard,satellite,topo".
std::u16string ListText(const TListNames& list, const std::uint8_t (&entries)[3], std::int32_t count)
{
    std::u16string text;
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < 3; ++i)
            if (list.Codes[i] == entries[k]) text += (text.empty() ? u"" : u",") + std::u16string(list.Names[i]);
    return text;
}

void ParseMapTypeOrder(const std::u16string& value, TGeoOptions& o)
{
    o.MapTypeCount = 0;
    AppendListPieces(value, MapTypeNames, o.MapTypeOrder, o.MapTypeCount);
    if (o.MapTypeCount == 0) {
        o.MapTypeOrder[0] = StyleStandard;
        o.MapTypeCount = 1;
    }
}

// Every source ends up in the list: the configured ones first, the rest in
// the default order.
void ParseMetadataPriority(const std::u16string& value, TGeoOptions& o)
{
    const TGeoOptions defaults;
    o.MetadataPriorityCount = 0;
    AppendListPieces(value, MetadataSourceNames, o.MetadataPriority, o.MetadataPriorityCount);
    AppendListPieces(ListText(MetadataSourceNames, defaults.MetadataPriority, defaults.MetadataPriorityCount),
                     MetadataSourceNames, o.MetadataPriority, o.MetadataPriorityCount);
}

// Colour keys are RGB (red in bits 16-23), a COLORREF has red in bits 0-7;
// the conversion is its own inverse.
std::uint32_t SwapRedBlue(std::uint32_t color)
{
    return ((color >> 16) & 0xFF) | (color & 0xFF00) | ((color & 0xFF) << 16);
}

// A colour key as a COLORREF.
std::uint32_t ReadColorFrom(const std::u16string& f, const char16_t* key, std::uint32_t defaultColor)
{
    const auto defaultRgb = static_cast<std::int32_t>(SwapRedBlue(defaultColor));
    return SwapRedBlue(static_cast<std::uint32_t>(ReadIntFrom(f, key, defaultRgb)));
}

}  // namespace

void LoadOptionsFromFile(const std::u16string& f, TGeoOptions& o)
{
    const TGeoOptions defaults;
    o = defaults;
    o.HomeValid = ParseHome(ReadStrFrom(f, HomeKey, u""), o.HomeLatitude, o.HomeLongitude);
    for (const TIntKey& k : IntKeys) o.*k.Field = ClampInt(ReadIntFrom(f, k.Key, defaults.*k.Field), k.Min, k.Max);
    for (const TBoolKey& k : BoolKeys) o.*k.Field = ReadIntFrom(f, k.Key, defaults.*k.Field ? 1 : 0) != 0;
    for (const TStringKey& k : StringKeys) o.*k.Field = ReadStrFrom(f, k.Key, defaults.*k.Field);
    for (const TColorKey& k : ColorKeys) o.*k.Field = ReadColorFrom(f, k.Key, defaults.*k.Field);
    o.BackoffMaxMs = std::max(o.BackoffMaxMs, o.BackoffStartMs);
    const std::int32_t zone = ReadIntFrom(f, PhotoTimeZoneKey, SystemTimeZone);
    o.PhotoTimeZoneMinutes = zone == SystemTimeZone ? zone : ClampInt(zone, -14 * 60, 14 * 60);

    const std::u16string legacy = ReadStrFrom(f, LegacyEndpointKey, defaults.StandardTileEndpoint);
    o.StandardTileEndpoint = ReadStrFrom(f, StandardEndpointKey, legacy);
    for (int style = 0; style < 3; ++style) {
        o.StyleMaxZoom[style] = ClampInt(ReadIntFrom(f, StyleMaxZoomKeys[style], defaults.StyleMaxZoom[style]), 1, 19);
        o.StyleTileSize[style] = ReadIntFrom(f, StyleTileSizeKeys[style], defaults.StyleTileSize[style]) == 512 ? 512 : 256;
        o.Attribution[style] = ReadStrFrom(f, AttributionKeys[style], defaults.Attribution[style]);
        o.AttributionUrl[style] = ReadStrFrom(f, AttributionUrlKeys[style], defaults.AttributionUrl[style]);
    }

    ParseMapTypeOrder(
        ReadStrFrom(f, MapTypeOrderKey, ListText(MapTypeNames, defaults.MapTypeOrder, defaults.MapTypeCount)), o);
    ParseMetadataPriority(
        ReadStrFrom(f, MetadataPriorityKey,
                    ListText(MetadataSourceNames, defaults.MetadataPriority, defaults.MetadataPriorityCount)),
        o);
}

void LoadOptions(TGeoOptions& options) { LoadOptionsFromFile(IniPath(), options); }

std::vector<std::u16string> SettingKeys()
{
    std::vector<std::u16string> keys;
    for (const TIntKey& k : IntKeys) keys.emplace_back(k.Key);
    for (const TBoolKey& k : BoolKeys) keys.emplace_back(k.Key);
    for (const TStringKey& k : StringKeys) keys.emplace_back(k.Key);
    for (const TColorKey& k : ColorKeys) keys.emplace_back(k.Key);
    for (const auto* group : {StyleMaxZoomKeys, StyleTileSizeKeys, AttributionKeys, AttributionUrlKeys})
        for (int style = 0; style < 3; ++style) keys.emplace_back(group[style]);
    for (const char16_t* k : ParsedKeys) keys.emplace_back(k);
    return keys;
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
    const auto lat = ParseDotDecimal(left, SettingsDecimal);
    if (!lat) return false;
    latitude = *lat;
    const auto lon = ParseDotDecimal(right, SettingsDecimal);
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

static plat::TWriteResult WriteHome(const std::u16string& iniFile, bool hasHome, double latitude, double longitude)
{
    if (!hasHome) return plat::IniWriteString(iniFile, IniSection, HomeKey, std::nullopt);
    const std::u16string text = FormatFixed8(latitude) + u"," + FormatFixed8(longitude);
    double lat, lon;
    if (!ParseHome(text, lat, lon)) return plat::TWriteResult::Failed;
    return plat::IniWriteString(iniFile, IniSection, HomeKey, text);
}

bool SaveHomePositionToFile(const std::u16string& iniFile, bool hasHome, double latitude, double longitude)
{
    return WriteHome(iniFile, hasHome, latitude, longitude) == plat::TWriteResult::Written;
}

bool SaveHomePosition(bool hasHome, double latitude, double longitude)
{
    const std::u16string inUse = IniPath();
    const plat::TWriteResult result = WriteHome(inUse, hasHome, latitude, longitude);
    if (result == plat::TWriteResult::Written) return true;
    // Not writable where it is for good (a plug-in folder under Program Files,
    // a write-protected medium): from now on a copy in the file manager's
    // settings folder is used. A file held by another program a moment (an
    // editor, a sync client) stays where it is.
    if (result != plat::TWriteResult::Denied) return false;
    const std::u16string recommended = RecommendedIniPath();
    if (recommended.empty() || recommended == inUse || !CopySettingsFile(inUse, recommended)) return false;
    return SaveHomePositionToFile(recommended, hasHome, latitude, longitude);
}

std::int32_t PhotoTimeZoneOffsetMinutes(const TGeoOptions& options)
{
    return options.PhotoTimeZoneMinutes == SystemTimeZone ? plat::LocalUtcOffsetMinutes() : options.PhotoTimeZoneMinutes;
}
