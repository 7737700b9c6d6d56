/*
 * Turns telemetry fixes into video positions and track lines. TDroneLogPlacer pairs a video with
 * the log of the same stem, gives it the first fix and keeps the path aside. LoadVideoTracks later
 * appends those paths to photos.Tracks, then reads and appends the ones from the videos' own
 * telemetry. Both kinds are built by SetTelemetryLine and draw on one point budget.
 */
#include "photos/uVideoTracks.h"

#include <unordered_map>

#include "metadata/uVideoTelemetry.h"
#include "metadata/uXmp.h"
#include "model/uMediaKinds.h"
#include "tracks/uTrackFile.h"
#include "uCancel.h"
#include "uReaderLimits.h"
#include "uStrings.h"

namespace {

// The lower-cased path without its extension.
std::u16string StemKey(const std::u16string& path)
{
    // The folder stays in the key: "D:\Trip\A01.MP4" and "D:\Trip\a01.srt" both give
    // "d:\trip\a01", while a log in another folder does not match.
    return AsciiLowerCase(std::u16string_view(path).substr(0, path.size() - FileExtension(path).size()));
}

bool Cancelled(const TLoadProgress* progress) { return progress && progress->Cancelled; }

// A local time of 7200000 ms in zone 120 gives 0; the 64-bit factor keeps the product from
// overflowing.
std::int64_t FixUtcMs(const TTelemetryFix& fix, std::int32_t zoneMinutes)
{
    if (!fix.Time.Valid) return NoTrackTime;
    return fix.Time.HasOffset ? fix.Time.UtcMs() : fix.Time.LocalMs - std::int64_t{zoneMinutes} * 60000;
}

// The path of one video, appended within the points the source has left.
class TVideoPaths {
public:
    TVideoPaths(TPinshotList& photos, bool enabled) : photos_(photos), enabled_(enabled)
    {
        // Tracks already in the list use up the budget first, so the limit holds for the whole
        // source.
        for (const TTrack& track : photos.Tracks) points_ += TrackPointCount(track);
    }

    // A track whose Lines hold the path.
    void Add(TTrack track)
    {
        const std::size_t points = TrackPointCount(track);
        if (!enabled_ || points == 0) return;
        // A path that does not fit stays listed without points, marked TooLarge, and uses no
        // budget, so a shorter one after it may still fit.
        if (points_ + points > MaxSourceTrackPoints) {
            track.Lines.clear();
            track.LineTimes.clear();
            track.Status = TTrackStatus::TooLarge;
        } else {
            points_ += points;
        }
        photos_.Tracks.push_back(std::move(track));
    }

private:
    TPinshotList& photos_;
    bool enabled_;
    std::size_t points_ = 0;
};

}  // namespace

bool IsDroneLogName(const std::u16string& name) { return SameTextAscii(FileExtension(name), u".srt"); }

void SetTelemetryLine(TTrack& track, std::span<const TTelemetryFix> fixes, std::int32_t zoneMinutes)
{
    track.Lines.clear();
    track.LineTimes.clear();
    std::vector<TGeoPoint> line;
    std::vector<std::int64_t> times;
    line.reserve(fixes.size());
    times.reserve(fixes.size());
    bool anyTime = false;
    for (const TTelemetryFix& fix : fixes) {
        line.push_back({fix.Latitude, fix.Longitude});
        // Fixes without a time still get an entry, NoTrackTime, so that times and line keep the
        // same indices.
        times.push_back(FixUtcMs(fix, zoneMinutes));
        anyTime |= times.back() != NoTrackTime;
    }
    track.Lines.push_back(std::move(line));
    if (anyTime) track.LineTimes.push_back(std::move(times));
}

TDroneLogPlacer::TDroneLogPlacer(std::span<const std::u16string> droneLogs, const TGeoOptions& options)
    : keepPaths_(options.VideoTracks), zoneMinutes_(PhotoTimeZoneOffsetMinutes(options))
{
    // When two logs share a stem, emplace keeps the first one listed.
    for (const std::u16string& log : droneLogs) logsByStem_.emplace(StemKey(log), log);
}

bool TDroneLogPlacer::Place(TPinshot& photo)
{
    if (photo.HasPosition || logsByStem_.empty() || MediaKindOf(photo.FileName) != TMediaKind::Video) return false;
    const auto log = logsByStem_.find(StemKey(photo.FileName));
    if (log == logsByStem_.end()) return false;
    const std::vector<TTelemetryFix> fixes = ReadDroneLog(log->second);
    // An empty result leaves the photo untouched, as nothing was written to it yet.
    if (fixes.empty()) return false;
    const TTelemetryFix& first = fixes.front();
    photo.Latitude = first.Latitude;
    photo.Longitude = first.Longitude;
    photo.Altitude = first.HasAltitude ? first.Altitude : 0;
    photo.MetadataSource = msTelemetry;
    photo.HasPosition = true;
    photo.IsZeroIsland = false;
    if (keepPaths_) {
        TTrack& track = paths_.emplace_back();
        track.FileName = photo.FileName;
        track.DisplayName = photo.DisplayName;
        SetTelemetryLine(track, fixes, zoneMinutes_);
    }
    return true;
}

void LoadVideoTracks(TPinshotList& photos, TTrackList videoPaths, TTrackList droneLogPaths,
                     const TGeoOptions& options, TLoadProgress* progress)
{
    static const std::atomic<bool> neverCancelled{false};
    const TCancelScope cancel(progress ? progress->Cancelled : neverCancelled);
    TVideoPaths paths(photos, options.VideoTracks);
    for (TTrack& track : droneLogPaths) paths.Add(std::move(track));
    // GPMF times are UTC.
    for (TTrack& video : videoPaths) {
        // Tested before each video is read; paths appended by then stay in the list.
        if (Cancelled(progress)) return;
        SetTelemetryLine(video, ReadVideoTelemetry(video.FileName), 0);
        paths.Add(std::move(video));
    }
}
