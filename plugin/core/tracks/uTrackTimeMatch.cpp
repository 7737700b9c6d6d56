/*
 * Places photos that lack a position by matching their capture time to a track. A TTrackPlacer
 * flattens each timed track once into a list of fixes sorted by time. Place then turns a photo's
 * capture time into UTC milliseconds with MatchTime and asks the lists in turn through
 * TrackPositionAt, whose binary search depends on that sorting. The first track that answers wins.
 */
#include "tracks/uTrackTimeMatch.h"

#include <algorithm>
#include <cmath>


std::vector<TTrackFix> TrackFixes(const TTrack& track)
{
    std::vector<TTrackFix> fixes;
    // LineTimes and Lines are read in parallel, and both loops stop at the shorter side, so a line
    // or point without a partner is skipped.
    for (std::size_t line = 0; line < track.LineTimes.size() && line < track.Lines.size(); ++line) {
        const auto& times = track.LineTimes[line];
        const auto& points = track.Lines[line];
        for (std::size_t i = 0; i < times.size() && i < points.size(); ++i)
            if (times[i] != NoTrackTime) fixes.push_back({times[i], points[i]});
    }
    // The lines of a track are merged into one sequence, so a gap between two lines is later
    // treated like a gap within one.
    std::stable_sort(fixes.begin(), fixes.end(), [](const TTrackFix& a, const TTrackFix& b) { return a.Time < b.Time; });
    return fixes;
}

namespace {

// The point a fraction f of the way from a to b, the short way round across
// the 180th meridian.
TGeoPoint Between(const TGeoPoint& a, const TGeoPoint& b, double f)
{
    double toLongitude = b.Longitude;
    // From 179 to -179 the target becomes 181, so halfway is 180 and not 0; a result such as 180.5
    // is wrapped back to -179.5 below.
    if (toLongitude - a.Longitude > 180) toLongitude -= 360;
    if (toLongitude - a.Longitude < -180) toLongitude += 360;
    double longitude = a.Longitude + (toLongitude - a.Longitude) * f;
    if (longitude > 180) longitude -= 360;
    if (longitude < -180) longitude += 360;
    return {a.Latitude + (b.Latitude - a.Latitude) * f, longitude};
}

}  // namespace

std::optional<TGeoPoint> TrackPositionAt(const std::vector<TTrackFix>& fixes, std::int64_t time, std::int64_t maxGapMs)
{
    if (fixes.empty()) return std::nullopt;
    // The first fix after time; the one before it is at or before time.
    const auto after = std::upper_bound(fixes.begin(), fixes.end(), time,
                                        [](std::int64_t t, const TTrackFix& fix) { return t < fix.Time; });
    if (after == fixes.begin()) {
        if (fixes.front().Time - time <= maxGapMs) return fixes.front().Position;
        return std::nullopt;
    }
    const TTrackFix& before = *(after - 1);
    // Tested before the gap and end checks, so an exact hit counts however far away the next fix
    // is.
    if (before.Time == time) return before.Position;
    if (after == fixes.end()) {
        if (time - before.Time <= maxGapMs) return before.Position;
        return std::nullopt;
    }
    if (after->Time - before.Time > maxGapMs) return std::nullopt;
    // Here time lies strictly between the two fixes, so the divisor is positive: fixes at 1000 and
    // 5000 with time 2000 give 0.25.
    const double f = static_cast<double>(time - before.Time) / static_cast<double>(after->Time - before.Time);
    return Between(before.Position, after->Position, f);
}

TTrackMatchSettings TrackMatchSettingsOf(const TGeoOptions& options)
{
    TTrackMatchSettings settings;
    settings.MaxGapMs = std::int64_t{options.TrackMatchMaxGapS} * 1000;
    settings.ClockOffsetMs = std::int64_t{options.CameraClockOffsetS} * 1000;
    settings.TimeZoneMinutes = PhotoTimeZoneOffsetMinutes(options);
    return settings;
}

std::optional<std::int64_t> MatchTime(const TCaptureTime& time, const TTrackMatchSettings& settings)
{
    if (!time.Valid) return std::nullopt;
    // Local time is ahead of UTC by a positive offset, so it is subtracted: 14:00 at 120 minutes
    // becomes 12:00.
    const std::int64_t utc = time.HasOffset ? time.UtcMs() : time.LocalMs - std::int64_t{settings.TimeZoneMinutes} * 60000;
    return utc + settings.ClockOffsetMs;
}

TTrackPlacer::TTrackPlacer(const TTrackList& tracks, const TTrackMatchSettings& settings) : settings_(settings)
{
    // A track whose times are all NoTrackTime leaves an empty list here, which TrackPositionAt
    // answers with nothing.
    for (const TTrack& track : tracks)
        if (!track.LineTimes.empty()) tracks_.push_back(TrackFixes(track));
}

bool TTrackPlacer::Place(TPinshot& photo) const
{
    if (photo.HasPosition || tracks_.empty()) return false;
    const std::optional<std::int64_t> time = MatchTime(photo.CaptureTime, settings_);
    if (!time) return false;
    for (const auto& fixes : tracks_) {
        const std::optional<TGeoPoint> position = TrackPositionAt(fixes, *time, settings_.MaxGapMs);
        if (!position) continue;
        photo.Latitude = position->Latitude;
        photo.Longitude = position->Longitude;
        photo.Altitude = 0;
        photo.MetadataSource = msTrack;
        photo.HasPosition = true;
        return true;
    }
    return false;
}

int PlacePhotosOnTracks(TPinshotList& photos, const TTrackMatchSettings& settings)
{
    const TTrackPlacer placer(photos.Tracks, settings);
    int placed = 0;
    for (int i = 0; i < photos.Count(); ++i)
        if (placer.Place(photos.GetPhoto(i))) ++placed;
    return placed;
}
