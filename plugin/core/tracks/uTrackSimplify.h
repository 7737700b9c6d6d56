// Track lines in world pixels at one zoom, thinned so that the drawn line
// stays within about a pixel of the full track, with work linear in the
// points: each point goes to the centre of its pixel and consecutive points of
// one pixel collapse, then Douglas-Peucker with LineTolerance runs on windows
// of ThinningWindow points (a window's worst case, every split next to its
// end, costs about ThinningWindow / 2 evaluations per point). A work budget
// guards that bound: once spent, the rest of the line is decimated by stride.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tracks/uTrackFile.h"

inline constexpr double LineTolerance = 0.5;  // pixels
// How far a point of the full line may lie from the thinned one: half a
// pixel's diagonal from snapping plus the line tolerance.
inline constexpr double ThinningDeviation = 0.7072 + LineTolerance;
inline constexpr std::size_t ThinningWindow = 128;  // points per Douglas-Peucker window
// Point-to-segment distance evaluations allowed per point of the line; above
// the windows' worst case, so only a broken bound ever reaches the fallback.
inline constexpr std::size_t ThinningWorkPerPoint = ThinningWindow / 2 + 2;
// Points the stride fallback keeps of what is left of a line.
inline constexpr std::size_t StrideFallbackPoints = 4096;

struct TPixelPoint {
    double X = 0;
    double Y = 0;
};
using TPixelLine = std::vector<TPixelPoint>;

struct TThinnedLine {
    TPixelLine Points;
    std::size_t Work = 0;    // point-to-segment distance evaluations spent
    bool Strided = false;    // the budget ran out and the rest was decimated by stride
};

// The line in world pixels at zoom, thinned with at most workPerPoint
// evaluations per point. Gives up early (with what it has) when the thread's
// cancel flag is set.
TThinnedLine ThinLine(const std::vector<TGeoPoint>& line, std::int32_t zoom,
                      std::size_t workPerPoint = ThinningWorkPerPoint);
