// The GPS paths of videos as tracks of their source: a GoPro's telemetry track
// and a drone's ".SRT" flight log beside its video. The metadata index keeps
// fixed-size facts only, so the paths are read again whenever a source loads,
// after all its photos are read (index hits included); drone logs are not
// indexed at all, as the index key holds only the video's and its sidecar's stamps.
#pragma once

#include <cstdint>
#include <span>
#include <string>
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

// Gives each video of photos without a position of its own (none, or only one
// placed on a track by time) the first fix of the drone log with its stem in
// droneLogs (full paths of one folder listing) as its position (msTelemetry);
// photos must then all be in the list. With options.VideoTracks, appends to
// photos.Tracks the paths of those logs and of the telemetry of videoPaths
// (named, not yet read; see TMetadataWork::VideoPaths), within what
// MaxSourceTrackPoints leaves. Stops once progress is cancelled. The paths do
// not place photos by time.
void LoadVideoTracks(TPinshotList& photos, TTrackList videoPaths, std::span<const std::u16string> droneLogs,
                     const TGeoOptions& options, TLoadProgress* progress = nullptr);
