/*
 * Follows a time from its text to a place on a track. ISO texts become a clock reading with an
 * optional UTC offset, track files yield a time for each point, and timed points become fixes
 * between which a position is interpolated. A camera's clock is converted to UTC before it is
 * compared with them, and the last test runs photos and tracks through the matching as a whole.
 * Expected times are written as distances from May1 in milliseconds, so Minute must keep that
 * unit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/uIsoTime.h"
#include "tracks/uTrackFile.h"
#include "tracks/uTrackTimeMatch.h"

namespace {

// 2024-05-01 06:00:00 UTC in milliseconds since 1970.
constexpr std::int64_t May1 = 1714543200000;
constexpr std::int64_t Minute = 60000;

TEST(TrackTimes, IsoDateTimes)
{
    // LocalMs is the clock reading counted as if it were UTC, and the offset is kept beside it,
    // not subtracted. 08:00+02:00 gives May1 + 120 minutes with offset 120, and 01:30-0430 gives
    // May1 - 270 minutes with offset -270; taking the offset away leads both back to May1.
    const struct {
        const char* Text;
        bool Valid;
        std::int64_t LocalMs;
        bool HasOffset;
        std::int32_t OffsetMinutes;
    } cases[] = {
        {"2024-05-01T06:00:00Z", true, May1, true, 0},
        {" 2024-05-01t06:00:00z\n", true, May1, true, 0},
        {"2024-05-01T06:00:00.250Z", true, May1 + 250, true, 0},
        {"2024-05-01T06:00:00.1234567Z", true, May1 + 123, true, 0},
        {"2024-05-01T08:00:00+02:00", true, May1 + 120 * Minute, true, 120},
        {"2024-05-01T01:30:00-0430", true, May1 - 270 * Minute, true, -270},
        {"2024-05-01T07:00:00+01", true, May1 + 60 * Minute, true, 60},
        {"2024-05-01 06:00:00", true, May1, false, 0},
        {"2024-05-01T06:00", true, May1, false, 0},
        {"1969-12-31T23:59:59Z", true, -1000, true, 0},
        {"2024-02-29T00:00:00Z", true, 1709164800000, true, 0},
        {"2023-02-29T00:00:00Z", false, 0, false, 0},
        {"2024-13-01T00:00:00Z", false, 0, false, 0},
        {"0000-01-01T00:00:00Z", false, 0, false, 0},
        {"2024-05-01T24:00:00Z", false, 0, false, 0},
        {"2024-05-01T06:00:00+15:00", false, 0, false, 0},
        {"2024-05-01T06:00:00.Z", false, 0, false, 0},
        {"2024-05-01T06:00:00 Z", false, 0, false, 0},
        {"2024-05-01", false, 0, false, 0},
        {"2024:05:01 06:00:00", false, 0, false, 0},
        {"", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TCaptureTime time = ParseIsoDateTime(c.Text);
        EXPECT_EQ(time.Valid, c.Valid);
        // For a refused text only Valid is compared; the zeros in its row are fillers.
        if (!c.Valid) continue;
        EXPECT_EQ(time.LocalMs, c.LocalMs);
        EXPECT_EQ(time.HasOffset, c.HasOffset);
        EXPECT_EQ(time.OffsetMinutes, c.OffsetMinutes);
    }
    // Track files: no zone means UTC.
    EXPECT_EQ(ParseTrackTime("2024-05-01T08:00:00+02:00"), May1);
    EXPECT_EQ(ParseTrackTime("2024-05-01T06:00:00"), May1);
    EXPECT_EQ(ParseTrackTime("yesterday"), NoTrackTime);
}

// The times of each line, in order.
std::vector<std::vector<std::int64_t>> TimesOf(TTrackFormat format, const char* text)
{
    TTrack track;
    EXPECT_EQ(ParseTrack(format, text, track), TTrackStatus::Ok);
    // The times are either absent for the whole track or match its lines one to one, point by
    // point.
    if (!track.LineTimes.empty()) {
        EXPECT_EQ(track.LineTimes.size(), track.Lines.size());
        // Bounded by both sizes, since a failed EXPECT_EQ above doesn't stop the function and the
        // index could run past the shorter list.
        for (std::size_t i = 0; i < track.Lines.size() && i < track.LineTimes.size(); ++i)
            EXPECT_EQ(track.LineTimes[i].size(), track.Lines[i].size());
    }
    return track.LineTimes;
}

// Holds the place of a point without a readable time, so that times and points keep the same
// index.
constexpr std::int64_t None = NoTrackTime;

TEST(TrackTimes, ReadFromGpxKmlAndGeoJson)
{
    // A skipped point gives its time away with it; a waypoint's and the
    // metadata's time are no point's; a time in extensions is ignored.
    constexpr char gpx[] = R"(<gpx><metadata><time>2000-01-01T00:00:00Z</time></metadata>
      <wpt lat="1" lon="1"><time>2001-01-01T00:00:00Z</time></wpt>
      <trk><trkseg>
        <trkpt lat="48.1" lon="11.5"><ele>5</ele><time>2024-05-01T06:00:00Z</time></trkpt>
        <trkpt lat="95" lon="11.5"><time>2024-05-01T06:00:30Z</time></trkpt>
        <trkpt lat="48.2" lon="11.6"><extensions><time>2024-05-01T06:00:40Z</time></extensions></trkpt>
        <trkpt lat="48.3" lon="11.7"><time>2024-05-01T08:01:00+02:00</time></trkpt>
      </trkseg><trkseg><trkpt lat="48.4" lon="11.8"><time>bad</time></trkpt></trkseg></trk></gpx>)";
    // The point at latitude 95 takes 06:00:30 with it, the next has its time only in extensions
    // and gets None, and 08:01 at +02:00 is 06:01 UTC, thus May1 + Minute. The unreadable time in
    // the second segment gives None as well.
    EXPECT_EQ(TimesOf(TTrackFormat::Gpx, gpx),
              (std::vector<std::vector<std::int64_t>>{{May1, None, May1 + Minute}, {None}}));
    // With no time in the file the list is empty, not filled with None.
    EXPECT_TRUE(TimesOf(TTrackFormat::Gpx, R"(<gpx><trk><trkseg><trkpt lat="1" lon="2"/></trkseg></trk></gpx>)").empty());

    // The n-th when goes with the n-th coord; a LineString has no times.
    constexpr char kml[] = R"(<kml xmlns:gx="http://www.google.com/kml/ext/2.2"><Placemark>
      <TimeStamp><when>1999-01-01T00:00:00Z</when></TimeStamp>
      <LineString><coordinates>10,50 11,51</coordinates></LineString></Placemark>
      <Placemark><gx:Track><when>2024-05-01T06:00:00Z</when><when>2024-05-01T06:01:00Z</when>
        <gx:coord>11.5 48.1 500</gx:coord><gx:coord>11.6 48.2 500</gx:coord><gx:coord>11.7 48.3 500</gx:coord>
      </gx:Track></Placemark></kml>)";
    // Two whens for three coords leave the third without a time. The TimeStamp of the first
    // placemark must not reach its LineString, which gets None because another line of the file
    // has times.
    EXPECT_EQ(TimesOf(TTrackFormat::Kml, kml),
              (std::vector<std::vector<std::int64_t>>{{None, None}, {May1, May1 + Minute, None}}));

    // "coordTimes" after the geometry, flat for a LineString and nested for a
    // MultiLineString; a property of that name elsewhere means nothing.
    constexpr char geojson[] = R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[11.5, 48.1], [11.6, 48.2]]},
       "properties": {"coordTimes": ["2024-05-01T06:00:00Z", "2024-05-01T06:01:00Z"]}},
      {"type": "Feature", "properties": {"coordTimes": [["2024-05-01T06:02:00Z"], ["x", "2024-05-01T06:03:00Z"]]},
       "geometry": {"type": "MultiLineString", "coordinates": [[[11.7, 48.3]], [[11.8, 48.4], [11.9, 48.5]]]}},
      {"type": "Feature", "properties": {"note": {"coordTimes": ["2024-05-01T06:04:00Z"]}},
       "geometry": {"type": "LineString", "coordinates": [[12, 48]]}}]})";
    // In the second feature the times come before the geometry, so they have to be kept until the
    // lines are known. The unreadable "x" still takes up its slot; otherwise 06:03 would slip to
    // the first point of that line.
    EXPECT_EQ(TimesOf(TTrackFormat::GeoJson, geojson),
              (std::vector<std::vector<std::int64_t>>{
                  {May1, May1 + Minute}, {May1 + 2 * Minute}, {None, May1 + 3 * Minute}, {None}}));
}

// Fixes one minute apart along a meridian, 0.01° each, from May1 on; a
// 40-minute hole after the third.
TTrack TimedTrack()
{
    TTrack track;
    track.Lines = {{{48.00, 11.5}, {48.01, 11.5}, {48.02, 11.5}}, {{48.10, 11.5}, {48.11, 11.5}}};
    // The hole runs from minute 2 to minute 42 and lies between the two lines, so it is longer
    // than the 30 minutes the position test allows.
    track.LineTimes = {{May1, May1 + Minute, May1 + 2 * Minute}, {May1 + 42 * Minute, May1 + 43 * Minute}};
    return track;
}

TEST(TrackTimes, PositionAtATime)
{
    const std::vector<TTrackFix> fixes = TrackFixes(TimedTrack());
    // Serves both as the longest hole to interpolate across and as the window before the first and
    // after the last fix.
    constexpr std::int64_t Gap = 30 * Minute;
    // 15 s into a minute is a quarter of the 0.01° step: 48.01 + 0.0025 = 48.0125. Minute 20 falls
    // into the 40-minute hole and gets no place, though a fix is only 18 minutes away. The edge
    // window includes its limit: the last fix is at minute 43, so minute 73 still counts and one
    // millisecond more doesn't.
    const struct {
        const char* Label;
        std::int64_t Time;
        bool Placed;
        double Latitude;
    } cases[] = {
        {"exact fix", May1 + Minute, true, 48.01},
        {"between fixes", May1 + Minute + 15000, true, 48.0125},
        {"gap too large", May1 + 20 * Minute, false, 0},
        {"within the edge window before the start", May1 - 30 * Minute, true, 48.00},
        {"before the start", May1 - 30 * Minute - 1, false, 0},
        {"within the edge window after the end", May1 + 73 * Minute, true, 48.11},
        {"after the end", May1 + 73 * Minute + 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const auto position = TrackPositionAt(fixes, c.Time, Gap);
        // Has to stop the test on a mismatch, as the checks below read through the position.
        ASSERT_EQ(position.has_value(), c.Placed);
        if (!c.Placed) continue;
        EXPECT_NEAR(position->Latitude, c.Latitude, 1e-9);
        EXPECT_DOUBLE_EQ(position->Longitude, 11.5);
    }
    EXPECT_FALSE(TrackPositionAt({}, May1, Gap));

    // Across the 180th meridian the short way round.
    const std::vector<TTrackFix> dateLine = {{May1, {0, 179.9}}, {May1 + Minute, {0, -179.9}}};
    // The step is 0.2° eastward, not 359.8° back through Greenwich. A quarter of it gives 179.95;
    // three quarters give 180.05, which must be wrapped to -179.95.
    EXPECT_NEAR(TrackPositionAt(dateLine, May1 + Minute / 4, Gap)->Longitude, 179.95, 1e-9);
    EXPECT_NEAR(TrackPositionAt(dateLine, May1 + 3 * Minute / 4, Gap)->Longitude, -179.95, 1e-9);
}

TEST(TrackTimes, CaptureTimesAsMatchedWithTracks)
{
    TTrackMatchSettings settings;
    settings.TimeZoneMinutes = 120;
    const TCaptureTime local{May1 + 120 * Minute, 0, false, true};  // 08:00 on a camera in UTC+2
    // 01:00 on a clock at UTC-5, the same instant as the 08:00 above.
    const TCaptureTime withOffset{May1 - 300 * Minute, -300, true, true};
    EXPECT_EQ(MatchTime(local, settings), May1);
    EXPECT_EQ(MatchTime(withOffset, settings), May1);  // its own offset, not the setting
    // The clock offset is added to the time, so a clock that is ahead needs a negative value. It
    // applies to both photos, whether or not they carry their own UTC offset.
    settings.ClockOffsetMs = -90000;                   // a camera 90 s fast
    EXPECT_EQ(MatchTime(local, settings), May1 - 90000);
    EXPECT_EQ(MatchTime(withOffset, settings), May1 - 90000);
    // A default capture time isn't valid and yields no time to match.
    EXPECT_FALSE(MatchTime(TCaptureTime{}, settings));

    TGeoOptions options;
    // The options hold the clock offset and the gap in seconds, the settings in milliseconds; the
    // time zone stays in minutes.
    options.PhotoTimeZoneMinutes = -60;
    options.CameraClockOffsetS = 5;
    options.TrackMatchMaxGapS = 10;
    const TTrackMatchSettings fromOptions = TrackMatchSettingsOf(options);
    EXPECT_EQ(fromOptions.TimeZoneMinutes, -60);
    EXPECT_EQ(fromOptions.ClockOffsetMs, 5000);
    EXPECT_EQ(fromOptions.MaxGapMs, 10000);
}

// Makes a photo whose time carries offset 0, so the time zone of the match settings has no say in
// where it lands.
std::unique_ptr<TPinshot> Photo(const char* name, std::int64_t utcMs, bool withPosition = false)
{
    auto photo = std::make_unique<TPinshot>();
    // Widens the name char by char, which holds for ASCII names only.
    photo->DisplayName = std::u16string(name, name + std::char_traits<char>::length(name));
    photo->CaptureTime = TCaptureTime{utcMs, 0, true, true};
    // A recorded position far from the test tracks, so that overwriting it would show.
    if (withPosition) {
        photo->HasPosition = true;
        photo->MetadataSource = msExif;
        photo->Latitude = 1;
        photo->Longitude = 2;
    }
    return photo;
}

TEST(TrackTimes, PhotosWithoutPositionArePlacedAndRecordedPositionsWin)
{
    TPinshotList photos;
    photos.Add(Photo("between", May1 + 30000));
    photos.Add(Photo("recorded", May1 + 30000, true));
    photos.Add(Photo("far", May1 + 200 * Minute));
    auto noTime = Photo("no time", 0);
    // Photo marks the time as valid even for 0, so it has to be cleared here.
    noTime->CaptureTime = {};
    photos.Add(std::move(noTime));
    photos.Add(Photo("second track", May1 + 300 * Minute));

    // The track without times stands first: it must be passed over without ending the search in
    // the tracks behind it.
    TTrack untimed;
    untimed.Lines = {{{10, 10}}};
    photos.Tracks.push_back(untimed);
    photos.Tracks.push_back(TimedTrack());
    TTrack later;
    later.Lines = {{{50, 8}, {51, 8}}};
    later.LineTimes = {{May1 + 300 * Minute, May1 + 301 * Minute}};
    photos.Tracks.push_back(later);

    // Counts the photos placed by this call: "between" and "second track". "far" is 157 minutes
    // after the end of one track and 100 before the start of the other, so the test relies on a
    // default gap shorter than that.
    EXPECT_EQ(PlacePhotosOnTracks(photos, TTrackMatchSettings{}), 2);
    const TPinshot& between = photos.GetPhoto(0);
    EXPECT_TRUE(between.HasPosition);
    EXPECT_EQ(between.MetadataSource, msTrack);
    // Half way through the first minute, between 48.00 and 48.01.
    EXPECT_NEAR(between.Latitude, 48.005, 1e-9);
    const TPinshot& recorded = photos.GetPhoto(1);
    EXPECT_EQ(recorded.MetadataSource, msExif);
    EXPECT_EQ(recorded.Latitude, 1);
    EXPECT_FALSE(photos.GetPhoto(2).HasPosition);
    EXPECT_FALSE(photos.GetPhoto(3).HasPosition);
    // Taken exactly at the first fix of the last track, so it gets that point's latitude.
    EXPECT_DOUBLE_EQ(photos.GetPhoto(4).Latitude, 50);

    photos.Tracks.erase(photos.Tracks.begin() + 1, photos.Tracks.end());  // only the track without times
    // Makes "between" a candidate again; its old position would otherwise keep it out of the count
    // whatever the tracks hold.
    photos.GetPhoto(0).HasPosition = false;
    EXPECT_EQ(PlacePhotosOnTracks(photos, TTrackMatchSettings{}), 0);
}

}  // namespace
