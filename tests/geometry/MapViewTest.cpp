#include <gtest/gtest.h>

#include "map/uMapView.h"
#include "PhotoFixtures.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerState.h"

namespace {

// Centre (1000, 500) of zoom 5 over the map area right of a 220-pixel
// sidebar: the centre shows at screen point (610, 300).
TMapView SidebarView()
{
    TMapView v;
    v.CenterX = 1000;
    v.CenterY = 500;
    v.Zoom = 5;
    v.Area = {220, 0, 1000, 600};
    return v;
}

TEST(MapView, ScreenAndWorldPointsCorrespond)
{
    const TMapView v = SidebarView();
    struct TCase {
        double WorldX, WorldY, ScreenX, ScreenY;
    } cases[] = {
        {1000, 500, 610, 300},          // the centre
        {610, 200, 220, 0},             // the area's top-left corner
        {1390, 800, 1000, 600},         // its bottom-right corner
        {1234.25, 321.5, 844.25, 121.5},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(v.ToScreenX(c.WorldX), c.ScreenX) << c.WorldX;
        EXPECT_EQ(v.ToScreenY(c.WorldY), c.ScreenY) << c.WorldY;
        EXPECT_EQ(v.ToWorldX(c.ScreenX), c.WorldX) << c.ScreenX;
        EXPECT_EQ(v.ToWorldY(c.ScreenY), c.WorldY) << c.ScreenY;
    }
    EXPECT_EQ(v.WorldLeft(), 610);
    EXPECT_EQ(v.WorldTop(), 200);
}

TEST(MapView, ZoomMakesThePointUnderTheCursorTheCentre)
{
    struct TCase {
        std::int32_t Zoom, Delta;
        bool Changed;
        std::int32_t ExpectedZoom;
        double ExpectedX, ExpectedY;
    } cases[] = {
        // cursor (650, 320) is world (1040, 520)
        {5, 120, true, 6, 2080, 1040},  {5, 1, true, 6, 2080, 1040},     {5, -120, true, 4, 520, 260},
        {19, 120, false, 19, 1000, 500}, {3, -120, false, 3, 1000, 500}, {5, 0, false, 5, 1000, 500},
    };
    for (const TCase& c : cases) {
        TMapView v = SidebarView();
        v.Zoom = c.Zoom;
        EXPECT_EQ(ZoomAtPoint(v, 650, 320, c.Delta), c.Changed) << c.Zoom << " " << c.Delta;
        EXPECT_EQ(v.Zoom, c.ExpectedZoom);
        EXPECT_EQ(v.CenterX, c.ExpectedX) << c.Zoom << " " << c.Delta;
        EXPECT_EQ(v.CenterY, c.ExpectedY) << c.Zoom << " " << c.Delta;
    }
    // An odd-sized area centres between pixels.
    TMapView odd = SidebarView();
    odd.Area = {20, 0, 821, 601};  // centre (420.5, 300.5)
    ASSERT_TRUE(ZoomAtPoint(odd, 420, 300, 120));
    EXPECT_EQ(odd.CenterX, 1999);
    EXPECT_EQ(odd.CenterY, 999);
}

// Four photos on the equator at the prime meridian, which lies at world pixel
// (256, 256) at zoom 1.
class PreviewCentreTest : public testing::Test {
protected:
    PreviewCentreTest()
    {
        s.Photos = MakePhotos({{u"a.jpg", 0, 0}, {u"b.jpg", 0, 0}, {u"c.jpg", 0, 0}, {u"d.jpg", 0, 0}, {u"e.jpg", 0, 0, false}});
        s.Zoom = 1;
    }
    TViewerState s;
};

TEST_F(PreviewCentreTest, CentresOnTheThumbnailAreaOfTheBox)
{
    double x = 0, y = 0;
    // Without a thumbnail the area is 12 x 12 and starts 11 pixels right of the anchor.
    s.Options.LabelCollisionAvoidance = true;
    ASSERT_TRUE(PreviewCentre(*s.Photos, s.Options, MapViewOf(s), 3, x, y));
    EXPECT_DOUBLE_EQ(x, 273);
    EXPECT_DOUBLE_EQ(y, 256);
    // Without collision avoidance photo 3 is fanned out 24 pixels right and up.
    s.Options.LabelCollisionAvoidance = false;
    ASSERT_TRUE(PreviewCentre(*s.Photos, s.Options, MapViewOf(s), 3, x, y));
    EXPECT_DOUBLE_EQ(x, 297);
    EXPECT_DOUBLE_EQ(y, 231);
    ASSERT_TRUE(PreviewCentre(*s.Photos, s.Options, MapViewOf(s), 0, x, y));  // no fan-out for photo 0
    EXPECT_DOUBLE_EQ(x, 273);
    EXPECT_DOUBLE_EQ(y, 255);
}

TEST_F(PreviewCentreTest, UsesTheThumbnailSizeWhenThumbnailsShow)
{
    TPinshot& photo = s.Photos->GetPhoto(3);
    photo.SetThumbnail(TThumbnailImage::Create(TDecodedImage{40, 31, std::vector<std::uint32_t>(40 * 31)}));
    s.Options.LabelCollisionAvoidance = false;
    double x = 0, y = 0;
    s.Options.ShowThumbnails = PreviewAll;
    ASSERT_TRUE(PreviewCentre(*s.Photos, s.Options, MapViewOf(s), 3, x, y));
    EXPECT_DOUBLE_EQ(x, 311);
    EXPECT_DOUBLE_EQ(y, 231.5);
    s.Options.ShowThumbnails = PreviewOff;
    ASSERT_TRUE(PreviewCentre(*s.Photos, s.Options, MapViewOf(s), 3, x, y));
    EXPECT_DOUBLE_EQ(x, 297);
}

TEST_F(PreviewCentreTest, NothingForPhotosOutOfRangeOrWithoutPosition)
{
    double x = 7, y = 7;
    EXPECT_FALSE(PreviewCentre(*s.Photos, s.Options, MapViewOf(s), -1, x, y));
    EXPECT_FALSE(PreviewCentre(*s.Photos, s.Options, MapViewOf(s), 5, x, y));
    EXPECT_FALSE(PreviewCentre(*s.Photos, s.Options, MapViewOf(s), 4, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
}

}  // namespace
