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
    return AsciiLowerCase(std::u16string_view(path).substr(0, path.size() - FileExtension(path).size()));
}

bool Cancelled(const TLoadProgress* progress) { return progress && progress->Cancelled; }

// A position recorded in the file itself; one placed on a track by time is not.
bool HasOwnPosition(const TPinshot& photo) { return photo.HasPosition && photo.MetadataSource != msTrack; }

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
        for (const TTrack& track : photos.Tracks) points_ += TrackPointCount(track);
    }

    void Add(TTrack track, std::span<const TTelemetryFix> fixes, std::int32_t zoneMinutes)
    {
        if (!enabled_ || fixes.empty()) return;
        SetTelemetryLine(track, fixes, zoneMinutes);
        if (points_ + fixes.size() > MaxSourceTrackPoints) {
            track.Lines.clear();
            track.LineTimes.clear();
            track.Status = TTrackStatus::TooLarge;
        } else {
            points_ += fixes.size();
        }
        photos_.Tracks.push_back(std::move(track));
    }

private:
    TPinshotList& photos_;
    bool enabled_;
    std::size_t points_ = 0;
};

// The videos of photos by StemKey.
std::unordered_map<std::u16string, int> VideosByStem(const TPinshotList& photos)
{
    std::unordered_map<std::u16string, int> videos;
    for (int i = 0; i < photos.Count(); ++i) {
        const TPinshot& photo = photos.GetPhoto(i);
        if (MediaKindOf(photo.FileName) == TMediaKind::Video) videos.emplace(StemKey(photo.FileName), i);
    }
    return videos;
}

void ApplyDroneLogs(TPinshotList& photos, std::span<const std::u16string> droneLogs, const TGeoOptions& options,
                    TVideoPaths& paths, const TLoadProgress* progress)
{
    if (droneLogs.empty()) return;
    const auto videos = VideosByStem(photos);
    const std::int32_t zone = PhotoTimeZoneOffsetMinutes(options);
    for (const std::u16string& log : droneLogs) {
        if (Cancelled(progress)) return;
        const auto video = videos.find(StemKey(log));
        if (video == videos.end()) continue;
        TPinshot& photo = photos.GetPhoto(video->second);
        if (HasOwnPosition(photo)) continue;
        const std::vector<TTelemetryFix> fixes = ReadDroneLog(log);
        if (fixes.empty()) continue;
        const TTelemetryFix& first = fixes.front();
        if (!(options.IgnoreZeroIsland && first.Latitude == 0 && first.Longitude == 0)) {
            photo.Latitude = first.Latitude;
            photo.Longitude = first.Longitude;
            photo.Altitude = first.HasAltitude ? first.Altitude : 0;
            photo.MetadataSource = msTelemetry;
            photo.HasPosition = true;
            photo.IsZeroIsland = false;
        }
        TTrack track;
        track.FileName = photo.FileName;
        track.DisplayName = photo.DisplayName;
        paths.Add(std::move(track), fixes, zone);
    }
}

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
        times.push_back(FixUtcMs(fix, zoneMinutes));
        anyTime |= times.back() != NoTrackTime;
    }
    track.Lines.push_back(std::move(line));
    if (anyTime) track.LineTimes.push_back(std::move(times));
}

void LoadVideoTracks(TPinshotList& photos, TTrackList videoPaths, std::span<const std::u16string> droneLogs,
                     const TGeoOptions& options, TLoadProgress* progress)
{
    static const std::atomic<bool> neverCancelled{false};
    const TCancelScope cancel(progress ? progress->Cancelled : neverCancelled);
    TVideoPaths paths(photos, options.VideoTracks);
    ApplyDroneLogs(photos, droneLogs, options, paths, progress);
    // GPMF times are UTC.
    for (TTrack& video : videoPaths) {
        if (Cancelled(progress)) return;
        const std::vector<TTelemetryFix> fixes = ReadVideoTelemetry(video.FileName);
        paths.Add(std::move(video), fixes, 0);
    }
}
