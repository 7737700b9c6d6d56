// GPS track files (GPX, KML, GeoJSON): the three parsers and loading one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/uTrack.h"

enum class TTrackFormat : std::uint8_t { None, Gpx, Kml, GeoJson };

// By the extension (ASCII case ignored): ".gpx", ".kml", ".geojson".
TTrackFormat TrackFormatOf(const std::u16string& path);
inline bool IsTrackFile(const std::u16string& path) { return TrackFormatOf(path) != TTrackFormat::None; }

// Each parser appends the lines and waypoints of text to track, and the
// points' times to LineTimes when the file gives any (GPX "time", KML
// "gx:Track" "when", GeoJSON "coordTimes" feature property). Positions
// outside the latitude and longitude ranges are skipped. A file over the
// point, waypoint or nesting limits gives TooLarge, a malformed one Broken;
// either way track keeps no lines or waypoints.
TTrackStatus ParseGpx(std::string_view text, TTrack& track);
TTrackStatus ParseKml(std::string_view text, TTrack& track);
TTrackStatus ParseGeoJson(std::string_view text, TTrack& track);
TTrackStatus ParseTrack(TTrackFormat format, std::string_view text, TTrack& track);

// Reads and parses the file at path (already expanded); the status tells why
// it holds nothing.
TTrack LoadTrackFile(const std::u16string& path);

// ---- figures -----------------------------------------------------------------

// Points of all lines (waypoints not counted).
std::size_t TrackPointCount(const TTrack& track);
// Great-circle length of all lines, kilometres.
double TrackLengthKm(const TTrack& track);
// The earliest and the latest time of the track's points (UTC ms); nothing
// when no point has a time.
struct TTimeSpan {
    std::int64_t First = 0;
    std::int64_t Last = 0;
};
std::optional<TTimeSpan> TrackTimeSpan(const TTrack& track);


// Appends to track while counting against the limits; the parsers' common end.
class TTrackBuilder {
public:
    explicit TTrackBuilder(TTrack& track) : track_(track) {}
    // Starts a new line; an empty current line is reused.
    void StartLine();
    // Adds to the current line (starting one when none is open); false once
    // over the limit. time: UTC milliseconds, or NoTrackTime.
    bool AddPoint(double latitude, double longitude, std::int64_t time = NoTrackTime);
    // Gives the point just added its time; nothing when that point was skipped.
    void SetLastPointTime(std::int64_t time);
    bool AddWaypoint(double latitude, double longitude, std::u16string name);
    // Drops empty lines, and all times when no point has one; on a failure
    // status drops everything.
    TTrackStatus Finish(TTrackStatus status);

private:
    TTrack& track_;
    std::size_t points_ = 0;
    bool lineOpen_ = false;
    bool lastPointAdded_ = false;
    bool anyTime_ = false;
};

// A waypoint name from UTF-8 text: trimmed, at most MaxWaypointName bytes.
std::u16string WaypointName(std::string_view text);
// A latitude and longitude inside their ranges (and finite).
bool ValidPosition(double latitude, double longitude);
