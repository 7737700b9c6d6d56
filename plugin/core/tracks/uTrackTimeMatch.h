// Photos without a position placed on a loaded track by their capture time:
// between the two fixes around that time, or at the track's first or last fix
// just before or after it. Nothing of it is written anywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/uPinshotTypes.h"
#include "model/uTrack.h"
#include "settings/uOptions.h"

// One timed point of a track.
struct TTrackFix {
    std::int64_t Time = 0;  // UTC milliseconds
    TGeoPoint Position;
};

// The points of track that have a time, sorted by it (equal times keep the
// file's order); empty for a track without times.
std::vector<TTrackFix> TrackFixes(const TTrack& track);

// The position at time (UTC ms) on fixes sorted by time: interpolated between
// the two fixes around it when they lie at most maxGapMs apart, the fix
// itself at a fix's time, the first (last) fix when time lies at most
// maxGapMs before (after) the track; nothing otherwise.
std::optional<TGeoPoint> TrackPositionAt(const std::vector<TTrackFix>& fixes, std::int64_t time, std::int64_t maxGapMs);

// What the matching of one load uses.
struct TTrackMatchSettings {
    std::int64_t MaxGapMs = 1800 * 1000;  // longest gap to interpolate over, and the reach beyond the ends
    std::int64_t ClockOffsetMs = 0;       // added to every capture time
    std::int32_t TimeZoneMinutes = 0;     // UTC offset of capture times that state none
};
// From the settings; PhotoTimeZoneMinutes SystemTimeZone is the system's offset now.
TTrackMatchSettings TrackMatchSettingsOf(const TGeoOptions& options);

// The UTC instant of a capture time (its own offset, else TimeZoneMinutes)
// corrected by ClockOffsetMs; nothing for a time that is not Valid.
std::optional<std::int64_t> MatchTime(const TCaptureTime& time, const TTrackMatchSettings& settings);

// The timed tracks of one load, their fixes sorted once, placing one photo at
// a time; several threads may place photos at once.
class TTrackPlacer {
public:
    TTrackPlacer(const TTrackList& tracks, const TTrackMatchSettings& settings);
    // Gives a photo without a position whose capture time one of the tracks
    // can place (the first such track in list order) that position, with
    // MetadataSource msTrack; a photo with a position is left alone. True
    // when it placed the photo.
    bool Place(TPinshot& photo) const;

private:
    std::vector<std::vector<TTrackFix>> tracks_;
    TTrackMatchSettings settings_;
};

// TTrackPlacer::Place for every photo of the list on its tracks; returns how
// many it placed.
int PlacePhotosOnTracks(TPinshotList& photos, const TTrackMatchSettings& settings);
