/*
 * Checks the conversion between degrees and world pixels, the tile zoom limit, and the view fitted
 * around a set of photos. The conversion tests start from fixed values and then cover scaling
 * between zoom levels and the round trip through the inverses. The fit tests build a viewer state
 * on a real test window, because the available space comes from window sizes, and compare the
 * resulting zoom and centre. Some expected centres are computed with the projection functions
 * themselves, so those cases rely on the conversion tests for their meaning.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "map/uProjection.h"
#include "PhotoFixtures.h"
#include "TestSupport.h"
#include "viewer/uViewerMap.h"

namespace {

TEST(Projection, KnownValues)
{
    // The world is 256 * 2^zoom pixels wide, so the middle at zoom 5 is 128 * 32 = 4096. A
    // tolerance of 0 demands the exact value.
    const struct {
        const char* name;
        double actual, expected, tolerance;  // tolerance in world pixels or degrees
    } cases[] = {
        {"LonToX(0, 5) is the middle", LonToX(0, 5), 128 * 32, 0},
        {"LonToX(180, 1) is the right edge", LonToX(180, 1), 512, 0},
        {"LonToX(-180, 7) is the left edge", LonToX(-180, 7), 0, 0},
        {"LonToX(200, 0) is not wrapped", LonToX(200, 0), 256 * 380.0 / 360, 1e-12},
        {"LatToY(0, 9) is the middle", LatToY(0, 9), 128 * 512, 0},
        {"LatToY(85.05112878, 0) is the top", LatToY(85.05112878, 0), 0, 1e-8},
        {"LatToY(-90, 0) is the bottom", LatToY(-90, 0), 256, 1e-8},
        {"LatToY(-30, 3) mirrors LatToY(30, 3)", LatToY(-30, 3), 2048 - LatToY(30, 3), 1e-9},
        {"fit default centre x", LonToX(-30, 3), 853.3333333333334, 1e-9},
        {"fit default centre y", LatToY(12, 3), 955.2287043560074, 1e-9},
        {"XToLon(-1, 0) is not clamped", XToLon(-1, 0), -180 - 360.0 / 256, 1e-12},
        {"XToLon(1024, 2) is the antimeridian", XToLon(1024, 2), 180, 0},
        {"YToLat(0, 0) is the latitude limit", YToLat(0, 0), 85.0511287798, 1e-9},
        {"YToLat(128, 0) is the equator", YToLat(128, 0), 0, 0},
        {"YToLat(256, 0) is the southern limit", YToLat(256, 0), -85.0511287798, 1e-9},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.actual, c.expected, c.tolerance) << c.name;

    // Latitudes beyond the limit, even infinite ones, must give exactly the y of the limit itself.
    for (const double pole : {90.0, 85.06, 1e9, HUGE_VAL})
        for (const int z : {0, 7, 19}) {
            EXPECT_EQ(LatToY(pole, z), LatToY(85.05112878, z)) << pole << " at zoom " << z;
            EXPECT_EQ(LatToY(-pole, z), LatToY(-85.05112878, z)) << -pole << " at zoom " << z;
        }
    // The clamp applies to LatToY alone: YToLat continues past the limit and LonToX past the right
    // edge.
    EXPECT_GT(YToLat(-10, 0), 85.0511287798);
    EXPECT_GT(LonToX(200, 4), 256 * 16);
}

TEST(Projection, ZoomScalesWorldCoordinatesExactly)
{
    // Every zoom level doubles the world pixel coordinates bit for bit.
    for (const double lat : {-84.9, -33.86, 0.1, 48.137, 78.2})
        for (int z = 1; z <= 19; ++z) {
            EXPECT_EQ(LatToY(lat, z), 2 * LatToY(lat, z - 1)) << lat << " at zoom " << z;
            // Doubling the latitudes gives a spread of longitudes from -169.8 to 156.4, all within
            // the normal range.
            EXPECT_EQ(LonToX(lat * 2, z), 2 * LonToX(lat * 2, z - 1)) << lat * 2 << " at zoom " << z;
        }
}

TEST(Projection, InversesRoundTripWellBelowAPixelAtZoom19)
{
    // Errors are compared in pixels, not degrees. At zoom 19 the world is about 134 million pixels
    // wide, where neighbouring doubles lie up to 1.5e-8 apart, so 1e-6 leaves room for only a few
    // dozen rounding steps.
    for (const double lat : {-85.0, -45.5, -0.0001, 0.0, 12.3456789, 48.137, 84.99})
        EXPECT_NEAR(LatToY(YToLat(LatToY(lat, 19), 19), 19), LatToY(lat, 19), 1e-6) << lat;
    for (const double lon : {-180.0, -122.4194, 0.0, 11.575, 179.9999})
        EXPECT_NEAR(LonToX(XToLon(LonToX(lon, 19), 19), 19), LonToX(lon, 19), 1e-6) << lon;
}

TEST(Projection, TileZoomIsCappedByTheCurrentStyle)
{
    TGeoOptions o;
    // The style number is a position in this order, while StyleMaxZoom is indexed by map type.
    // Position 0 means type 2, so zoom 18 is capped at 17; using the position directly as the
    // index would wrongly give 18.
    o.MapTypeOrder[0] = 2;  // topographic first, then standard
    o.MapTypeOrder[1] = 0;
    o.MapTypeCount = 2;
    o.StyleMaxZoom[0] = 19;
    o.StyleMaxZoom[1] = 19;
    o.StyleMaxZoom[2] = 17;
    const struct {
        int mapStyle, zoom, expected;
    } cases[] = {{0, 18, 17}, {0, 17, 17}, {0, 5, 5}, {1, 18, 18}, {1, 19, 19}};
    for (const auto& c : cases) {
        EXPECT_EQ(TileZoom(o, c.mapStyle, c.zoom), c.expected) << "style position " << c.mapStyle << " zoom " << c.zoom;
    }
}

// One fit scenario: the fields up to initialZoom are input, while zoom, centerX and centerY are
// the expected result.
struct TFitCase {
    const char* name;
    std::vector<std::pair<double, double>> positions;  // latitude, longitude
    int clientWidth, clientHeight;
    bool sidebar;
    int initialZoom;
    int zoom;
    double centerX, centerY;
};

TEST(Projection, FitStateTable)
{
    // A 100 px margin comes off each dimension, and the sidebar off the width. For Munich and
    // Berlin, zoom 7 needs about 626 px of the 700 px height, and zoom 8 would need twice that.
    // The pair at longitudes 179 and -179 spans 2037 px at zoom 3, which fits 2400 px but not
    // 1100, yet 3 remains the lowest result.
    const TFitCase cases[] = {
        {"no positioned photo", {}, 1000, 800, true, 13, 3, 853.3333333333334, 955.2287043560074},
        {"Munich and Berlin: height decides", {{48.137, 11.575}, {52.52, 13.405}}, 1000, 800, true, 13, 7,
         17520.867555555553, 11059.201443068145},
        {"one photo: initial zoom, centred on it", {{48.137, 11.575}}, 1000, 800, true, 13, 13,
         LonToX(11.575, 13), LatToY(48.137, 13)},
        {"several at one place", {{-33.86, 151.2}, {-33.86, 151.2}}, 1000, 800, false, 16, 16, LonToX(151.2, 16),
         LatToY(-33.86, 16)},
        {"initial zoom 3 always fits at 3", {{48.137, 11.575}}, 1000, 800, true, 3, 3, LonToX(11.575, 3),
         LatToY(48.137, 3)},
        {"no shortest path over the antimeridian", {{0, 179}, {0, -179}}, 2500, 800, false, 13, 3, 1024, 1024},
        {"too wide for zoom 3 still gets zoom 3", {{0, 179}, {0, -179}}, 1200, 800, false, 13, 3, 1024, 1024},
        {"a tiny map fits against 100 x 100", {{48.137, 11.575}, {48.1375, 11.576}}, 150, 150, false, 19, 17,
         17856130.79893333, 11644860.49619701},
        {"a large map reaches the initial zoom", {{48.137, 11.575}, {48.1375, 11.576}}, 1000, 800, false, 19, 19,
         (LonToX(11.575, 19) + LonToX(11.576, 19)) * 0.5, (LatToY(48.1375, 19) + LatToY(48.137, 19)) * 0.5},
    };
    for (const TFitCase& c : cases) {
        TTestWindow window(c.clientWidth, c.clientHeight);
        TViewerState s;
        s.Wnd = window.Handle();
        s.SidebarVisible = c.sidebar;
        s.Options.SidebarWidth = 220;
        s.Options.InitialZoom = c.initialZoom;
        // The photo without a position is added in every case, so the first one tests a list that
        // is not empty but has nothing to fit.
        for (const auto& [lat, lon] : c.positions) AddTestPhoto(*s.Photos, {u"", lat, lon});
        AddTestPhoto(*s.Photos, {u"", -60, -100, false});  // ignored, wherever it claims to be

        FitState(s);
        EXPECT_EQ(s.Zoom, c.zoom) << c.name;
        EXPECT_NEAR(s.CenterX, c.centerX, 1e-6) << c.name;
        EXPECT_NEAR(s.CenterY, c.centerY, 1e-6) << c.name;
    }
}

TEST(Projection, FitStateLeavesOutTheStatusBar)
{
    // Zoom 8 needs 1251.07 px of height: a 1352 px client area leaves 1252 px
    // after the margin, but with a 100 px status bar only 1152, and the fit
    // drops to zoom 7.
    TTestWindow window(4000, 1352);
    // At zoom 8 the two cities are only about 333 px apart horizontally, so in a 4000 px window
    // height alone decides.
    TViewerState s;
    s.Wnd = window.Handle();
    s.Options.SidebarWidth = 220;
    s.Options.InitialZoom = 13;
    AddTestPhoto(*s.Photos, {u"", 48.137, 11.575});
    AddTestPhoto(*s.Photos, {u"", 52.52, 13.405});
    FitState(s);
    EXPECT_EQ(s.Zoom, 8);
    TTestWindow statusBar(4000, 100);
    s.StatusBar = statusBar.Handle();
    // The same state is fitted again, so the earlier zoom 8 must not carry over. Zoom 7 needs
    // about 626 px and fits easily.
    FitState(s);
    EXPECT_EQ(s.Zoom, 7);
}

}  // namespace
