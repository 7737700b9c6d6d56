// Where every photo's marker, thumbnail box and name go on screen, which
// photos merge into cluster bubbles, how an opened cluster spreads, and what
// lies under the mouse. Painting and hit testing use the same layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "map/uMapView.h"
#include "map/uMarkerBox.h"
#include "map/uMarkerClustering.h"
#include "map/uTimeline.h"
#include "model/uPinshotTypes.h"
#include "settings/uOptions.h"

inline constexpr std::int32_t MarkerCandidateCount = 110;

struct TMarkerPlacement {
    std::int32_t AnchorX = 0;  // the photo's dot and the start of its leader line
    std::int32_t AnchorY = 0;
    std::int32_t OriginX = 0;  // cluster centre of a spiderfied member, else 0
    std::int32_t OriginY = 0;
    std::int32_t ThumbWidth = 0;  // thumbnail area inside the box
    std::int32_t ThumbHeight = 0;
    TRect LabelRect;          // the box with thumbnail and name, when DrawBox
    bool Valid = false;       // placed; drawn at least as a dot
    bool DrawBox = false;
    bool NameShown = true;    // the name in the box is not painted over (ClearPhotoNames)
    bool Spiderfied = false;  // member of the expanded cluster, at its spider position
};

using TMarkerPlacements = std::vector<TMarkerPlacement>;  // indexed like the photo list

// Width in screen pixels of a text in the layout font (the viewer's UI font at
// its DPI); negative when it cannot be measured. An empty function measures
// nothing, and names then count 7 scaled pixels per character.
using TTextMeasure = std::function<int(std::u16string_view)>;

// How markers show (cycled with T): by the preview setting, only the selected
// photo with a box, every photo as a dot.
enum TDisplayMode : std::int32_t { DisplayDefault = 0, DisplayActive = 1, DisplayPoints = 2 };

// What a layout is made of: the photos, the settings, the view (its Area is
// the map rectangle, top 0; every size of the layout is scaled to its Dpi)
// and the viewer's selected photo, opened cluster, display mode and date
// filter: photos outside Range take no part in the layout.
struct TMarkerScene {
    const TPinshotList& Photos;
    const TGeoOptions& Options;
    TMapView View;
    std::int32_t Selected = -1;
    std::int32_t ExpandedClusterPhoto = -1;
    std::int32_t DisplayMode = DisplayDefault;
    TTimeRange Range{};
};

// Computes the whole layout of the scene. Placements get one entry per photo;
// photos far outside the map rectangle or inside a collapsed cluster stay not
// Valid.
void BuildMarkerLayout(const TMarkerScene& scene, const TTextMeasure& measure, TMarkerPlacements& placements,
                       TMarkerClusters& clusters);

// The anchors of the positioned photos outside the scene's range that lie in
// its map rectangle, drawn dimmed; none without an active range.
TMarkerPoints DimmedPhotoPoints(const TMarkerScene& scene);

// The photo whose dot or box is under client point P (the selected photo
// first, then the later photo of overlapping ones), or -1.
std::int32_t PhotoAtPoint(const TMarkerScene& scene, TPoint p, const TTextMeasure& measure);
// The first member of the collapsed cluster bubble under P, or -1.
std::int32_t ClusterAtPoint(const TMarkerScene& scene, TPoint p);

// Candidate 0..109 of a Width x Height box beside an anchor: even numbers
// right of it, odd numbers left, ten candidates per row, rows at vertical
// shifts 0, -10, +10, -20, +20, ... (96-DPI pixels, scaled to dpi).
TRect MarkerRectAt(std::int32_t anchorX, std::int32_t anchorY, std::int32_t width, std::int32_t height,
                   std::int32_t candidate, std::int32_t dpi);
// The bubble of a collapsed cluster at dpi, wide enough for its member count.
TRect ClusterMarkerRect(const TMarkerCluster& cluster, std::int32_t dpi);
// The dot of a photo at its anchor as drawn (right and bottom exclusive), and
// the larger area around it that hits the photo.
TRect PhotoDotRect(std::int32_t anchorX, std::int32_t anchorY, std::int32_t dpi);
TRect PhotoDotHitRect(std::int32_t anchorX, std::int32_t anchorY, std::int32_t dpi);
// The width of the ring that stands for a photo placed on a track by time
// (inside its dot's rectangle, the middle left open).
std::int32_t PhotoRingWidth(std::int32_t dpi);
bool ClusterContainsPhoto(const TMarkerCluster& cluster, std::int32_t photoIndex);
// More than one member, one of them expandedClusterPhoto.
bool ClusterIsExpanded(const TMarkerCluster& cluster, std::int32_t expandedClusterPhoto);
// A non-empty intersection; rectangles that only touch do not overlap.
bool RectsOverlap(const TRect& a, const TRect& b);
// Left and top edges inside, right and bottom edges outside.
bool PointInRect(const TRect& r, TPoint p);
