// Everything of one open map viewer, and the geometry of its map area.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "map/uMarkerLayout.h"
#include "map/uTimeline.h"
#include "model/uGeometry.h"
#include "model/uPinshotTypes.h"
#include "photos/uManifest.h"
#include "photos/uPhotoLoad.h"
#include "settings/uOptions.h"
#include "thumbnails/uThumbnailWorkers.h"
#include "tiles/uTileList.h"
#include "tiles/uTileLoader.h"
#include "tracks/uTrackLineCache.h"
#include "uPlatform.h"

inline constexpr char16_t ViewerClassName[] = u"PinshotListerMapWindow";
inline constexpr int IDC_SIDEBAR = 101;
inline constexpr int IDC_TOGGLE_SIDEBAR = 102;
inline constexpr int IDC_STATUSBAR = 103;
inline constexpr int SidebarToggleWidth = 20;  // 96-DPI pixels, as every size of the viewer
inline constexpr int StatusHelpWidth = 30;

using THandle = plat::TWindowHandle;

// A photo list loading in the background for a viewer, and how the viewer
// shows it. The current photos stay shown until a batch of photos read holds
// one with a position; from then on the new list is shown and grows as read.
struct TViewerLoad {
    std::unique_ptr<TPhotoLoad> Load;  // none when no load runs
    bool SourceIsFolder = false;       // decides the sidebar's visibility
    std::optional<TManifestOrigin> Origin;  // the file manager of the new source; none keeps the current one
    bool TransferSelection = false;    // send the new selection to the file manager
    // The photos taken from the load so far, in list order; the viewer's
    // Photos once a batch is shown (LoadIsShown). Only the window's thread
    // touches it.
    std::shared_ptr<TPinshotList> Taken = std::make_shared<TPinshotList>();
    std::uint64_t LastBatchTick = 0;  // plat::TickCount when the last batch was shown; 0 before the first
    // The view when the load began, then the one fitted to its first batch:
    // the photos are fitted (again) only while the view is still this one.
    double FitCenterX = 0;
    double FitCenterY = 0;
    std::int32_t FitZoom = 0;
};

// The timeline strip above the status bar and the date filter picked on it.
struct TViewerTimeline {
    bool Visible = true;              // "showTimeline" at each load; toggled with L
    TTimeline Times;                  // of Photos, sorted once per photo list
    TTimeRange Range;                 // the date filter; inactive for none
    // The bars' buckets, fitted to the strip's width when painting needs them.
    mutable TTimeUnit Unit = TTimeUnit::Day;
    mutable TTimeBuckets Buckets;
    mutable std::int32_t BucketsWidth = -1;  // the width Buckets were fitted to; -1 for none
    bool Dragging = false;            // a range is being dragged out on the strip
    std::int32_t DragStartX = 0;
    std::int32_t TrackOffsetMinutes = 0;  // track times (UTC) onto the photos' wall clock
    TTrackList ClippedTracks;             // Photos->Tracks cut to Range while it is active
};

class TViewerState {
public:
    TViewerState();
    ~TViewerState();
    TViewerState(const TViewerState&) = delete;
    TViewerState& operator=(const TViewerState&) = delete;

    THandle Wnd = 0;
    THandle Parent = 0;  // the Lister window hosting the viewer
    THandle Sidebar = 0;
    THandle SidebarToggle = 0;
    THandle StatusBar = 0;
    THandle Tooltip = 0;
    std::shared_ptr<TPinshotList> Photos;  // shared with the thumbnail workers over it
    TGeoOptions Options;                   // the viewer's own copy
    std::int32_t Dpi = 96;                 // the window's DPI, which every size is scaled to
    std::uintptr_t UiFont = 0;             // GDI font at Dpi, owned; 0 until the window makes it
    std::u16string SettingsFile;           // the settings file in use (IniPath), named by the help
    std::int32_t Zoom = 13;
    double CenterX = 0;  // world pixel at Zoom shown at the centre of the map area
    double CenterY = 0;
    std::int32_t Selected = -1;  // active photo index
    bool HomeCtrlOnExisting = false;
    bool Dragging = false;
    TPoint DragStart;
    double DragCenterX = 0;
    double DragCenterY = 0;
    std::vector<std::unique_ptr<TMapTile>> Tiles;  // oldest first
    std::int32_t MapStyle = 0;                     // position in Options.MapTypeOrder
    bool SidebarVisible = true;
    bool SidebarByTime = false;  // the sidebar's order: by capture time, else by name
    std::int32_t HoveredPhoto = -1;
    std::u16string TooltipText;
    std::unique_ptr<TThumbnailJob> ThumbnailJob;  // the running workers; none when stopped
    // WM_THUMBNAIL_READY to Wnd; shared with the workers, which may outlive the state.
    std::shared_ptr<TThumbnailNotice> ThumbnailReady = std::make_shared<TThumbnailNotice>();
    TTileLoaderLink TileLoad;  // the tiles asked of the loader and its results
    THandle SidebarTooltip = 0;
    std::u16string SidebarTooltipText;
    std::int32_t SidebarHoveredItem = -1;
    std::int32_t DisplayMode = DisplayDefault;  // a TDisplayMode
    std::int32_t ExpandedClusterPhoto = -1;
    bool HelpVisible = false;
    bool GermanUI = false;
    std::uintptr_t DarkListBrush = 0;  // GDI brush, owned
    bool TCDarkMode = false;
    THandle TCWindow = 0;
    std::uint32_t TCPid = 0;
    std::int32_t TCSide = 0;
    std::u16string TCReply;
    bool TCWaiting = false;
    bool TCSyncFailed = false;
    bool TileCacheUnavailable = false;  // the tile cache folder could not be created
    bool TCGridUnsupported = false;
    bool ViewportSyncPending = false;
    bool ViewportSyncReady = false;
    TViewerLoad Loading;
    mutable TTrackLineCache TrackLines;  // the tracks of Photos as painting draws them
    TViewerTimeline Timeline;
};

// A load runs and its photos are shown as read: Photos is the list it adds to.
bool LoadIsShown(const TViewerState& s);

// Stops running thumbnail workers, then starts a job over Photos with the
// viewer's options from photo 0; each finished thumbnail posts
// WM_THUMBNAIL_READY to Wnd while none is pending. None start while a load
// still adds to Photos: they start once it is complete.
void StartThumbnailWorkers(TViewerState& s);
// Asks every worker to end and returns at once; ThumbnailJob is then none.
// A worker still making a thumbnail discards it and lets go of the list.
void StopThumbnailWorkers(TViewerState& s);

// The sidebar's width at the viewer's DPI ("sidebarWidth" is in 96-DPI pixels).
std::int32_t SidebarWidth(const TViewerState& s);
// The sidebar toggle strip's width at the viewer's DPI.
std::int32_t SidebarToggleStrip(const TViewerState& s);
// Sidebar width plus the toggle strip when the sidebar shows, else the strip.
std::int32_t SidebarAreaWidth(const TViewerState& s);
// Height of the status bar's window rectangle; 0 without one.
std::int32_t StatusBarHeight(const TViewerState& s);
// Client rectangle less the status bar and the timeline strip, never below 0;
// Left stays 0.
void GetMapClientRect(const TViewerState& s, TRect& r);
