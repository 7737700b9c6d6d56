// Track lines in world pixels at one zoom, thinned so that the drawn line
// stays within a pixel of the full track: a radial filter drops points closer
// than RadialTolerance to the last kept one, then Douglas-Peucker with
// LineTolerance. Together they move no point more than 0.75 pixel.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "tracks/uTrackFile.h"

inline constexpr double RadialTolerance = 0.25;  // pixels
inline constexpr double LineTolerance = 0.5;     // pixels

struct TPixelPoint {
    double X = 0;
    double Y = 0;
};
using TPixelLine = std::vector<TPixelPoint>;

// The line in world pixels at zoom, thinned.
TPixelLine SimplifyLine(const std::vector<TGeoPoint>& line, std::int32_t zoom);

// The thinned lines of all tracks, computed once per zoom. Reset when the
// track list changes.
class TTrackLineCache {
public:
    // Every line of every track, in list order.
    const std::vector<TPixelLine>& Lines(const TTrackList& tracks, std::int32_t zoom);
    void Reset()
    {
        byZoom_.clear();
        order_.clear();
    }

private:
    static constexpr std::size_t MaxZooms = 4;  // zooms kept; the oldest computed goes first
    std::map<std::int32_t, std::vector<TPixelLine>> byZoom_;
    std::vector<std::int32_t> order_;
};
