/*
 * Loads a track from a path, works out its length and time span, and holds the builder that
 * parsers fill it through. LoadTrackFile reads the whole file, picks the parser by extension and
 * leaves the outcome in the track's status. The GPX and KML parsers call Finish last. Until then
 * Lines and LineTimes grow in step, so a point and its time share both indexes; afterwards
 * LineTimes is either still parallel or empty.
 */
#include "tracks/uTrackFile.h"

#include <algorithm>
#include <cmath>

#include "uPlatform.h"
#include "uReaderLimits.h"
#include "uStrings.h"

TTrackFormat TrackFormatOf(const std::u16string& path)
{
    const auto folder = path.find_last_of(u"\\/");
    const auto dot = path.rfind(u'.');
    // A dot before the last separator belongs to a folder: "trips.gpx/notes" has no extension.
    if (dot == std::u16string::npos || (folder != std::u16string::npos && dot < folder)) return TTrackFormat::None;
    const std::u16string extension = AsciiLowerCase(std::u16string_view(path).substr(dot));
    if (extension == u".gpx") return TTrackFormat::Gpx;
    if (extension == u".kml") return TTrackFormat::Kml;
    if (extension == u".geojson") return TTrackFormat::GeoJson;
    return TTrackFormat::None;
}

TTrackStatus ParseTrack(TTrackFormat format, std::string_view text, TTrack& track)
{
    try {
        switch (format) {
        case TTrackFormat::Gpx: return ParseGpx(text, track);
        case TTrackFormat::Kml: return ParseKml(text, track);
        case TTrackFormat::GeoJson: return ParseGeoJson(text, track);
        case TTrackFormat::None: break;
        }
    } catch (...) {
        // Out of memory inside a parser.
    }
    // Reached for None and after an exception, when Finish may not have run and the lists may be
    // half filled or of unequal length.
    track.Lines.clear();
    track.LineTimes.clear();
    track.Waypoints.clear();
    return TTrackStatus::Broken;
}

namespace {

// The whole file, or why not.
TTrackStatus ReadTrackBytes(const std::u16string& path, std::string& bytes)
{
    plat::TReadFile file;
    if (!file.Open(path)) return TTrackStatus::Unreadable;
    const auto size = file.Size();
    if (!size) return TTrackStatus::Unreadable;
    if (*size > MaxTrackFileSize) return TTrackStatus::TooLarge;
    bytes.resize(static_cast<std::size_t>(*size));
    // An empty file is Ok here and left to the parser; fewer bytes than Size promised count as
    // unreadable.
    if (!bytes.empty() && file.ReadAt(0, bytes.data(), bytes.size()) != bytes.size()) return TTrackStatus::Unreadable;
    return TTrackStatus::Ok;
}

}  // namespace

TTrack LoadTrackFile(const std::u16string& path)
{
    TTrack track;
    track.FileName = path;
    const auto folder = path.find_last_of(u"\\/");
    track.DisplayName = folder == std::u16string::npos ? path : path.substr(folder + 1);
    try {
        std::string bytes;
        track.Status = ReadTrackBytes(path, bytes);
        if (track.Status == TTrackStatus::Ok) track.Status = ParseTrack(TrackFormatOf(path), bytes, track);
    } catch (...) {
        track.Status = TTrackStatus::TooLarge;  // the file's bytes did not fit in memory
    }
    return track;
}

// ---- figures -----------------------------------------------------------------

std::size_t TrackPointCount(const TTrack& track)
{
    std::size_t count = 0;
    for (const auto& line : track.Lines) count += line.size();
    return count;
}

namespace {

constexpr double EarthRadiusKm = 6371.0088;  // mean radius
constexpr double Radians = 3.14159265358979323846 / 180;

// Haversine formula: one degree along a meridian gives about 111.2 km. A step from longitude 179
// to -179 needs no special case, because the squared sine of half of -358 degrees equals that of
// half of 2 degrees.
double DistanceKm(const TGeoPoint& a, const TGeoPoint& b)
{
    const double dLat = (b.Latitude - a.Latitude) * Radians;
    const double dLon = (b.Longitude - a.Longitude) * Radians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.Latitude * Radians) * std::cos(b.Latitude * Radians) * std::sin(dLon / 2) *
                         std::sin(dLon / 2);
    // Rounding can lift h just above 1 for opposite points, where asin would give NaN.
    return 2 * EarthRadiusKm * std::asin(std::sqrt(std::min(1.0, h)));
}

}  // namespace

double TrackLengthKm(const TTrack& track)
{
    double km = 0;
    for (const auto& line : track.Lines)
        for (std::size_t i = 1; i < line.size(); ++i) km += DistanceKm(line[i - 1], line[i]);
    return km;
}

std::optional<TTimeSpan> TrackTimeSpan(const TTrack& track)
{
    std::optional<TTimeSpan> span;
    for (const auto& times : track.LineTimes)
        for (const std::int64_t time : times) {
            if (time == NoTrackTime) continue;
            // Seeded with a real time, since the zeros of a default TTimeSpan could win the
            // minimum. Times may be out of order: 500, 200, 900 give 200 to 900.
            if (!span) span = TTimeSpan{time, time};
            span->First = std::min(span->First, time);
            span->Last = std::max(span->Last, time);
        }
    return span;
}

// ---- building ------------------------------------------------------------------

std::u16string WaypointName(std::string_view text)
{
    return std::u16string(TrimBlanks(Utf8ToUtf16(text.substr(0, MaxWaypointName))));
}

bool ValidPosition(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90 &&
           std::fabs(longitude) <= 180;
}

void TTrackBuilder::StartLine()
{
    // lineOpen_ is tested first because back() needs an element, and so that new points do not
    // join a line the track held before.
    if (!lineOpen_ || !track_.Lines.back().empty()) {
        track_.Lines.emplace_back();
        track_.LineTimes.emplace_back();
    }
    lineOpen_ = true;
}

bool TTrackBuilder::AddPoint(double latitude, double longitude, std::int64_t time)
{
    // Cleared before the position test, so that the time of a skipped point does not overwrite the
    // one before it.
    lastPointAdded_ = false;
    if (!ValidPosition(latitude, longitude)) return true;
    // Skipped points do not count; the point numbered MaxTrackPoints still fits and the next one
    // fails.
    if (++points_ > MaxTrackPoints) return false;
    if (!lineOpen_) StartLine();
    track_.Lines.back().push_back({latitude, longitude});
    track_.LineTimes.back().push_back(time);
    anyTime_ = anyTime_ || time != NoTrackTime;
    lastPointAdded_ = true;
    return true;
}

void TTrackBuilder::SetLastPointTime(std::int64_t time)
{
    if (!lastPointAdded_) return;
    track_.LineTimes.back().back() = time;
    anyTime_ = anyTime_ || time != NoTrackTime;
}

bool TTrackBuilder::AddWaypoint(double latitude, double longitude, std::u16string name)
{
    if (!ValidPosition(latitude, longitude)) return true;
    if (track_.Waypoints.size() >= MaxTrackWaypoints) return false;
    track_.Waypoints.push_back({{latitude, longitude}, std::move(name)});
    return true;
}

TTrackStatus TTrackBuilder::Finish(TTrackStatus status)
{
    if (status != TTrackStatus::Ok) {
        track_.Lines.clear();
        track_.LineTimes.clear();
        track_.Waypoints.clear();
        return status;
    }
    // Moves the filled lines forward in their order: with sizes 3, 0, 2 index 2 moves to 1 and two
    // lines stay.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < track_.Lines.size(); ++i) {
        if (track_.Lines[i].empty()) continue;
        // Moving a vector onto itself could empty it.
        if (kept != i) {
            track_.Lines[kept] = std::move(track_.Lines[i]);
            track_.LineTimes[kept] = std::move(track_.LineTimes[i]);
        }
        ++kept;
    }
    track_.Lines.resize(kept);
    track_.LineTimes.resize(kept);
    if (!anyTime_) track_.LineTimes.clear();
    return status;
}
