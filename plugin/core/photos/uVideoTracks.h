// The GPS paths of videos as tracks of their source: a GoPro's telemetry track
// and a drone's ".SRT" flight log beside its video. The metadata index keeps
// fixed-size facts only, so the paths are read again whenever a source loads,
// after all its photos are read (index hits included); drone logs are not
// indexed at all, as the index key holds only the video's and its sidecar's stamps.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "metadata/uTelemetry.h"
#include "model/uPinshotTypes.h"
#include "photos/uPhotoSources.h"
#include "settings/uOptions.h"

// True for a name that may be a drone's flight log (".srt").
bool IsDroneLogName(const std::u16string& name);

// Sets the fixes as the one line of track (named after its video). A fix time
// without an offset is taken in zoneMinutes; LineTimes is empty when no fix
// has a time.
void SetTelemetryLine(TTrack& track, std::span<const TTelemetryFix> fixes, std::int32_t zoneMinutes);

// The drone logs of one source's listing (full paths). Place gives a video
// without a position the first fix of the log with its stem (source
// msTelemetry) and, with options.VideoTracks, keeps the log's fixes as the
// video's path. The load calls Place under its lock, one photo at a time,
// before it hands the photo over.
class TDroneLogPlacer {
public:
    TDroneLogPlacer(std::span<const std::u16string> droneLogs, const TGeoOptions& options);
    bool Place(TPinshot& photo);
    // The paths of the videos placed so far, as tracks named after them.
    TTrackList TakePaths() { return std::move(paths_); }

private:
    std::unordered_map<std::u16string, std::u16string> logsByStem_;  // StemKey -> log path
    bool keepPaths_;
    std::int32_t zoneMinutes_;
    TTrackList paths_;
};

// Appends to photos.Tracks the drone-log paths (see TDroneLogPlacer) and,
// with options.VideoTracks, the paths of the telemetry of videoPaths (named,
// not yet read; see TMetadataWork::VideoPaths), within what
// MaxSourceTrackPoints leaves. Changes no photo, so it may run after the
// viewer took them. Stops once progress is cancelled. The paths do not place
// photos by time.
void LoadVideoTracks(TPinshotList& photos, TTrackList videoPaths, TTrackList droneLogPaths,
                     const TGeoOptions& options, TLoadProgress* progress = nullptr);
