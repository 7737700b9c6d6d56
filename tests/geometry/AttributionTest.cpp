/*
 * Checks where the map's attribution text is placed, which points hit it, which text and link go
 * with the style shown, and which links count as web links. AttributionHit tests the rectangle
 * that AttributionRect returns, so an attribution that gets no room cannot be clicked either. A
 * map index passes through ShownMapStyle before text and link are looked up, which keeps the two
 * in step. Rectangles are in pixels at 96 DPI.
 */
#include <gtest/gtest.h>

#include "map/uAttribution.h"
#include "map/uMapLabels.h"
#include "TestSupport.h"

namespace {

bool Same(const TRect& a, const TRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

std::string Show(const TRect& r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

}  // namespace

// The text keeps 6 pixels from the right and bottom edges: in a map ending at (1020, 600) a 200 x
// 13 text ends at (1014, 594) and starts at (814, 581). At width 334 its left edge would be 128
// instead of 129, so it moves up by 33 pixels. An empty rectangle means that nothing fits: 189
// pixels of text in a 200-pixel map would leave only 5 on the left.
TEST(Attribution, RectInTheBottomRightCornerClearOfScaleBarAndCoordinates)
{
    struct TCase {
        TRect Map;
        int Width, Height;
        TRect Expected;
    } cases[] = {
        {{220, 0, 1020, 600}, 200, 13, {814, 581, 1014, 594}},  // beside the scale bar
        {{0, 0, 335, 400}, 200, 13, {129, 381, 329, 394}},      // just clear of the scale bar's right end
        {{0, 0, 334, 400}, 200, 13, {128, 348, 328, 361}},      // would reach it: raised above it
        {{0, 0, 200, 400}, 188, 13, {6, 348, 194, 361}},        // raised and as wide as the map allows
        {{0, 0, 200, 400}, 189, 13, {}},                        // wider than the map
        {{0, 0, 800, 47}, 200, 13, {594, 28, 794, 41}},         // just below the coordinate line
        {{0, 0, 800, 46}, 200, 13, {}},                         // would cover the coordinate line
        {{0, 0, 800, 600}, 0, 13, {}},                          // no text
        {{0, 0, 0, 0}, 200, 13, {}},                            // no map
    };
    for (const TCase& c : cases) {
        const TRect r = AttributionRect(c.Map, c.Width, c.Height, 96);
        EXPECT_TRUE(Same(r, c.Expected)) << Show(c.Map) << " " << c.Width << ": " << Show(r);
    }
}

TEST(Attribution, HitInsideTheRectOnly)
{
    const TRect r = AttributionRect({220, 0, 1020, 600}, 200, 13, 96);  // 814,581 .. 1014,594
    struct TCase {
        TPoint P;
        bool Hit;
    } cases[] = {
        {{814, 581}, true}, {{1013, 593}, true}, {{900, 587}, true}, {{813, 587}, false},
        {{1014, 587}, false}, {{900, 580}, false}, {{900, 594}, false}, {{500, 300}, false},
    };
    for (const TCase& c : cases) EXPECT_EQ(AttributionHit(r, c.P), c.Hit) << c.P.X << "," << c.P.Y;
    // The rectangle for an empty text contains no point, not even (0, 0), where its own corner
    // lies.
    EXPECT_FALSE(AttributionHit(AttributionRect({0, 0, 800, 600}, 0, 13, 96), {0, 0}));
}

TEST(Attribution, TextAndLinkOfTheStyleShown)
{
    // MapStyle is a position in MapTypeOrder, not a style. The order is set explicitly so that
    // position 0 means topo and position 1 satellite.
    TGeoOptions o;
    o.MapTypeOrder[0] = StyleTopo;
    o.MapTypeOrder[1] = StyleSatellite;
    o.MapTypeOrder[2] = StyleStandard;
    struct TCase {
        int MapStyle;
        const char16_t* Text;
        const char16_t* Url;
    } cases[] = {
        {0, DefaultTopoAttribution, DefaultTopoAttributionUrl},
        {1, DefaultSatelliteAttribution, DefaultSatelliteAttributionUrl},
        {2, DefaultStandardAttribution, DefaultStandardAttributionUrl},
        {7, DefaultStandardAttribution, DefaultStandardAttributionUrl},  // out of range: standard
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(AttributionText(o, ShownMapStyle(o, c.MapStyle)), c.Text) << c.MapStyle;
        EXPECT_EQ(AttributionUrl(o, ShownMapStyle(o, c.MapStyle)), c.Url) << c.MapStyle;
    }
    o.Attribution[StyleSatellite].clear();  // hidden by the settings
    EXPECT_TRUE(AttributionText(o, ShownMapStyle(o, 1)).empty());
}

// The scheme must stand at the very start, in upper or lower case, and be followed by two slashes;
// a leading space or a single slash is enough to refuse the link.
TEST(Attribution, OnlyWebLinksAreOpened)
{
    struct TCase {
        const char16_t* Url;
        bool Web;
    } cases[] = {
        {u"https://www.openstreetmap.org/copyright", true},
        {u"http://example.test/about", true},
        {u"HTTPS://example.test", true},
        {u"", false},
        {u"http:/example.test", false},
        {u" https://example.test", false},
        {u"file:///C:/Windows/notepad.exe", false},
        {u"C:\\Windows\\notepad.exe", false},
        {u"javascript:alert(1)", false},
    };
    for (const TCase& c : cases) EXPECT_EQ(IsWebUrl(c.Url), c.Web) << Show(std::u16string(c.Url));
}
