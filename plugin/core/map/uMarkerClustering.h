// Greedy grouping of nearby screen markers into clusters, and the "spider"
// positions of an opened cluster's members. Pure integer screen geometry: no
// photos, windows or settings.
#pragma once

#include <cstdint>
#include <vector>

struct TMarkerPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool operator==(const TMarkerPoint&) const = default;
};

using TMarkerPoints = std::vector<TMarkerPoint>;       // indexed by photo index
using TMarkerEligibility = std::vector<bool>;          // false: takes no part in clustering
using TMarkerIndexes = std::vector<std::int32_t>;      // photo indexes

struct TMarkerCluster {
    TMarkerPoint Center;
    TMarkerIndexes Members;  // in the order they joined
    bool operator==(const TMarkerCluster&) const = default;
};

using TMarkerClusters = std::vector<TMarkerCluster>;

// Spider layout, in 96-DPI pixels.
inline constexpr double CircleFootSeparation = 40.0;  // arc length per member on the circle
inline constexpr int CircleSpiralSwitchover = 9;      // member count from which the spiral is used
inline constexpr double SpiralFootSeparation = 40.0;  // step along the spiral
inline constexpr double SpiralLengthStart = 32.0;     // radius of the first spiral position
inline constexpr double SpiralLengthFactor = 7.0;     // growth of the spiral radius
inline constexpr double MinimumCircleRadius = 58.0;
inline constexpr int CircleOffsetY = 10;              // the circle's centre lies this far below the cluster centre
inline constexpr double SpiralAngleSpread = 0.0005;   // radian per index added to each angle step

// Nearest integer, an exact half going to the even neighbour, independent of
// the floating-point rounding mode.
double RoundHalfEven(double value);

// Groups the eligible points in one greedy pass in index order: each point
// joins the nearest cluster whose centre lies within Radius (the earlier
// cluster on equal distances) and moves its centre to the rounded running
// mean, or starts a new cluster. Clusters with fewer than MinimumCount members
// (at least 2) are dissolved into single entries. A negative radius makes
// every eligible point its own entry. ClusterForPhoto gets one entry per
// point: its index in Clusters, or -1 for ineligible points (also those beyond
// the end of Eligible).
void BuildMarkerClusters(const TMarkerPoints& points, const TMarkerEligibility& eligible, std::int32_t radius,
                         std::int32_t minimumCount, TMarkerIndexes& clusterForPhoto, TMarkerClusters& clusters);

// Count positions around Center in member order: a circle below the centre for
// fewer than 9 members, else a spiral whose innermost position goes to the last
// member; its sizes scaled by dpi / 96. Empty when Count <= 0.
void GenerateSpiderPoints(std::int32_t count, TMarkerPoint center, TMarkerPoints& points,
                          std::int32_t dpi);
