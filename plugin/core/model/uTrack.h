// A GPS track as shown under the photos: lines of positions and named waypoints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/uCaptureTime.h"

struct TGeoPoint {
    double Latitude = 0;
    double Longitude = 0;
};

struct TWaypoint {
    TGeoPoint Position;
    std::u16string Name;
};

// Why a track file shows nothing; Ok also for a file with points.
enum class TTrackStatus : std::uint8_t { Ok, Unreadable, TooLarge, Broken };

struct TTrack {
    std::u16string FileName;     // expanded full path
    std::u16string DisplayName;  // file-name part of the path
    std::vector<std::vector<TGeoPoint>> Lines;  // segments, routes and line strings, in file order
    // UTC milliseconds of each point of Lines (NoTrackTime where a point has
    // none); empty when the file gives no times at all.
    std::vector<std::vector<std::int64_t>> LineTimes;
    std::vector<TWaypoint> Waypoints;
    TTrackStatus Status = TTrackStatus::Ok;
};
using TTrackList = std::vector<TTrack>;

struct TGeoBounds {
    double South = 90, West = 180, North = -90, East = -180;
    bool Empty() const { return South > North; }
    void Include(const TGeoPoint& p);
};
// Bounds of the lines and waypoints; Empty when there are none.
TGeoBounds TrackBounds(const TTrack& track);
