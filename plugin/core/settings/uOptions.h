// The settings record and its INI file "PinshotLister.ini", next to the
// plug-in or in the file manager's settings folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/uPinshotTypes.h"

// Marker thumbnails ("showThumbnails"): none, every photo, the active photo only.
enum TPreviewMode : std::int32_t { PreviewOff = 0, PreviewAll = 1, PreviewActive = 2 };
// "colorTheme": follow the system, light, dark, follow the file manager's dark mode.
enum TColorTheme : std::int32_t { ThemeSystem = 0, ThemeLight = 1, ThemeDark = 2, ThemeFollowTC = 3 };
// "selectionSync": no transfer, automatic, manual (Ctrl+Shift+S).
enum TSelectionSync : std::int32_t { SyncOff = 0, SyncAuto = 1, SyncManual = 2 };
// Map style indexes of MapTypeOrder and StyleMaxZoom.
enum TMapStyle : std::uint8_t { StyleStandard = 0, StyleSatellite = 1, StyleTopo = 2 };

inline constexpr char16_t IniSection[] = u"PinshotLister";
inline constexpr char16_t DefaultStandardTileEndpoint[] = u"https://tile.openstreetmap.org/{z}/{x}/{y}.png";
inline constexpr char16_t DefaultSatelliteTileEndpoint[] = u"https://mt1.google.com/vt/lyrs=s&x={x}&y={y}&z={z}";
inline constexpr char16_t DefaultTopoTileEndpoint[] = u"https://tile.opentopomap.org/{z}/{x}/{y}.png";
// What each default provider asks to be credited with, and the page it links to.
inline constexpr char16_t DefaultStandardAttribution[] = u"\u00A9 OpenStreetMap contributors";
inline constexpr char16_t DefaultSatelliteAttribution[] = u"Imagery \u00A9 Google";
inline constexpr char16_t DefaultTopoAttribution[] =
    u"Map data: \u00A9 OpenStreetMap contributors, SRTM | Map style: \u00A9 OpenTopoMap (CC-BY-SA)";
inline constexpr char16_t DefaultStandardAttributionUrl[] = u"https://www.openstreetmap.org/copyright";
inline constexpr char16_t DefaultSatelliteAttributionUrl[] = u"https://www.google.com/permissions/geoguidelines/";
inline constexpr char16_t DefaultTopoAttributionUrl[] = u"https://opentopomap.org/about";
inline constexpr double MaxMercatorLatitude = 85.05112878;
// "photoTimeZoneMinutes" unset: the system's offset at the time of the load.
inline constexpr std::int32_t SystemTimeZone = -100000;
// Largest "cameraClockOffsetS" either way: about 30 years.
inline constexpr std::int32_t MaxCameraClockOffsetS = 1'000'000'000;

// Every tunable of the plug-in; read afresh at every load and copied by value.
// A default-constructed record holds the value of every key that is missing
// from the INI file.
struct TGeoOptions {
    std::int32_t ThumbnailSize = 64;     // edge length of marker thumbnails, pixels
    std::int32_t Workers = 4;            // metadata worker threads
    std::int32_t ThumbnailWorkers = 2;   // thumbnail worker threads
    bool UseExifThumbnails = true;       // prefer the EXIF thumbnail over decoding
    bool NoSidebarForFile = false;       // no sidebar for a single file or file manifest
    bool NoSidebarForFolder = false;     // no sidebar for a folder or folder manifest
    bool ShowTimeline = true;            // the timeline strip with the date filter above the status bar
    std::int32_t SidebarWidth = 220;     // sidebar width, pixels
    bool ShowFileNames = true;           // file-name labels next to markers
    std::int32_t ShowThumbnails = PreviewAll;  // TPreviewMode
    bool ShowUntaggedPhotos = true;      // list photos without position in the sidebar
    bool LabelCollisionAvoidance = true;  // move labels apart
    bool ClusterNearbyPhotos = true;     // group nearby markers
    std::int32_t ClusterRadiusPx = 24;   // cluster radius, screen pixels
    std::int32_t ClusterMinPhotos = 4;   // smallest group drawn as a cluster
    bool OpenOnDoubleClick = true;       // double-click on a marker opens the file
    bool OpenFilesWithoutPosition = false;  // show a PNG, TIFF, RAW... without position rather than decline it
    bool ReadEmbeddedXmp = true;         // read XMP packets inside files
    bool ReadSidecarXmp = true;          // read XMP sidecar files
    std::int32_t InitialZoom = 13;       // zoom when the photos do not decide one
    bool UseTiles = true;                // download and draw map tiles
    bool ShowScale = true;               // draw the scale bar
    bool ShowCoords = true;              // show centre coordinates
    bool ShowGridWhenNoTiles = true;     // coordinate grid where no tile is available
    std::int32_t RequestDelayMs = 75;    // pause between tile requests
    std::int32_t BackoffStartMs = 500;   // first back-off after a failed request
    std::int32_t BackoffMaxMs = 4000;    // largest back-off
    std::int32_t PrefetchRings = 2;      // tile rings fetched around the visible area
    std::int32_t MaxBitmaps = 512;       // tile bitmaps kept in memory
    std::int32_t TileCacheMB = 512;      // size of the tile cache on disk
    std::u16string TileCacheDir;         // tile cache folder (relative: to the plug-in's folder); empty: the default
    std::u16string StandardTileEndpoint = DefaultStandardTileEndpoint;    // URL template, standard style
    std::u16string SatelliteTileEndpoint = DefaultSatelliteTileEndpoint;  // URL template, satellite style
    std::u16string TopoTileEndpoint = DefaultTopoTileEndpoint;            // URL template, topographic style
    std::u16string UserAgent = u"PinshotLister/" PINSHOT_VERSION;          // HTTP user agent for tile requests
    // TMetadataSource values, preferred first
    std::uint8_t MetadataPriority[3] = {msSidecarXmp, msEmbeddedXmp, msExif};
    std::int32_t MetadataPriorityCount = 3;
    std::uint8_t MapTypeOrder[3] = {StyleStandard, StyleSatellite, StyleTopo};  // TMapStyle values in cycling order
    std::int32_t MapTypeCount = 3;                                              // 1..3
    std::int32_t StyleMaxZoom[3] = {19, 19, 17};  // highest zoom per TMapStyle
    std::int32_t StyleTileSize[3] = {256, 256, 256};  // side of the tiles per TMapStyle: 256 or 512
    // Provider credit per TMapStyle, drawn in the map's corner (empty: none), and the page a click opens
    std::u16string Attribution[3] = {DefaultStandardAttribution, DefaultSatelliteAttribution, DefaultTopoAttribution};
    std::u16string AttributionUrl[3] = {DefaultStandardAttributionUrl, DefaultSatelliteAttributionUrl,
                                        DefaultTopoAttributionUrl};
    bool IgnoreZeroIsland = true;                 // a 0,0 position counts as none
    bool MetadataIndex = true;        // keep what was read in the metadata index and look it up first
    std::int32_t IndexMB = 256;       // size of the metadata index on disk
    std::u16string MetadataIndexFile;  // the index's file: set by the shell and the scanner, not an INI key; empty: none
    std::uint32_t SelectedDotColor = 0x00FDCC02;  // COLORREF of selected markers
    std::uint32_t TrackColor = 0x007828E6;        // COLORREF of track lines, light theme
    std::uint32_t TrackColorDark = 0x00C878FF;    // COLORREF of track lines, dark theme
    std::int32_t TrackWidth = 3;                  // track line width, pixels
    bool VideoTracks = true;                      // draw videos' GPS paths (telemetry, drone logs) as tracks
    std::int32_t ColorTheme = ThemeFollowTC;      // TColorTheme
    std::int32_t SelectionSync = SyncManual;      // TSelectionSync
    std::int32_t TrackMatchMaxGapS = 1800;  // photos placed by time between track fixes at most this far apart, seconds
    std::int32_t CameraClockOffsetS = 0;    // seconds added to capture times before they are matched with tracks
    std::int32_t PhotoTimeZoneMinutes = SystemTimeZone;  // UTC offset of capture times that state none
    bool HomeValid = false;
    double HomeLatitude = 0;
    double HomeLongitude = 0;

    bool operator==(const TGeoOptions&) const = default;
};

// The settings file the file manager recommends to its plug-ins (its folder
// is the file manager's own, always writable, configuration folder).
void SetRecommendedIniFile(const std::u16string& hostIniFile);
// "PinshotLister.ini" in the folder of the module that contains this code.
std::u16string PluginIniPath();
// The settings file in use: "PinshotLister.ini" in the recommended folder when
// it exists there, else PluginIniPath().
std::u16string IniPath();
std::int32_t ReadInt(const std::u16string& key, std::int32_t def);
std::u16string ReadStr(const std::u16string& key, const std::u16string& def);
std::int32_t ClampInt(std::int32_t value, std::int32_t minValue, std::int32_t maxValue);

// PhotoTimeZoneMinutes, or the system's current UTC offset when it is unset.
std::int32_t PhotoTimeZoneOffsetMinutes(const TGeoOptions& options);

void LoadOptions(TGeoOptions& options);
// LoadOptions on a given INI file (LoadOptions uses IniPath()).
void LoadOptionsFromFile(const std::u16string& iniFile, TGeoOptions& options);
// Every key LoadOptionsFromFile reads.
std::vector<std::u16string> SettingKeys();

// "lat,lon" with "." decimals; false unless both parse, are finite and lie on
// the map. Latitude and Longitude keep what had parsed before a failure.
bool ParseHome(const std::u16string& value, double& latitude, double& longitude);
// Writes or (hasHome false) deletes "home" in the settings file in use; when
// this user may not write that file (access denied, write-protected), into a
// copy of it in the recommended folder, which is then the file in use. False
// when the value would not read back or no write succeeded.
bool SaveHomePosition(bool hasHome, double latitude, double longitude);
bool SaveHomePositionToFile(const std::u16string& iniFile, bool hasHome, double latitude, double longitude);
