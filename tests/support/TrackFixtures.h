// Track lines for the thinning tests and the hostile-input checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/uTrack.h"

// A zig-zag of growing amplitude: point i lies 2i world pixels east and i
// pixels north (even i) or south (odd i) of 30° N, 11.5° E at zoom. Every
// point is a corner, and every Douglas-Peucker split of a range lands next to
// the range's end, which makes plain Douglas-Peucker quadratic.
std::vector<TGeoPoint> ZigZagTrack(std::size_t points, std::int32_t zoom);
