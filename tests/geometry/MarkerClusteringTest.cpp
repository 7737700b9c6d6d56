/*
 * Checks how photo points are grouped into clusters and how the members of an opened cluster are
 * spread out. Small tables fix the rounding, the order of the greedy pass and its edge cases;
 * BuildMarkerClusters is then compared with the plain version in PlainMarkerLayout.h on random
 * points. The result depends on the order of the points, because each one that joins moves the
 * cluster's centre for those after it. The cluster list and the photo-to-cluster indexes describe
 * the same grouping and are checked together.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "map/uMarkerClustering.h"
#include "PlainMarkerLayout.h"

namespace {

// Writes a cluster as "(x,y: members) ". The space after the bracket is part of the format, so the
// expected strings end with one too.
std::string Describe(const TMarkerClusters& clusters)
{
    std::ostringstream out;
    for (const TMarkerCluster& c : clusters) {
        out << "(" << c.Center.X << "," << c.Center.Y << ":";
        for (const std::int32_t m : c.Members) out << " " << m;
        out << ") ";
    }
    return out.str();
}

TEST(MarkerClustering, RoundHalfEven)
{
    // Adding 0.5 and rounding down would turn 0.49999999999999994 into 1, because the sum itself
    // rounds up to 1. 1e300 must come back unchanged, which rules out a detour through an integer
    // type.
    const struct {
        double value, expected;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {0.49999999999999994, 0},
                 {1.0000001, 1}, {-1.0000001, -1}, {2.5000001, 3}, {-7.2, -7}, {-7.7, -8}, {1e300, 1e300}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

TEST(MarkerClustering, GreedyPassTable)
{
    // In the first case 20 joins 0 and the centre moves to 10; 40 is then 30 away, beyond the
    // radius of 24, and starts its own cluster. A point exactly at the radius joins: (24, 0) does,
    // (24, 1) with 577 against 576 does not. A group that is too small is replaced on the spot by
    // single entries, ahead of later clusters. In the last case the squared distance is about
    // 3.7e19, more than 64 bits hold.
    const struct {
        const char* name;
        TMarkerPoints points;
        TMarkerEligibility eligible;
        std::int32_t radius, minimumCount;
        std::string expected;    // Describe() of the clusters
        TMarkerIndexes forPhoto;  // ClusterForPhoto
    } cases[] = {
        {"second joins, third too far from the moved centre", {{0, 0}, {20, 0}, {40, 0}}, {true, true, true}, 24, 2,
         "(10,0: 0 1) (40,0: 2) ", {0, 0, 1}},
        {"reversed order groups the other pair", {{40, 0}, {20, 0}, {0, 0}}, {true, true, true}, 24, 2,
         "(30,0: 0 1) (0,0: 2) ", {0, 0, 1}},
        {"half rounds down to even", {{0, 0}, {1, 0}}, {true, true}, 24, 2, "(0,0: 0 1) ", {0, 0}},
        {"half rounds up to even", {{1, 0}, {2, 0}}, {true, true}, 24, 2, "(2,0: 0 1) ", {0, 0}},
        {"negative half rounds to even", {{-1, -3}, {-2, -4}}, {true, true}, 24, 2, "(-2,-4: 0 1) ", {0, 0}},
        {"exactly at the radius joins", {{0, 0}, {24, 0}}, {true, true}, 24, 2, "(12,0: 0 1) ", {0, 0}},
        {"one beyond the radius stays apart", {{0, 0}, {24, 1}}, {true, true}, 24, 2, "(0,0: 0) (24,1: 1) ", {0, 1}},
        {"equal distances go to the earlier cluster", {{0, 0}, {40, 0}, {20, 0}}, {true, true, true}, 24, 2,
         "(10,0: 0 2) (40,0: 1) ", {0, 1, 0}},
        {"the nearer cluster wins over the earlier", {{0, 0}, {40, 0}, {22, 0}}, {true, true, true}, 24, 2,
         "(0,0: 0) (31,0: 1 2) ", {0, 1, 1}},
        {"group below the minimum dissolves in member order", {{5, 5}, {100, 100}, {6, 5}, {5, 6}},
         {true, true, true, true}, 24, 4, "(5,5: 0) (6,5: 2) (5,6: 3) (100,100: 1) ", {0, 3, 1, 2}},
        {"minimum 0 behaves like 2", {{0, 0}, {1, 1}, {50, 50}}, {true, true, true}, 24, 0,
         "(0,0: 0 1) (50,50: 2) ", {0, 0, 1}},
        {"minimum 1 behaves like 2", {{0, 0}, {1, 1}, {50, 50}}, {true, true, true}, 24, 1,
         "(0,0: 0 1) (50,50: 2) ", {0, 0, 1}},
        {"negative radius: every point alone", {{0, 0}, {0, 0}, {1, 0}}, {true, true, true}, -1, 2,
         "(0,0: 0) (0,0: 1) (1,0: 2) ", {0, 1, 2}},
        {"radius 0 joins identical points only", {{3, 3}, {3, 4}, {3, 3}}, {true, true, true}, 0, 2,
         "(3,3: 0 2) (3,4: 1) ", {0, 1, 0}},
        {"ineligible points are in no entry", {{0, 0}, {1, 0}, {2, 0}}, {true, false, true}, 24, 2,
         "(1,0: 0 2) ", {0, -1, 0}},
        {"a short eligibility array leaves the rest out", {{0, 0}, {1, 0}, {2, 0}}, {true}, 24, 2, "(0,0: 0) ",
         {0, -1, -1}},
        {"no points", {}, {}, 24, 2, "", {}},
        {"points far apart do not overflow", {{-2147483647, -2147483647}, {2147483647, 2147483647}, {2147483647, 2147483646}},
         {true, true, true}, 2147483647, 2, "(-2147483647,-2147483647: 0) (2147483647,2147483646: 1 2) ",
         {0, 1, 1}},
    };
    for (const auto& c : cases) {
        // Both outputs start with old contents, so a pass that only appended, or returned early
        // when there are no points, would fail.
        TMarkerIndexes forPhoto{7, 7};
        TMarkerClusters clusters{{{1, 1}, {9}}};
        BuildMarkerClusters(c.points, c.eligible, c.radius, c.minimumCount, forPhoto, clusters);
        EXPECT_EQ(Describe(clusters), c.expected) << c.name;
        EXPECT_EQ(forPhoto, c.forPhoto) << c.name;
    }
}

TEST(MarkerClustering, SpiderPointsTable)
{
    // Up to 8 members lie on a circle whose length is 50 pixels a member, with a radius of at
    // least 58 and a centre 10 pixels below the cluster's. For 8 the radius is 400 / 2pi = 63.66,
    // so member 0 lands at x 163.66, rounded to 164. Since y grows downwards, member 1 of 4 is the
    // lowest point.
    const struct {
        std::int32_t count;
        TMarkerPoint center;
        std::vector<std::pair<std::size_t, TMarkerPoint>> expected;  // member, position
    } cases[] = {
        {1, {100, 100}, {{0, {158, 110}}}},                // radius raised to 58, member 0 to the right
        {2, {100, 100}, {{0, {158, 110}}, {1, {42, 110}}}},
        {4, {0, 0}, {{0, {58, 10}}, {1, {0, 68}}, {2, {-58, 10}}, {3, {0, -48}}}},  // clockwise on screen
        {8, {100, 100}, {{0, {164, 110}}, {2, {100, 174}}}},  // R = 400 / 2pi = 63.66
        {9, {100, 100}, {{8, {110, 130}}, {0, {-18, -34}}}},  // spiral from the last member outwards
    };
    for (const auto& c : cases) {
        TMarkerPoints points;
        GenerateSpiderPoints(c.count, c.center, points, 96);
        // The count must be right before the points are indexed; only the members listed in the
        // table are compared.
        ASSERT_EQ(points.size(), static_cast<std::size_t>(c.count)) << c.count;
        for (const auto& [member, position] : c.expected) {
            EXPECT_EQ(points[member].X, position.X) << "count " << c.count << " member " << member;
            EXPECT_EQ(points[member].Y, position.Y) << "count " << c.count << " member " << member;
        }
    }
    // A count of zero or less must empty the vector, not leave the old point in it.
    TMarkerPoints points{{1, 1}};
    GenerateSpiderPoints(0, {5, 5}, points, 96);
    EXPECT_TRUE(points.empty());
    GenerateSpiderPoints(-3, {5, 5}, points, 96);
    EXPECT_TRUE(points.empty());
}

TEST(MarkerClustering, SpiralPositionsStayDistinct)
{
    TMarkerPoints points;
    GenerateSpiderPoints(500, {0, 0}, points, 96);
    // Members on the same pixel would hide each other. Sorting brings equal points next to each
    // other, where adjacent_find sees them.
    std::vector<std::pair<int, int>> seen;
    for (const TMarkerPoint& p : points) seen.emplace_back(p.X, p.Y);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// The grid search must reproduce the plain scan exactly, including ties, the
// moving rounded centre and centres that cross grid cells.
TEST(MarkerClustering, GridSearchMatchesPlainScan)
{
    // A fixed seed repeats the same rounds on each run, so a round number in a failure message can
    // be looked up again. An additional draw anywhere in the loop changes the rounds after it.
    std::mt19937 random(20240611);
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        const int count = std::uniform_int_distribution<int>(0, 400)(random);
        const int spread = std::uniform_int_distribution<int>(1, 600)(random);
        // Reaches below zero, where each point stays alone, and includes zero, where only
        // identical points join.
        const int radius = std::uniform_int_distribution<int>(-2, 60)(random);
        const int minimum = std::uniform_int_distribution<int>(0, 6)(random);
        std::uniform_int_distribution<int> coordinate(-spread, spread);
        TMarkerPoints points(static_cast<std::size_t>(count));
        // Up to two entries shorter than the points; the points without an entry must count as not
        // eligible.
        TMarkerEligibility eligible(static_cast<std::size_t>(std::max(0, count - round % 3)));
        // Dividing y by up to 4 flattens the cloud, which makes crowded points and equal distances
        // more frequent.
        for (TMarkerPoint& p : points) p = {coordinate(random), coordinate(random) / (1 + round % 4)};
        for (std::size_t i = 0; i < eligible.size(); ++i) eligible[i] = random() % 8 != 0;

        TMarkerIndexes fastFor, plainFor;
        TMarkerClusters fast, reference;
        BuildMarkerClusters(points, eligible, radius, minimum, fastFor, fast);
        plain::BuildMarkerClusters(points, eligible, radius, minimum, plainFor, reference);
        // Stops at the first round that differs; the clusters must match in order, centre and
        // member order, not just as sets.
        ASSERT_EQ(fast, reference) << "round " << round << " radius " << radius << " minimum " << minimum;
        ASSERT_EQ(fastFor, plainFor) << "round " << round;
        ++compared;
    }
    EXPECT_EQ(compared, 3000);
}

}  // namespace
