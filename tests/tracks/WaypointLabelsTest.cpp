/*
 * Feeds rectangles one by one to a TLabelSpace and checks which ones Take grants: the answer
 * depends on those granted before and on a cap of MaxWaypointLabels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tracks/uWaypointLabels.h"

namespace {

TEST(WaypointLabels, ALabelGoesOnlyWhereNoneIsDrawn)
{
    // In the last case {12, 0, 20, 10} overlaps only the refused {5, 0, 15, 10}, so it must still
    // be granted.
    const struct {
        const char* Name;
        std::vector<TRect> Labels;
        std::vector<bool> Taken;
    } cases[] = {
        {"apart", {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}}, {true, true, true}},
        {"edges touching", {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 10, 10, 20}}, {true, true, true}},
        {"overlapping", {{0, 0, 10, 10}, {9, 9, 20, 20}, {5, -5, 6, 1}}, {true, false, false}},
        {"inside and around", {{5, 5, 6, 6}, {0, 0, 10, 10}, {5, 5, 6, 6}}, {true, false, false}},
        {"a refused label takes no room", {{0, 0, 10, 10}, {5, 0, 15, 10}, {12, 0, 20, 10}}, {true, false, true}},
    };
    for (const auto& c : cases) {
        TLabelSpace space;
        std::vector<bool> taken;
        for (const TRect& r : c.Labels) taken.push_back(space.Take(r));
        EXPECT_EQ(taken, c.Taken) << c.Name;
    }
}

TEST(WaypointLabels, AtMostMaxWaypointLabelsPerPaint)
{
    TLabelSpace space;
    for (int i = 0; i < static_cast<int>(MaxWaypointLabels); ++i) ASSERT_TRUE(space.Take({i * 10, 0, i * 10 + 5, 5}));
    EXPECT_TRUE(space.Full());
    // Lies at y 100, clear of all the others, so only the cap can refuse it.
    EXPECT_FALSE(space.Take({0, 100, 5, 105}));
}

}  // namespace
