// The map's layout at 96, 120, 144 and 192 DPI: every size is its 96-DPI size
// scaled, the ground per inch stays, and what is drawn is what is hit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "map/uAttribution.h"
#include "map/uMapLabels.h"
#include "map/uMarkerLayout.h"
#include "map/uProjection.h"
#include "uStrings.h"
#include "viewer/uHelpLines.h"
#include "viewer/uSidebarTexts.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerState.h"

namespace {

// 120 and 144 DPI give the factors 1.25 and 1.5, where sizes do not always come out whole and
// rounding shows; 96 and 192 scale exactly.
constexpr int Dpis[] = {96, 120, 144, 192};

int S(int px, int dpi) { return ScaleForDpi(px, dpi); }

// Sums of scaled parts may differ from the scaled sum by rounding.
void ExpectScaled(int actual, int size96, int dpi, int parts, const char* what)
{
    // The division is a whole-number one: a size made of one part must match exactly, while two or
    // three parts may be off by one pixel.
    EXPECT_LE(std::abs(actual - S(size96, dpi)), parts / 2) << what << " at " << dpi << " DPI";
}

// A map of 1000 x 700 screen pixels at 96 DPI, scaled to dpi, over Munich at
// zoom 12; photos are put at screen points of that view.
class TDpiScene {
public:
    // The view must be complete before AddPhotoAt is called, since that converts screen points
    // through it. A group collapses from 4 photos on, so the tests choose by count whether photos
    // stay single.
    explicit TDpiScene(int dpi)
    {
        options.ShowThumbnails = PreviewAll;
        options.ShowFileNames = true;
        options.LabelCollisionAvoidance = true;
        options.ClusterNearbyPhotos = true;
        options.ClusterRadiusPx = 24;
        options.ClusterMinPhotos = 4;
        view.Dpi = dpi;
        view.Zoom = 12;
        view.CenterX = LonToX(11.575, 12);
        view.CenterY = LatToY(48.137, 12);
        view.Area = {S(20, dpi), 0, S(1000, dpi), S(700, dpi)};
    }

    // Goes backwards through the view, from screen to world pixels to degrees, so the layout has
    // to project the photo back to the same point. Returns the photo's index in the list, which is
    // also its index in the placements.
    int AddPhotoAt(double x, double y, const char* name)
    {
        auto photo = std::make_unique<TPinshot>();
        photo->Longitude = XToLon(view.ToWorldX(x), view.Zoom);
        photo->Latitude = YToLat(view.ToWorldY(y), view.Zoom);
        photo->HasPosition = true;
        photo->DisplayName = U16(name);
        return photos.Add(std::move(photo));
    }

    // Nothing is selected and no cluster is opened, so no photo is preferred in the layout or in
    // hit tests.
    TMarkerScene Scene() const { return {photos, options, view, -1, -1, DisplayDefault}; }

    // Names 6 pixels a character at 96 DPI, as a font of the DPI measures them.
    TTextMeasure Measure() const
    {
        // The DPI is copied into the lambda, so the measure does not depend on the scene object
        // living on.
        const int dpi = view.Dpi;
        return [dpi](std::u16string_view text) { return S(6 * static_cast<int>(text.size()), dpi); };
    }

    TPinshotList photos;
    TGeoOptions options;
    TMapView view;
};

}  // namespace

TEST(DpiScale, ScreenAndWorldPixelsConvertBothWays)
{
    for (const int dpi : Dpis) {
        const TDpiScene d(dpi);
        const double scale = dpi / 96.0;
        // A world pixel is a pixel at 96 DPI: 100 of them cover 150 screen pixels at 144 DPI and
        // 200 at 192 DPI.
        EXPECT_DOUBLE_EQ(d.view.ToScreenX(d.view.CenterX + 100) - d.view.ToScreenX(d.view.CenterX), 100 * scale);
        EXPECT_NEAR(d.view.ToScreenX(d.view.ToWorldX(333)), 333, 1e-6);
        EXPECT_NEAR(d.view.ToScreenY(d.view.WorldTop()), 0, 1e-6);
        EXPECT_NEAR(d.view.ToScreenX(d.view.WorldLeft()), d.view.Area.Left, 1e-6);
    }
}

TEST(DpiScale, MarkerSizesAreTheir96DpiSizesScaled)
{
    for (const int dpi : Dpis) {
        TMarkerCluster cluster{{500, 300}, {}};
        // 17 members give two digits, 7 * 2 + 14 = 28 pixels. With 1000 members the four digits
        // need 42, which is 63 at 144 DPI.
        for (int i = 0; i < 17; ++i) cluster.Members.push_back(i);
        const TRect bubble = ClusterMarkerRect(cluster, dpi);
        EXPECT_EQ(bubble.Right - bubble.Left, S(28, dpi)) << dpi;
        ExpectScaled(bubble.Bottom - bubble.Top, 28, dpi, 2, "bubble height");
        cluster.Members.resize(1000);
        const TRect wide = ClusterMarkerRect(cluster, dpi);
        EXPECT_EQ(wide.Right - wide.Left, S(7 * 4 + 14, dpi)) << dpi;

        // The two sides are scaled separately and then added: 4 pixels before the anchor, 5 from
        // it onwards, since the right edge itself is excluded. The hit area uses 6 and 7 in the
        // same way and must contain the whole dot.
        const TRect dot = PhotoDotRect(100, 100, dpi);
        EXPECT_EQ(dot.Right - dot.Left, S(4, dpi) + S(5, dpi));
        const TRect hit = PhotoDotHitRect(100, 100, dpi);
        EXPECT_EQ(hit.Right - hit.Left, S(6, dpi) + S(7, dpi));
        EXPECT_TRUE(PointInRect(hit, {dot.Left, dot.Top}) && PointInRect(hit, {dot.Right - 1, dot.Bottom - 1}));

        // Candidate 13: second row (shifted up one step), third step out on the left.
        const TRect candidate = MarkerRectAt(100, 100, 50, 20, 13, dpi);
        // 13 is row 1, column 3. Odd columns go left and 3 / 2 = 1 adds one step of 20, so at 96
        // DPI the right edge is 100 - 8 - 20 = 72. The box size of 50 x 20 is passed as it is and
        // not scaled; only the gap and the steps are.
        EXPECT_EQ(candidate.Right, 100 - S(8, dpi) - 1 * S(20, dpi));
        EXPECT_EQ(candidate.Top, 100 - 10 - S(10, dpi));

        TMarkerPoints spider;
        GenerateSpiderPoints(5, {500, 300}, spider, dpi);
        ASSERT_EQ(spider.size(), 5u);
        // The circle's centre lies 10 scaled pixels below the cluster's. Five points need less
        // than the smallest radius of 58, so that one applies; the tolerance covers rounding the
        // point to whole pixels.
        const double radius = std::hypot(spider[0].X - 500, spider[0].Y - 300 - S(10, dpi));
        EXPECT_NEAR(radius, 58 * dpi / 96.0, 1.0) << dpi;
    }
}

TEST(DpiScale, BoxesAndClustersAreLaidOutAtTheScaledSizesAndHitWhereDrawn)
{
    for (const int dpi : Dpis) {
        TDpiScene d(dpi);
        const int single = d.AddPhotoAt(S(300, dpi), S(300, dpi), "Amsterdam_01.jpg");
        // five photos within the (scaled) cluster radius of each other
        for (int i = 0; i < 5; ++i) d.AddPhotoAt(S(700 + 3 * i, dpi), S(400, dpi), "Cluster.jpg");
        TMarkerPlacements placements;
        TMarkerClusters clusters;
        BuildMarkerLayout(d.Scene(), d.Measure(), placements, clusters);

        const TMarkerPlacement& p = placements[static_cast<std::size_t>(single)];
        ASSERT_TRUE(p.Valid && p.DrawBox) << dpi;
        const TRect& box = p.LabelRect;
        // an empty thumbnail area of 12, the name (12 characters of 6) and the margins of 12 and 6
        ExpectScaled(box.Right - box.Left, 12 + 72 + 12, dpi, 3, "box width");
        ExpectScaled(box.Bottom - box.Top, 12 + 6, dpi, 2, "box height");
        // A single part, so the gap of 8 must be exact at every DPI.
        ExpectScaled(box.Left - p.AnchorX, 8, dpi, 1, "gap to the anchor");

        // A photo on its own is an entry too. It was added first, so it is entry 0 and the group
        // of five is entry 1.
        ASSERT_EQ(clusters.size(), 2u) << dpi;
        const TMarkerCluster& group = clusters[1];
        EXPECT_EQ(group.Members.size(), 5u) << dpi;

        const TMarkerScene scene = d.Scene();
        EXPECT_EQ(PhotoAtPoint(scene, {(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2}, d.Measure()), single);
        EXPECT_EQ(PhotoAtPoint(scene, {box.Right - 1, box.Bottom - 1}, d.Measure()), single);
        // Right and bottom edges are excluded: the last pixel of the box hits, the one diagonally
        // after it does not.
        EXPECT_EQ(PhotoAtPoint(scene, {box.Right, box.Bottom}, d.Measure()), -1) << dpi;
        const TRect hit = PhotoDotHitRect(p.AnchorX, p.AnchorY, dpi);
        EXPECT_EQ(PhotoAtPoint(scene, {hit.Left, hit.Top}, d.Measure()), single) << dpi;
        EXPECT_EQ(PhotoAtPoint(scene, {hit.Left - 1, p.AnchorY}, d.Measure()), -1) << dpi;

        const TRect bubble = ClusterMarkerRect(group, dpi);
        // A hit returns the first member's photo index, not the position of the cluster in the
        // list.
        EXPECT_EQ(ClusterAtPoint(scene, {bubble.Left, group.Center.Y}), group.Members[0]) << dpi;
        EXPECT_EQ(ClusterAtPoint(scene, {bubble.Right - 1, group.Center.Y}), group.Members[0]) << dpi;
        EXPECT_EQ(ClusterAtPoint(scene, {bubble.Right, group.Center.Y}), -1) << dpi;
    }
}

// The margins leave 700 of the 800 pixels. A span of 695 fits at zoom 12; 705 does not, and zoom
// 11 halves it to 352.5. Both photos share one latitude, so the width alone decides.
TEST(DpiScale, FittingKeepsScaledMarginsAndTheSameZoom)
{
    // Two photos 705 world pixels apart at zoom 12: a 800-pixel map with its
    // 100 pixels of margins shows them at zoom 11 only, at every DPI.
    for (const double span : {695.0, 705.0}) {
        TPinshotList photos;
        for (const double x : {0.0, span}) {
            auto photo = std::make_unique<TPinshot>();
            photo->Longitude = XToLon(LonToX(11.0, 12) + x, 12);
            photo->Latitude = 48.0;
            photo->HasPosition = true;
            photos.Add(std::move(photo));
        }
        const TMapView at96 = FitView(photos, {220, 0, 1020, 600}, 12, 96);
        EXPECT_EQ(at96.Zoom, span < 700 ? 12 : 11);
        for (const int dpi : Dpis) {
            const TMapView v = FitView(photos, {S(220, dpi), 0, S(1020, dpi), S(600, dpi)}, 12, dpi);
            EXPECT_EQ(v.Zoom, at96.Zoom) << dpi << " DPI, span " << span;
            EXPECT_DOUBLE_EQ(v.CenterX, at96.CenterX);
            EXPECT_EQ(v.Dpi, dpi);
        }
    }
}

TEST(DpiScale, ScaleBarReadsTheSameGroundOverItsScaledLength)
{
    TDpiScene at96(96);
    const double metres = ScaleBarMetres(at96.view);
    for (const int dpi : Dpis) {
        const TDpiScene d(dpi);
        // the drawn bar is ScaleBarLength pixels scaled: ScaleBarLength world pixels
        EXPECT_DOUBLE_EQ(ScaleBarMetres(d.view), metres) << dpi;
        // The bar's length is rounded to whole screen pixels, which is at most half a world pixel
        // of difference.
        EXPECT_NEAR(d.view.ToWorldX(S(ScaleBarLength, dpi)) - d.view.ToWorldX(0), ScaleBarLength, 0.5) << dpi;
    }
}

TEST(DpiScale, PanelsAttributionAndHelpBoxGrowWithTheDpi)
{
    for (const int dpi : Dpis) {
        TViewerState s;
        s.Dpi = dpi;
        s.Options.SidebarWidth = 220;
        // Sidebar and the strip of 20 beside it are scaled one by one and then added. The strip
        // stays when the sidebar is hidden.
        EXPECT_EQ(SidebarAreaWidth(s), S(220, dpi) + S(20, dpi));
        s.SidebarVisible = false;
        EXPECT_EQ(SidebarAreaWidth(s), S(20, dpi));
        EXPECT_EQ(MapViewOf(s, {0, 0, 100, 100}).Dpi, dpi);
        EXPECT_EQ(StatusFirstPartRight(S(500, dpi), dpi), S(500, dpi) - S(30, dpi));

        const TRect mapR{S(220, dpi), 0, S(1020, dpi), S(600, dpi)};
        const TRect credit = AttributionRect(mapR, S(200, dpi), S(13, dpi), dpi);
        EXPECT_EQ(credit.Right, mapR.Right - S(6, dpi)) << dpi;
        EXPECT_EQ(credit.Bottom, mapR.Bottom - S(6, dpi)) << dpi;

        TRect help;
        ASSERT_TRUE(HelpBoxRect(mapR, S(100, dpi), S(300, dpi), 10, dpi, help)) << dpi;
        ExpectScaled(help.Right - help.Left, 456, dpi, 3, "help width");
        ExpectScaled(help.Bottom - help.Top, 254, dpi, 3, "help height");
        // The box was sized for 10 rows, so all 10 must still fit after its height and the row
        // heights have been rounded.
        EXPECT_EQ(HelpRowsThatFit(help, 10, dpi), 10) << dpi;
    }
}

TEST(DpiScale, CentringOnAPhotoPutsItsThumbnailAreaAtTheCentre)
{
    for (const int dpi : Dpis) {
        TDpiScene d(dpi);
        d.options.LabelCollisionAvoidance = false;  // the fan-out shifts count too
        d.AddPhotoAt(S(200, dpi), S(200, dpi), "a.jpg");
        const int photo = d.AddPhotoAt(S(200, dpi), S(200, dpi), "b.jpg");
        // The results go straight into the view's centre, so the layout below is built for the
        // moved view. Photo 1 is fanned out by 8 pixels right and up, and the centre has to allow
        // for that.
        ASSERT_TRUE(PreviewCentre(d.photos, d.options, d.view, photo, d.view.CenterX, d.view.CenterY));
        TMarkerPlacements placements;
        TMarkerClusters clusters;
        BuildMarkerLayout(d.Scene(), d.Measure(), placements, clusters);
        const TMarkerPlacement& p = placements[static_cast<std::size_t>(photo)];
        ASSERT_TRUE(p.DrawBox) << dpi;
        // The margin is halved after scaling, in whole pixels: at 144 DPI 6 becomes 9 and then 4.
        const double thumbX = p.LabelRect.Left + S(6, dpi) / 2 + p.ThumbWidth * 0.5;
        const double thumbY = p.LabelRect.Top + S(6, dpi) / 2 + p.ThumbHeight * 0.5;
        EXPECT_NEAR(thumbX, d.view.ScreenCenterX(), 1.5) << dpi;
        EXPECT_NEAR(thumbY, d.view.ScreenCenterY(), 1.5) << dpi;
    }
}
