// Labels clear of what is painted over them: the cover map, photo names under
// later dots and cluster bubbles, waypoint names under markers.
#include <gtest/gtest.h>

#include <vector>

#include "map/uLabelClearance.h"
#include "tracks/uWaypointLabels.h"

namespace {

TEST(LabelClearance, TheCoverMapAnswersForItsAreaOnly)
{
    TCoverMap cover({100, 0, 500, 400});
    cover.Cover({200, 200, 210, 210});
    cover.Cover({-50, -50, 90, 90});  // outside the area: nothing
    const struct {
        const char* Name;
        TRect R;
        bool Covered;
    } cases[] = {
        {"over it", {205, 205, 300, 220}, true},
        {"around it", {150, 150, 250, 250}, true},
        {"well apart", {220, 200, 300, 210}, false},
        {"above", {200, 180, 210, 195}, false},
        {"outside the area", {0, 0, 90, 90}, false},
        {"empty", {205, 205, 205, 205}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(cover.Covered(c.R), c.Covered) << c.Name;
    EXPECT_FALSE(TCoverMap{}.Covered({0, 0, 10, 10}));
}

// Photo 0's name lies where photo 1's dot and a bubble may go; what is painted
// after photo 0 (photo 1, the selected photo last, the bubbles) hides it.
TEST(LabelClearance, ANameUnderALaterDotOrABubbleIsLeftOut)
{
    TPinshotList photos;
    TGeoOptions options;
    TMapView view;
    view.Area = {0, 0, 1000, 700};
    const TMarkerCluster bubble{{340, 110}, {5, 6, 7, 8}};
    const TRect name0 = {300, 100, 400, 120};  // photo 0's box is (270, 100)-(400, 120)
    const struct {
        const char* Name;
        TPoint Dot1;
        std::int32_t Selected;
        bool WithBubble;
        bool Shown0;
    } cases[] = {
        {"nothing over it", {600, 600}, -1, false, true},
        {"a later dot", {350, 110}, -1, false, false},
        {"the box of the selected photo paints last", {350, 110}, 0, false, true},
        {"a bubble", {600, 600}, 0, true, false},
    };
    for (const auto& c : cases) {
        TMarkerPlacements placements(2);
        placements[0].Valid = placements[0].DrawBox = true;
        placements[0].AnchorX = 260;
        placements[0].AnchorY = 110;
        placements[0].ThumbWidth = 27;
        placements[0].LabelRect = {name0.Left - 30, name0.Top, name0.Right, name0.Bottom};
        placements[1].Valid = true;
        placements[1].AnchorX = c.Dot1.X;
        placements[1].AnchorY = c.Dot1.Y;
        TMarkerClusters clusters;
        if (c.WithBubble) clusters.push_back(bubble);
        const TMarkerScene scene{photos, options, view, c.Selected};
        ClearPhotoNames(scene, clusters, placements);
        EXPECT_EQ(placements[0].NameShown, c.Shown0) << c.Name;
        EXPECT_TRUE(placements[1].NameShown) << c.Name;  // no box: untouched
    }
}

TEST(LabelClearance, WaypointNamesGiveWayToEveryMarker)
{
    TPinshotList photos;
    TGeoOptions options;
    TMapView view;
    view.Area = {0, 0, 1000, 700};
    TMarkerPlacements placements(3);
    placements[0].Valid = true;  // a dot
    placements[0].AnchorX = 100;
    placements[0].AnchorY = 100;
    placements[1].Valid = placements[1].DrawBox = true;  // a box
    placements[1].AnchorX = 500;
    placements[1].AnchorY = 500;
    placements[1].LabelRect = {510, 480, 600, 520};
    placements[2].AnchorX = 800;  // not placed: in a collapsed cluster
    placements[2].AnchorY = 100;
    const TMarkerClusters clusters = {{{300, 300}, {7, 8, 9}},  // a bubble
                                      {{700, 300}, {2, 3}}};     // opened: its members draw themselves
    const TMarkerScene scene{photos, options, view, -1, 2};
    const TCoverMap markers = MarkerCover(scene, clusters, placements);
    TLabelSpace labels(markers);
    EXPECT_FALSE(labels.Take({95, 95, 150, 110}));   // over the dot
    EXPECT_FALSE(labels.Take({550, 490, 650, 505}));  // over the box
    EXPECT_FALSE(labels.Take({290, 295, 340, 310}));  // over the bubble
    EXPECT_TRUE(labels.Take({690, 295, 740, 310}));   // the opened cluster's centre
    EXPECT_TRUE(labels.Take({795, 95, 850, 110}));    // the hidden member
    EXPECT_TRUE(labels.Take({120, 95, 170, 110}));    // beside the dot
}

}  // namespace
