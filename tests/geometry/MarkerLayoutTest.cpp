/*
 * Checks where photo markers go on the map: dots, boxes with thumbnail and name, cluster bubbles
 * and the fanned-out members of an opened cluster. The fixture turns screen points into photo
 * positions, BuildMarkerLayout turns them back into placements and clusters, and the tests compare
 * the rectangles. Hit tests work from the scene and not from a stored layout, so state changes
 * reach them without a call of Layout. Placements are indexed by photo, also for photos that are
 * not placed. At the end the layout is compared with a plain version on random views.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "map/uMarkerLayout.h"
#include "map/uProjection.h"
#include "PlainMarkerLayout.h"
#include "TestSupport.h"
#include "uStrings.h"
#include "viewer/uViewerMap.h"

namespace {

std::string Show(const TRect& r)
{
    std::ostringstream out;
    out << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
    return out.str();
}

bool SameRect(const TRect& a, const TRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Used to compare the fast with the plain layout. A further field of the placement takes part only
// when it is added here.
bool SamePlacement(const TMarkerPlacement& a, const TMarkerPlacement& b)
{
    return a.AnchorX == b.AnchorX && a.AnchorY == b.AnchorY && a.OriginX == b.OriginX && a.OriginY == b.OriginY &&
           a.ThumbWidth == b.ThumbWidth && a.ThumbHeight == b.ThumbHeight && SameRect(a.LabelRect, b.LabelRect) &&
           a.Valid == b.Valid && a.DrawBox == b.DrawBox && a.Spiderfied == b.Spiderfied;
}

// 6 pixels per character, so that measured names differ from the 7-pixel fallback.
int FixedWidth(std::u16string_view text) { return 6 * static_cast<int>(text.size()); }

// A viewer of 1000 x 700 pixels with the sidebar hidden, so the map area is
// (20, 0, 1000, 700), and the layout settings at their defaults. Photos are
// put at exact screen points.
class TLayoutFixture {
public:
    // The state gets the window's handle, from which the hit tests take the size of the map area.
    // The settings are written out because the expected numbers depend on them: 4 photos within 24
    // pixels collapse into a bubble.
    TLayoutFixture() : window_(1000, 700)
    {
        s.Wnd = window_.Handle();
        s.SidebarVisible = false;
        s.Zoom = 12;
        s.CenterX = LonToX(11.575, 12);
        s.CenterY = LatToY(48.137, 12);
        s.Options.ShowThumbnails = 1;
        s.Options.ShowFileNames = true;
        s.Options.LabelCollisionAvoidance = true;
        s.Options.ClusterNearbyPhotos = true;
        s.Options.ClusterRadiusPx = 24;
        s.Options.ClusterMinPhotos = 4;
    }

    // Must equal the area the viewer state yields with the sidebar hidden: Layout uses this
    // rectangle, while hit tests without an explicit one use the state's.
    const TRect MapR{20, 0, 1000, 700};

    // Inverts the projection around the centre of MapR, (510, 350), with the state's centre and
    // zoom at the time of the call. A later change of either, or of the map area, moves the photo
    // on the screen.
    std::int32_t AddPhotoAt(int x, int y, const char* name = "IMG_0001.jpg")
    {
        auto photo = std::make_unique<TPinshot>();
        photo->Longitude = XToLon(x - (MapR.Left + MapR.Right) * 0.5 + s.CenterX, s.Zoom);
        photo->Latitude = YToLat(y - MapR.Bottom * 0.5 + s.CenterY, s.Zoom);
        photo->HasPosition = true;
        photo->DisplayName = U16(name);
        return s.Photos->Add(std::move(photo));
    }

    // Such a photo still takes up an index, so the numbers of the photos after it shift by one.
    std::int32_t AddUnpositioned()
    {
        return s.Photos->Add(std::make_unique<TPinshot>());
    }

    void GiveThumbnail(std::int32_t index, int width, int height)
    {
        // The sides are widened before they are multiplied. The pixels stay zero, since only the
        // size of the image matters to the layout.
        const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        s.Photos->GetPhoto(index).SetThumbnail(
            TThumbnailImage::Create(TDecodedImage{width, height, std::vector<std::uint32_t>(pixels)}));
    }

    // Replaces the stored placements and clusters. It has to be called again after each change of
    // the state that a test wants to see in them.
    void Layout(const TTextMeasure& measure = FixedWidth)
    {
        BuildMarkerLayout(MarkerSceneOf(s, MapR), measure, placements, clusters);
    }

    // Throws when the index is out of range, for example before the first call of Layout.
    const TMarkerPlacement& At(std::int32_t index) const { return placements.at(static_cast<std::size_t>(index)); }

    TViewerState s;
    TMarkerPlacements placements;
    TMarkerClusters clusters;

private:
    TTestWindow window_;
};

TEST(MarkerLayout, MarkerRectAtCandidates)
{
    // A candidate is ten times the row plus the column. Even columns lie right and odd ones left,
    // each pair 20 pixels further out; odd rows go up and even ones down, 10 pixels more for each
    // pair. 109 is row 10, column 9: the right edge is 100 - 8 - 80 = 12 and the top is 90 + 50 =
    // 140.
    const struct {
        std::int32_t candidate, height;
        TRect expected;
    } cases[] = {
        {0, 20, {108, 90, 158, 110}},   // right, centred, 8 px gap
        {1, 20, {42, 90, 92, 110}},     // mirrored on the left
        {2, 20, {128, 90, 178, 110}},   // one step further out
        {3, 20, {22, 90, 72, 110}},
        {8, 20, {188, 90, 238, 110}},
        {9, 20, {-38, 90, 12, 110}},    // 80 px out on the left
        {10, 20, {108, 80, 158, 100}},  // row 1: 10 px up
        {11, 20, {42, 80, 92, 100}},
        {20, 20, {108, 100, 158, 120}},  // row 2: 10 px down
        {30, 20, {108, 70, 158, 90}},    // row 3: 20 px up
        {109, 20, {-38, 140, 12, 160}},  // row 10: 50 px down, 80 px out on the left
        {0, 21, {108, 90, 158, 111}},    // odd height: the extra pixel goes below
    };
    for (const auto& c : cases) {
        const TRect r = MarkerRectAt(100, 100, 50, c.height, c.candidate, 96);
        EXPECT_TRUE(SameRect(r, c.expected)) << "candidate " << c.candidate << ": " << Show(r);
    }
}

TEST(MarkerLayout, ClusterBubbleWidthFollowsTheDigits)
{
    // The width is 7 pixels a digit plus 14, but at least 28, the bubble's height: one digit would
    // need only 21. For 35 pixels the half is rounded down to 17, so the bubble runs from 83 to
    // 118.
    const struct {
        std::size_t members;
        TRect expected;
    } cases[] = {
        {2, {86, 86, 114, 114}},
        {12, {86, 86, 114, 114}},     // "12": 7 * 2 + 14 = 28
        {100, {83, 86, 118, 114}},    // "100": 35 wide, the odd pixel on the right
        {1000, {79, 86, 121, 114}},   // "1000": 42 wide
    };
    for (const auto& c : cases) {
        // Only the number of members counts here, so all of them may be photo 0.
        TMarkerCluster cluster{{100, 100}, TMarkerIndexes(c.members, 0)};
        const TRect r = ClusterMarkerRect(cluster, 96);
        EXPECT_TRUE(SameRect(r, c.expected)) << c.members << " members: " << Show(r);
    }
}

TEST(MarkerLayout, RectsOverlapAndPointInRect)
{
    const TRect a{0, 0, 10, 10};
    // Touching edges do not overlap, since right and bottom are excluded. An empty or inverted
    // rectangle overlaps nothing, even inside the other one: comparing edges alone would accept
    // (5, 5, 5, 8), as 0 < 5 and 5 < 10. Both argument orders must agree.
    const struct {
        TRect b;
        bool overlap;
    } cases[] = {{{10, 0, 20, 10}, false}, {{0, 10, 10, 20}, false}, {{9, 9, 20, 20}, true}, {{2, 2, 3, 3}, true},
                 {{-5, -5, 0, 0}, false},  {{0, 0, 10, 10}, true},   {{5, 5, 5, 8}, false},  {{5, 8, 2, 9}, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(RectsOverlap(a, c.b), c.overlap) << Show(c.b);
        EXPECT_EQ(RectsOverlap(c.b, a), c.overlap) << Show(c.b);
    }
    EXPECT_TRUE(PointInRect(a, {0, 0}));
    EXPECT_TRUE(PointInRect(a, {9, 9}));
    EXPECT_FALSE(PointInRect(a, {10, 5}));
    EXPECT_FALSE(PointInRect(a, {5, 10}));
    EXPECT_FALSE(PointInRect(a, {-1, 5}));
}

TEST(MarkerLayout, BoxesAvoidEachOtherAndTheMapEdge)
{
    TLayoutFixture f;
    // Photos choose their places in the order they were added. The first takes the right side, 400
    // + 8 = 408 to 480; the second finds it occupied and goes left, 392 - 72 = 320.
    const std::int32_t first = f.AddPhotoAt(400, 300);
    const std::int32_t second = f.AddPhotoAt(400, 300);
    const std::int32_t nearRight = f.AddPhotoAt(950, 300);
    const std::int32_t corner = f.AddPhotoAt(985, 5);  // neither side fits at row 0
    f.Layout();
    // Name "IMG_0001" measures 48, so boxes are 12 + 48 + 12 = 72 wide, 12 + 6 = 18 high.
    EXPECT_TRUE(SameRect(f.At(first).LabelRect, {408, 291, 480, 309})) << Show(f.At(first).LabelRect);
    EXPECT_TRUE(SameRect(f.At(second).LabelRect, {320, 291, 392, 309})) << Show(f.At(second).LabelRect);
    // On the right the box would reach from 958 to 1030, past the map's edge at 1000, so it
    // changes sides.
    EXPECT_TRUE(SameRect(f.At(nearRight).LabelRect, {870, 291, 942, 309})) << Show(f.At(nearRight).LabelRect);
    // Row 0 and 1 leave the map at the top; row 2 lies 10 px lower.
    EXPECT_TRUE(SameRect(f.At(corner).LabelRect, {905, 6, 977, 24})) << Show(f.At(corner).LabelRect);
    for (const std::int32_t i : {first, second, nearRight, corner}) {
        EXPECT_TRUE(f.At(i).Valid && f.At(i).DrawBox) << i;
        EXPECT_EQ(f.At(i).ThumbWidth, 12) << i;
        EXPECT_EQ(f.At(i).ThumbHeight, 12) << i;
        EXPECT_FALSE(f.At(i).Spiderfied) << i;
    }
    EXPECT_EQ(f.At(first).AnchorX, 400);
    EXPECT_EQ(f.At(first).AnchorY, 300);
}

TEST(MarkerLayout, BoxThatFitsNowhereTakesCandidateZero)
{
    TLayoutFixture f;
    const std::int32_t other = f.AddPhotoAt(400, 300);
    const std::int32_t tall = f.AddPhotoAt(410, 300);
    // The box becomes 806 pixels high in a map of 700, so each candidate fails. It must still be
    // drawn: candidate 0 is used, although it covers the neighbour's box and leaves the map.
    f.GiveThumbnail(tall, 64, 800);  // taller than the map
    f.Layout();
    EXPECT_TRUE(SameRect(f.At(tall).LabelRect, MarkerRectAt(410, 300, 64 + 48 + 12, 806, 0, 96)))
        << Show(f.At(tall).LabelRect);
    EXPECT_TRUE(RectsOverlap(f.At(tall).LabelRect, f.At(other).LabelRect));
}

TEST(MarkerLayout, SelectedPhotoChoosesFirst)
{
    TLayoutFixture f;
    const std::int32_t early = f.AddPhotoAt(400, 300);
    const std::int32_t selected = f.AddPhotoAt(400, 300);
    // Without a selection the earlier photo would get the right side. The selected one chooses
    // before all others and pushes it to the left.
    f.s.Selected = selected;
    f.Layout();
    EXPECT_EQ(f.At(selected).LabelRect.Left, 408);
    EXPECT_EQ(f.At(early).LabelRect.Left, 320);
}

TEST(MarkerLayout, BoxContentTable)
{
    // The width is the thumbnail plus the name plus 12, or the thumbnail plus 6 when no name
    // shows. Without a decoded thumbnail an area of 12 x 12 takes its place, so "IMG_0001" gives
    // 12 + 48 + 12 = 72. The height is that of the thumbnail area plus 6.
    const struct {
        const char* name;
        int displayMode, showThumbnails;
        bool showFileNames, measure, thumbnail;
        const char* fileName;
        bool drawBox;
        int width, height;  // of the box
    } cases[] = {
        {"names measured", 0, 1, true, true, false, "IMG_0001.jpg", true, 12 + 48 + 12, 18},
        {"names at 7 px without a measure", 0, 1, true, false, false, "IMG_0001.jpg", true, 7 * 8 + 12 + 12, 18},
        {"only the last extension goes", 0, 1, true, true, false, "a.b.jpg", true, 12 + 18 + 12, 18},
        {"a name without extension", 0, 1, true, true, false, "README", true, 12 + 36 + 12, 18},
        {"no names", 0, 1, false, true, false, "IMG_0001.jpg", true, 12 + 6, 18},
        {"decoded thumbnail", 0, 1, false, true, true, "IMG_0001.jpg", true, 64 + 6, 48 + 6},
        {"decoded thumbnail with name", 0, 1, true, true, true, "IMG_0001.jpg", true, 64 + 48 + 12, 54},
        {"thumbnails off: no box", 0, 0, true, true, true, "IMG_0001.jpg", false, 0, 0},
        {"points mode: no box", 2, 1, true, true, true, "IMG_0001.jpg", false, 0, 0},
        {"active mode shows the name anyway", 1, 0, false, true, true, "IMG_0001.jpg", true, 64 + 48 + 12, 54},
    };
    for (const auto& c : cases) {
        TLayoutFixture f;
        const std::int32_t photo = f.AddPhotoAt(400, 300, c.fileName);
        if (c.thumbnail) f.GiveThumbnail(photo, 64, 48);
        // The active mode gives a box to the selected photo only, so the photo has to be selected
        // for that case.
        f.s.Selected = photo;
        f.s.DisplayMode = c.displayMode;
        f.s.Options.ShowThumbnails = c.showThumbnails;
        f.s.Options.ShowFileNames = c.showFileNames;
        // An empty measure makes the layout estimate 7 pixels a character, 56 instead of 48 for
        // "IMG_0001".
        f.Layout(c.measure ? TTextMeasure(FixedWidth) : TTextMeasure());
        const TMarkerPlacement& p = f.At(photo);
        EXPECT_TRUE(p.Valid) << c.name;
        ASSERT_EQ(p.DrawBox, c.drawBox) << c.name;
        if (!c.drawBox) continue;
        EXPECT_EQ(p.LabelRect.Right - p.LabelRect.Left, c.width) << c.name;
        EXPECT_EQ(p.LabelRect.Bottom - p.LabelRect.Top, c.height) << c.name;
    }
}

TEST(MarkerLayout, WhichPhotosGetABox)
{
    // showThumbnails 1 gives a box to each placed photo, 2 to the active one only. That is the
    // selected photo or, when the selection matches none, the first with a position; the active
    // mode has no such fallback.
    const struct {
        const char* name;
        int displayMode, showThumbnails, selected;
        std::vector<bool> boxes;  // photos 0 (no position), 1, 2
    } cases[] = {
        {"all", 0, 1, -1, {false, true, true}},
        {"active photo: the first with a position", 0, 2, -1, {false, true, false}},
        {"active photo: the selected one", 0, 2, 2, {false, false, true}},
        {"active photo: a selection beyond the list matches nothing", 0, 2, 9, {false, true, false}},
        {"active mode: only the selected photo", 1, 1, 2, {false, false, true}},
        {"active mode without selection", 1, 1, -1, {false, false, false}},
        {"points mode", 2, 1, 1, {false, false, false}},
    };
    for (const auto& c : cases) {
        TLayoutFixture f;
        f.AddUnpositioned();
        f.AddPhotoAt(300, 300);
        f.AddPhotoAt(600, 300);
        f.s.DisplayMode = c.displayMode;
        f.s.Options.ShowThumbnails = c.showThumbnails;
        f.s.Selected = c.selected;
        f.Layout();
        for (std::int32_t i = 0; i < 3; ++i) {
            // Valid depends on the position alone here: a photo without a box is still placed and
            // can be drawn as a dot.
            EXPECT_EQ(f.At(i).Valid, i != 0) << c.name << ", photo " << i;
            EXPECT_EQ(f.At(i).DrawBox, c.boxes[static_cast<std::size_t>(i)]) << c.name << ", photo " << i;
        }
    }
}

TEST(MarkerLayout, WithoutCollisionAvoidanceIdenticalPhotosFanOut)
{
    TLayoutFixture f;
    f.s.Options.LabelCollisionAvoidance = false;
    // Six photos at one point are more than the minimum of 4 and would otherwise collapse into a
    // bubble.
    f.s.Options.ClusterNearbyPhotos = false;
    for (int i = 0; i < 6; ++i) f.AddPhotoAt(400, 300);
    f.Layout();
    for (std::int32_t i = 0; i < 6; ++i) {
        // The shift repeats after five photos: photo 4 is moved by 32 pixels right and up, photo 5
        // lies on photo 0 again. Each box takes candidate 0 without looking at the others.
        const int shift = (i % 5) * 8;
        EXPECT_EQ(f.At(i).AnchorX, 400 + shift) << i;
        EXPECT_EQ(f.At(i).AnchorY, 300 - shift) << i;
        EXPECT_TRUE(SameRect(f.At(i).LabelRect, MarkerRectAt(400 + shift, 300 - shift, 72, 18, 0, 96))) << i;
    }
}

TEST(MarkerLayout, CollapsedAndExpandedClusters)
{
    TLayoutFixture f;
    for (int i = 0; i < 5; ++i) f.AddPhotoAt(500 + i, 300);  // one cluster of 5, centre (502, 300)
    const std::int32_t single = f.AddPhotoAt(700, 300);
    f.Layout();
    ASSERT_EQ(f.clusters.size(), 2u);
    EXPECT_EQ(f.clusters[0].Center, (TMarkerPoint{502, 300}));
    EXPECT_EQ(f.clusters[0].Members, (TMarkerIndexes{0, 1, 2, 3, 4}));
    // The bubble stands for the members of a collapsed cluster, so they get no placement of their
    // own.
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_FALSE(f.At(i).Valid) << i;
    EXPECT_TRUE(f.At(single).Valid);
    EXPECT_FALSE(ClusterIsExpanded(f.clusters[0], f.s.ExpandedClusterPhoto));
    // The 0 is the first member's photo index. Two digits or fewer give a bubble from (488, 286)
    // to (516, 314), whose right edge no longer hits.
    EXPECT_EQ(ClusterAtPoint(MarkerSceneOf(f.s), {502, 300}), 0);
    EXPECT_EQ(ClusterAtPoint(MarkerSceneOf(f.s), {488, 286}), 0);  // top-left corner of the bubble
    EXPECT_EQ(ClusterAtPoint(MarkerSceneOf(f.s), {516, 300}), -1);  // right edge
    EXPECT_EQ(ClusterAtPoint(MarkerSceneOf(f.s), {700, 300}), -1);  // a single marker is no cluster

    // Any member opens the cluster, not just the first one.
    f.s.ExpandedClusterPhoto = 3;
    f.Layout();
    EXPECT_TRUE(ClusterIsExpanded(f.clusters[0], f.s.ExpandedClusterPhoto));
    TMarkerPoints spider;
    GenerateSpiderPoints(5, {502, 300}, spider, 96);
    for (std::int32_t i = 0; i < 5; ++i) {
        const TMarkerPlacement& p = f.At(i);
        EXPECT_TRUE(p.Valid && p.Spiderfied && p.DrawBox) << i;
        EXPECT_EQ(p.AnchorX, spider[static_cast<std::size_t>(i)].X) << i;
        EXPECT_EQ(p.AnchorY, spider[static_cast<std::size_t>(i)].Y) << i;
        // Opened members remember the cluster's centre as their origin, while the anchor is their
        // place on the circle. For a photo that was not fanned out the origin stays 0.
        EXPECT_EQ(p.OriginX, 502) << i;
        EXPECT_EQ(p.OriginY, 300) << i;
    }
    EXPECT_EQ(f.At(single).OriginX, 0);
    EXPECT_EQ(ClusterAtPoint(MarkerSceneOf(f.s), {502, 300}), -1);  // an open cluster has no bubble

    // The group closes again, because the expanded photo is no longer one of its members.
    f.s.ExpandedClusterPhoto = single;  // a single entry is never expanded
    f.Layout();
    EXPECT_FALSE(f.At(0).Valid);
}

TEST(MarkerLayout, SpiderPointsAreClampedInsideTheMap)
{
    TLayoutFixture f;
    for (int i = 0; i < 4; ++i) f.AddPhotoAt(25, 695);  // bottom-left corner of the map
    f.s.ExpandedClusterPhoto = 0;
    f.Layout();
    // The circle of radius 58 around (25, 705): right (83, 705), below (25, 763),
    // left (-33, 705), above (25, 647).
    const TMarkerPoint expected[] = {{83, 692}, {28, 692}, {28, 692}, {28, 647}};
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(f.At(i).AnchorX, expected[i].X) << i;
        EXPECT_EQ(f.At(i).AnchorY, expected[i].Y) << i;
    }

    // In a map narrower than the margins the upper bound wins.
    TLayoutFixture g;
    for (int i = 0; i < 4; ++i) g.AddPhotoAt(510, 300);  // at x 25 in that map
    g.s.ExpandedClusterPhoto = 0;
    // The map is 10 pixels wide, so x should be at least 28 and at most 22 at once; 22 is used for
    // all four. The rectangle is passed directly because Layout would use MapR.
    BuildMarkerLayout(MarkerSceneOf(g.s, {20, 0, 30, 700}), FixedWidth, g.placements, g.clusters);
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(g.At(i).AnchorX, 22) << i;
}

TEST(MarkerLayout, EligibilityMargins)
{
    // Photos may lie up to 200 pixels beyond the left and right edges and up to 100 beyond the top
    // and bottom, limits included: x from -180 to 1200, y from -100 to 800.
    const struct {
        int x, y;
        bool valid;
    } cases[] = {{20 - 250, 300, false}, {20 - 150, 300, true}, {20 - 200, 300, true},  {20 - 201, 300, false},
                 {1000 + 200, 300, true}, {1000 + 201, 300, false}, {500, -100, true}, {500, -101, false},
                 {500, 800, true},        {500, 801, false}};
    for (const auto& c : cases) {
        TLayoutFixture f;
        f.AddPhotoAt(c.x, c.y);
        f.Layout();
        EXPECT_EQ(f.At(0).Valid, c.valid) << c.x << "," << c.y;
        if (c.valid) {
            EXPECT_EQ(f.At(0).AnchorX, c.x);
        }
        // A photo outside the margins is not placed and gets no cluster entry either.
        EXPECT_EQ(f.clusters.size(), c.valid ? 1u : 0u) << c.x << "," << c.y;
    }
}

TEST(MarkerLayout, PhotoAtPointTable)
{
    TLayoutFixture f;
    const std::int32_t a = f.AddPhotoAt(400, 300);  // box (408, 291, 480, 309)
    // The right side would need 413 to 485 and meet the first photo's box, so this one goes left,
    // from 325 to 397.
    const std::int32_t b = f.AddPhotoAt(405, 300);  // box on the left: (325, 291, 397, 309)
    const std::int32_t c = f.AddPhotoAt(700, 500);  // alone; box (708, 491, 780, 509)
    f.AddPhotoAt(20 - 250, 300);                    // too far off the map to be placed
    // The dots of the first two photos overlap at x 402, and without a selection the later one
    // wins. A dot is hit from 6 pixels before to 6 after the anchor; the box starts 8 after it, so
    // x 707 lies in the gap between 706 and 708 and hits neither.
    const struct {
        const char* name;
        int selected;
        TPoint point;
        std::int32_t expected;
    } cases[] = {
        {"the later photo wins an overlap", -1, {402, 300}, b},
        {"the selected photo wins every overlap", a, {402, 300}, a},
        {"6 px left of the anchor hits the dot", -1, {694, 500}, c},
        {"7 px left of the anchor misses", -1, {693, 500}, -1},
        {"6 px right of the anchor hits the dot", -1, {706, 500}, c},
        {"7 px right of the anchor misses", -1, {707, 500}, -1},
        {"6 px above the anchor hits the dot", -1, {700, 494}, c},
        {"7 px below the anchor misses", -1, {700, 507}, -1},
        {"inside the box", -1, {479, 308}, a},
        {"the right edge of the box misses", -1, {480, 300}, -1},
        {"the bottom edge of the box misses", -1, {450, 309}, -1},
        {"the box of the other photo", -1, {330, 292}, b},
        {"a photo far off the map cannot be hit", -1, {20 - 250, 300}, -1},
        {"empty map", -1, {800, 600}, -1},
    };
    for (const auto& t : cases) {
        f.s.Selected = t.selected;
        // The same measure as for the drawn layout has to be passed: the boxes are worked out from
        // it, and other widths would move their edges.
        EXPECT_EQ(PhotoAtPoint(MarkerSceneOf(f.s), t.point, FixedWidth), t.expected) << t.name;
    }
}

TEST(MarkerLayout, HitTestsUseTheMapArea)
{
    // With the sidebar shown, the map area starts at 220 + 20 = 240: the same
    // photo lies 110 px further right than with the sidebar hidden.
    TLayoutFixture f;
    // Placed while the sidebar is hidden, with the map's centre at x 510. With the sidebar it lies
    // at (240 + 1000) / 2 = 620, so the photo moves from 400 to 510.
    f.AddPhotoAt(400, 300);
    f.s.Options.SidebarWidth = 220;
    f.s.SidebarVisible = true;
    const TRect mapR = MapAreaRect(f.s);
    EXPECT_TRUE(SameRect(mapR, {240, 0, 1000, 700})) << Show(mapR);
    EXPECT_EQ(PhotoAtPoint(MarkerSceneOf(f.s), {400, 300}, FixedWidth), -1);
    EXPECT_EQ(PhotoAtPoint(MarkerSceneOf(f.s), {510, 300}, FixedWidth), 0);
}

// Random views of random photo sets: the fast layout (grids for clusters and
// boxes) must equal the plain transcription field for field.
TEST(MarkerLayout, FastLayoutMatchesPlainLayout)
{
    std::mt19937 random(7031);
    // Both ends are included, so pick(0, 3) == 0 is true in about one of four draws.
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    TLayoutFixture f;  // one window for all rounds: real windows are slow to make under Wine
    // Each round shifts the centre after placing its photos. Starting again from these values
    // keeps the shifts from adding up and the view from drifting away.
    const double centerX = f.s.CenterX, centerY = f.s.CenterY;
    for (int round = 0; round < 2000; ++round) {
        f.s.Photos = std::make_unique<TPinshotList>();
        f.s.CenterX = centerX;
        f.s.CenterY = centerY;
        const int count = pick(0, 250);
        const int clumps = pick(1, 6);
        std::vector<std::pair<int, int>> centres;
        // The clumps reach beyond the map on all sides, so photos inside, within the margins and
        // too far out all occur.
        for (int k = 0; k < clumps; ++k) centres.emplace_back(pick(-300, 1300), pick(-200, 900));
        for (int i = 0; i < count; ++i) {
            if (pick(0, 20) == 0) {
                f.AddUnpositioned();
                continue;
            }
            const auto [cx, cy] = centres[static_cast<std::size_t>(pick(0, clumps - 1))];
            // Mostly tight clumps, which form clusters and make boxes compete for room, and now
            // and then scattered photos.
            const int spread = pick(0, 3) == 0 ? 400 : 60;
            const std::int32_t photo = f.AddPhotoAt(cx + pick(-spread, spread), cy + pick(-spread, spread),
                                                    pick(0, 3) == 0 ? "DSC_12345678.jpeg" : "P1.jpg");
            // decoded thumbnails in every fourth round only: bitmaps are slow to make under Wine
            if (round % 4 == 0 && pick(0, 4) == 0) f.GiveThumbnail(photo, pick(8, 96), pick(8, 96));
        }
        f.s.Options.ClusterNearbyPhotos = pick(0, 4) != 0;
        f.s.Options.ClusterRadiusPx = pick(0, 3) == 0 ? pick(0, 128) : 24;
        f.s.Options.ClusterMinPhotos = pick(0, 6);
        f.s.Options.LabelCollisionAvoidance = pick(0, 5) != 0;
        f.s.Options.ShowThumbnails = pick(0, 2);
        f.s.Options.ShowFileNames = pick(0, 1) == 1;
        f.s.DisplayMode = pick(0, 5) == 0 ? pick(1, 2) : 0;
        // Reaches from -1, no selection, to count, one past the last photo, so an index that
        // matches nothing occurs too.
        f.s.Selected = pick(-1, count);
        // In about half the rounds the opened photo is the selected one, which combines the two
        // special treatments.
        f.s.ExpandedClusterPhoto = pick(0, 1) ? pick(-1, count) : f.s.Selected;
        // views around the photos: shifted and with a sub-pixel centre
        f.s.CenterX += pick(-200, 200) + pick(0, 3) * 0.25;
        // Quarter pixels bring the rounding of anchors into play, halves included. The shift comes
        // after the photos were added, so they no longer lie at the points given to AddPhotoAt.
        f.s.CenterY += pick(-200, 200) + pick(0, 3) * 0.25;
        // Width and height may be 0, so empty and very narrow maps are covered, where no box fits
        // and the clamping bounds cross.
        const TRect mapR{pick(0, 300), 0, pick(300, 1400), pick(0, 900)};
        const TTextMeasure measure = pick(0, 3) == 0 ? TTextMeasure() : TTextMeasure(FixedWidth);

        TMarkerPlacements fast, reference;
        TMarkerClusters fastClusters, referenceClusters;
        BuildMarkerLayout(MarkerSceneOf(f.s, mapR), measure, fast, fastClusters);
        plain::BuildMarkerLayout(f.s, mapR, measure, reference, referenceClusters);
        ASSERT_EQ(fastClusters, referenceClusters) << "round " << round;
        // Equal sizes are needed before the loop indexes both lists with one counter.
        ASSERT_EQ(fast.size(), reference.size()) << "round " << round;
        for (std::size_t i = 0; i < fast.size(); ++i)
            ASSERT_TRUE(SamePlacement(fast[i], reference[i])) << "round " << round << ", photo " << i << ": "
                                                 << Show(fast[i].LabelRect) << " vs " << Show(reference[i].LabelRect);
    }
}

}  // namespace
