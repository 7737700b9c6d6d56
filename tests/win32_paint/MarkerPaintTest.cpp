// Clusters, their spider and overlapping boxes as painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "PaintFixture.h"

namespace {

// Five photos on one spot (a cluster at the default settings) and one apart.
struct TClusterFixture : TPaintFixture {
    TClusterFixture()
    {
        s.DisplayMode = DisplayPoints;
        // The offsets are (0,0), (1,0), (0,1), (1,1) and (0,2), so photos 0 to 4 lie within two
        // pixels of each other. The photo added next gets index 5.
        for (int i = 0; i < 5; ++i) AddPhotoAt(i % 2, i / 2);
        AddPhotoAt(-200, 100);
    }
    // The groups of more than one photo.
    TMarkerClusters Clusters() const
    {
        // Runs the layout afresh on the current state, as Layout() does, but keeps the groups
        // instead of the placements. Call it with the state that was painted, or the centres will
        // not match the frame.
        TMarkerPlacements placements;
        TMarkerClusters all, clusters;
        BuildMarkerLayout(MarkerSceneOf(s, MapR()), {}, placements, all);
        for (const TMarkerCluster& c : all)
            if (c.Members.size() > 1) clusters.push_back(c);
        return clusters;
    }
};

// The bounding box of the pixels of colour c within radius of (cx, cy).
RECT BoundsOf(const TTestFrame& frame, COLORREF c, int cx, int cy, int radius)
{
    // The box starts inside out, so the first hit sets all four edges. Without a hit, left stays
    // at cx + radius and right at cx - radius, which is how the tests recognise that the colour is
    // absent.
    RECT r{cx + radius, cy + radius, cx - radius, cy - radius};
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius && frame.At(x, y) == c) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                // Right and bottom are exclusive: a single hit at x = 400 gives left 400 and right
                // 401, a width of 1.
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

// Searches a square of 2 * half + 1 pixels a side: half 1 looks at 9 pixels, half 2 at 25.
int CountNear(const TTestFrame& frame, COLORREF c, int cx, int cy, int half)
{
    int n = 0;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x) n += frame.At(x, y) == c;
    return n;
}

}  // namespace

TEST(ClusterPaint, CountCentredInABubbleOfTheSelectedColourWhenItHoldsTheSelection)
{
    const TMapColors colors = BuildMapColors(false);
    for (const bool holdsSelection : {false, true}) {
        TClusterFixture f;
        // Photo 2 is in the cluster and photo 5 is the one apart. Both rounds therefore have a
        // selection, and only its place may change the bubble's colour.
        f.s.Selected = holdsSelection ? 2 : 5;
        f.Paint();
        const TMarkerClusters clusters = f.Clusters();
        ASSERT_EQ(clusters.size(), 1u);
        ASSERT_EQ(clusters[0].Members.size(), 5u);
        const int cx = clusters[0].Center.X, cy = clusters[0].Center.Y;
        const COLORREF fill = holdsSelection ? SelectedDot : colors.DotBgColor;
        // Nine pixels to either side of the centre is still inside the bubble but beside the
        // digit, so the fill shows.
        EXPECT_EQ(Hex(f.frame.At(cx - 9, cy)), Hex(fill)) << holdsSelection;
        EXPECT_EQ(Hex(f.frame.At(cx + 9, cy)), Hex(fill)) << holdsSelection;

        // The digit "5", inside the outline, centred to within a pixel.
        const RECT digit = BoundsOf(f.frame, colors.TextColor, cx, cy, 10);
        ASSERT_LT(digit.left, digit.right) << "no count drawn";
        EXPECT_GE(digit.bottom - digit.top, 6);
        // As right is exclusive, a digit on the pixels cx - 2 to cx + 2 has its middle at cx +
        // 0.5. The limit of 1.5 then leaves one pixel for rounding in the font.
        EXPECT_NEAR((digit.left + digit.right) / 2.0, cx, 1.5) << holdsSelection;
        EXPECT_NEAR((digit.top + digit.bottom) / 2.0, cy, 1.5) << holdsSelection;
    }
}

TEST(ClusterPaint, AnOpenedClusterShowsItsMembersOnLegsWithAHalo)
{
    TClusterFixture f;
    f.s.Options.ColorTheme = ThemeDark;  // leg, halo, dot and text colours all differ
    const TMapColors colors = BuildMapColors(true);
    // Taken while the cluster is still closed; the centre found here is where the legs must start
    // later.
    const TMarkerClusters clusters = f.Clusters();
    ASSERT_EQ(clusters.size(), 1u);
    // One member's index is enough to name the cluster to be opened.
    f.s.ExpandedClusterPhoto = clusters[0].Members[0];
    f.Paint();
    const int cx = clusters[0].Center.X, cy = clusters[0].Center.Y;
    // cx + 8 is the start value of BoundsOf, so it means that no pixel of the colour was found.
    EXPECT_EQ(BoundsOf(f.frame, colors.DotBgColor, cx, cy, 8).left, cx + 8) << "no bubble over an opened cluster";
    EXPECT_EQ(BoundsOf(f.frame, colors.TextColor, cx, cy, 8).left, cx + 8) << "no count over an opened cluster";

    // Laid out after the opening, so the placements carry the legs.
    const TMarkerPlacements p = f.Layout();
    int legs = 0;
    for (const int member : clusters[0].Members) {
        const TMarkerPlacement& m = p[static_cast<std::size_t>(member)];
        ASSERT_TRUE(m.Valid && m.Spiderfied) << member;
        EXPECT_EQ(m.OriginX, clusters[0].Center.X);
        EXPECT_EQ(m.OriginY, clusters[0].Center.Y);
        // Half way along the leg: the line's colour with the halo around it.
        const int mx = (m.OriginX + m.AnchorX) / 2, my = (m.OriginY + m.AnchorY) / 2;
        // The 3 x 3 square must hold some of the line and no map background, so the halo joins the
        // line without a gap. The 5 x 5 square must hold at least 8 halo pixels of its 25.
        EXPECT_GE(CountNear(f.frame, colors.BorderColor, mx, my, 1), 1) << member;
        EXPECT_GE(CountNear(f.frame, colors.HaloColor, mx, my, 2), 8) << member;
        EXPECT_EQ(CountNear(f.frame, colors.MapBgColor, mx, my, 1), 0) << member;
        ++legs;
    }
    EXPECT_EQ(legs, 5);
    // The photo apart is not drawn into the spider.
    EXPECT_FALSE(p[5].Spiderfied);
}

TEST(BoxPaint, OverlappingBoxesStackInListOrderWithTheSelectedOnTop)
{
    const COLORREF fills[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)};
    // Each case gets its own window, state and frame. The fixture is returned whole because the
    // layout is read from the same state as the frame.
    auto paint = [&](int selected) {
        auto f = std::make_unique<TPaintFixture>();
        f->s.Options.ShowThumbnails = PreviewAll;
        f->s.Options.ClusterNearbyPhotos = false;
        f->s.Options.LabelCollisionAvoidance = false;  // same spot: boxes fan out and overlap
        for (const COLORREF c : fills) {
            const int i = f->AddPhotoAt(0, 0);
            // COLORREF keeps red in the lowest byte, the thumbnail in bits 16 to 23. RGB(255, 0,
            // 0) is 0x0000FF and becomes 0xFFFF0000.
            const std::uint32_t argb = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            f->s.Photos->GetPhoto(i).SetThumbnail(
                TThumbnailImage::Create(TDecodedImage{40, 40, std::vector<std::uint32_t>(1600, argb)}));
        }
        f->s.Selected = selected;
        f->Paint();
        return f;
    };
    // Points where only boxes 0 and 1, or only 1 and 2, overlap; the fan-out
    // shifts each box 8 pixels up and right of the one before.
    const struct {
        // With -1 nothing is selected and the later box covers the earlier one. Selecting 0 lifts
        // it over 1 but leaves 2 over 1; selecting 1 puts it on top at both points; selecting 2
        // changes nothing, as it is last anyway.
        int selected;
        COLORREF top01, top12;
    } cases[] = {{-1, fills[1], fills[2]}, {0, fills[0], fills[2]}, {1, fills[1], fills[1]}, {2, fills[1], fills[2]}};
    for (const auto& c : cases) {
        const auto f = paint(c.selected);
        const TMarkerPlacements p = f->Layout();
        ASSERT_TRUE(p[0].DrawBox && p[1].DrawBox && p[2].DrawBox);
        const auto thumb = [&](int i) {
            const TRect& l = p[static_cast<std::size_t>(i)].LabelRect;
            // The 40 x 40 picture starts 3 pixels inside the box, so it runs from 3 up to 43.
            return TRect{l.Left + 3, l.Top + 3, l.Left + 43, l.Top + 43};
        };
        ASSERT_EQ(thumb(1).Left, thumb(0).Left + 8);
        // With picture 0 at (0, 0), picture 1 starts at (8, -8) and picture 2 at (16, -16). This
        // point is (12, 28): inside 0 and 1, but left of 2 and below it. The next one is (44, -4):
        // inside 1 and 2, but right of 0.
        const POINT only01{thumb(1).Left + 4, thumb(1).Bottom - 4};
        const POINT only12{thumb(0).Right + 4, thumb(1).Top + 4};
        EXPECT_EQ(Hex(f->frame.At(only01.x, only01.y)), Hex(c.top01)) << "selected " << c.selected;
        EXPECT_EQ(Hex(f->frame.At(only12.x, only12.y)), Hex(c.top12)) << "selected " << c.selected;
    }
}
