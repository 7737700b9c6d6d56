// The settings record and its INI file "PinshotLister.ini" next to the plug-in.
#pragma once

#include <cstdint>
#include <string>

#include "uPinshotTypes.h"

// Marker thumbnails ("showThumbnails"): none, every photo, the active photo only.
enum TPreviewMode : std::int32_t { PreviewOff = 0, PreviewAll = 1, PreviewActive = 2 };
// "colorTheme": follow the system, light, dark, follow the file manager's dark mode.
enum TColorTheme : std::int32_t { ThemeSystem = 0, ThemeLight = 1, ThemeDark = 2, ThemeFollowTC = 3 };
// "selectionSync": no transfer, automatic, manual (Ctrl+Shift+S).
enum TSelectionSync : std::int32_t { SyncOff = 0, SyncAuto = 1, SyncManual = 2 };
// Map style indexes of MapTypeOrder and StyleMaxZoom.
enum TMapStyle : std::uint8_t { StyleStandard = 0, StyleSatellite = 1, StyleTopo = 2 };

// Every tunable of the plug-in; read afresh at every load and copied by value.
struct TGeoOptions {
    std::int32_t ThumbnailSize = 0;     // edge length of marker thumbnails, pixels
    std::int32_t Workers = 0;           // metadata worker threads
    std::int32_t ThumbnailWorkers = 0;  // thumbnail worker threads
    bool UseExifThumbnails = false;     // prefer the EXIF thumbnail over decoding
    bool NoSidebarForFile = false;      // no sidebar for a single file or file manifest
    bool NoSidebarForFolder = false;    // no sidebar for a folder or folder manifest
    std::int32_t SidebarWidth = 0;      // sidebar width, pixels
    bool ShowFileNames = false;         // file-name labels next to markers
    std::int32_t ShowThumbnails = 0;    // thumbnail display mode 0..2
    bool ShowUntaggedPhotos = false;    // list photos without position in the sidebar
    bool LabelCollisionAvoidance = false;  // move labels apart
    bool ClusterNearbyPhotos = false;   // group nearby markers
    std::int32_t ClusterRadiusPx = 0;   // cluster radius, screen pixels
    std::int32_t ClusterMinPhotos = 0;  // smallest group drawn as a cluster
    bool OpenOnDoubleClick = false;     // double-click on a marker opens the file
    bool ReadEmbeddedXmp = false;       // read XMP packets inside files
    bool ReadSidecarXmp = false;        // read XMP sidecar files
    std::int32_t InitialZoom = 0;       // zoom when the photos do not decide one
    bool UseTiles = false;              // download and draw map tiles
    bool ShowScale = false;             // draw the scale bar
    bool ShowCoords = false;            // show centre coordinates
    bool ShowGridWhenNoTiles = false;   // coordinate grid where no tile is available
    std::int32_t RequestDelayMs = 0;    // pause between tile requests
    std::int32_t BackoffStartMs = 0;    // first back-off after a failed request
    std::int32_t BackoffMaxMs = 0;      // largest back-off
    std::int32_t PrefetchRings = 0;     // tile rings fetched around the visible area
    std::int32_t MaxBitmaps = 0;        // tile bitmaps kept in memory
    std::u16string StandardTileEndpoint;   // URL template, standard style
    std::u16string SatelliteTileEndpoint;  // URL template, satellite style
    std::u16string TopoTileEndpoint;       // URL template, topographic style
    std::u16string UserAgent;              // HTTP user agent for tile requests
    std::uint8_t MetadataPriority[3] = {};  // TMetadataSource values, preferred first
    std::int32_t MetadataPriorityCount = 0;
    std::uint8_t MapTypeOrder[3] = {};      // style indexes (0 standard, 1 satellite, 2 topo) in cycling order
    std::int32_t MapTypeCount = 0;          // 1..3
    std::int32_t StyleMaxZoom[3] = {};      // highest zoom per style index
    bool IgnoreZeroIsland = false;          // a 0,0 position counts as none
    std::uint32_t SelectedDotColor = 0;     // COLORREF of selected markers
    std::int32_t ColorTheme = 0;            // 0 system, 1 light, 2 dark, 3 follow the file manager
    std::int32_t SelectionSync = 0;         // selection transfer mode 0..2
    bool HomeValid = false;
    double HomeLatitude = 0;
    double HomeLongitude = 0;
};

inline constexpr char16_t IniSection[] = u"PinshotLister";
inline constexpr char16_t DefaultStandardTileEndpoint[] = u"https://tile.openstreetmap.org/{z}/{x}/{y}.png";
inline constexpr char16_t DefaultSatelliteTileEndpoint[] = u"https://mt1.google.com/vt/lyrs=s&x={x}&y={y}&z={z}";
inline constexpr char16_t DefaultTopoTileEndpoint[] = u"https://tile.opentopomap.org/{z}/{x}/{y}.png";
inline constexpr double MaxMercatorLatitude = 85.05112878;

// "PinshotLister.ini" in the folder of the module that contains this code.
std::u16string IniPath();
std::int32_t ReadInt(const std::u16string& key, std::int32_t def);
std::u16string ReadStr(const std::u16string& key, const std::u16string& def);
std::int32_t ClampInt(std::int32_t value, std::int32_t minValue, std::int32_t maxValue);

void LoadOptions(TGeoOptions& options);
// LoadOptions on a given INI file (LoadOptions uses IniPath()).
void LoadOptionsFromFile(const std::u16string& iniFile, TGeoOptions& options);

// "lat,lon" with "." decimals; false unless both parse, are finite and lie on
// the map. Latitude and Longitude keep what had parsed before a failure.
bool ParseHome(const std::u16string& value, double& latitude, double& longitude);
// Writes or (hasHome false) deletes "home"; false when the value would not
// read back or the write fails.
bool SaveHomePosition(bool hasHome, double latitude, double longitude);
bool SaveHomePositionToFile(const std::u16string& iniFile, bool hasHome, double latitude, double longitude);
