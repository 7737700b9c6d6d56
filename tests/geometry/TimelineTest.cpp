/*
 * Checks the photo timeline from its bucket arithmetic up to the viewer. Times are built as
 * wall-clock milliseconds by a day counter that shares no code with the calendar functions being
 * tested, so an error there cannot cancel itself out. Photos with those times go into a list,
 * Reset reads the list, and the tests then look at buckets, axis positions, drags and steps. Later
 * tests apply a range to map markers, to tracks and finally to a whole viewer state with a window.
 * Ranges and buckets are half-open throughout: the start belongs to them, the end does not.
 */
#include <gtest/gtest.h>

#include <memory>

#include "map/uMarkerLayout.h"
#include "map/uProjection.h"
#include "map/uTimeline.h"
#include "TestSupport.h"
#include "uStrings.h"
#include "viewer/uSidebarTexts.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerTimeline.h"

namespace {

constexpr std::int64_t MsPerHour = 3'600'000;

// Wall-clock milliseconds of a civil date and time.
std::int64_t Wall(int year, int month, int day, int hour = 0, int minute = 0)
{
    // Days from 1970-01-01 counted by a plain loop, independent of the code under test.
    auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    // Lengths for a common year; the leap day is added in the month loop below.
    const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::int64_t days = 0;
    for (int y = 1970; y < year; ++y) days += leap(y) ? 366 : 365;
    // At most one of the two year loops runs. 1969-12-30 gives -365 for the year, +334 for January
    // to November and +29 for the day, so -2 days.
    for (int y = year; y < 1970; ++y) days -= leap(y) ? 366 : 365;
    // The leap day counts only once February has been passed, so 29 February itself is not
    // shifted: 2024-03-01 comes out as 31 + 29 = 60 days after New Year.
    for (int m = 1; m < month; ++m) days += monthDays[m - 1] + (m == 2 && leap(year) ? 1 : 0);
    days += day - 1;
    return days * MsPerDay + hour * MsPerHour + minute * 60'000;
}

// The offset is stored beside the wall-clock time and never applied to it. Without the last two
// arguments the photo has a time but no known offset.
TCaptureTime Time(std::int64_t wallMs, std::int32_t offsetMinutes = 0, bool hasOffset = false)
{
    TCaptureTime t;
    t.LocalMs = wallMs;
    t.OffsetMinutes = offsetMinutes;
    t.HasOffset = hasOffset;
    // A default TCaptureTime{} stands for "no time" in these tests, so a usable one has to be
    // marked valid.
    t.Valid = true;
    return t;
}

// Returns the index under which GetPhoto finds the photo again. With positioned set only the flag
// changes; a test that needs real coordinates fills them in afterwards.
int AddPhoto(TPinshotList& photos, const TCaptureTime& time, bool positioned = false)
{
    auto photo = std::make_unique<TPinshot>();
    photo->CaptureTime = time;
    photo->HasPosition = positioned;
    return photos.Add(std::move(photo));
}

// Photos of a night in Central Europe around each daylight-saving change,
// with the offsets their cameras wrote.
void AddPhotosAroundDstChanges(TPinshotList& photos)
{
    AddPhoto(photos, Time(Wall(2024, 3, 30, 23, 30), 60, true));  // Saturday, winter time
    AddPhoto(photos, Time(Wall(2024, 3, 31, 0, 30), 60, true));   // Sunday 00:30 (23:30 UTC before)
    AddPhoto(photos, Time(Wall(2024, 3, 31, 3, 30), 120, true));  // Sunday, summer time (01:30 UTC)
    AddPhoto(photos, Time(Wall(2024, 3, 31, 23, 59), 120, true));
    AddPhoto(photos, Time(Wall(2024, 4, 1, 0, 0), 120, true));    // Monday
    // Same wall clock, one hour apart in UTC (00:30 and 01:30). Both belong to 27 October, which
    // with the 23:00 photo below makes three.
    AddPhoto(photos, Time(Wall(2024, 10, 27, 2, 30), 120, true));  // the repeated hour, first time
    AddPhoto(photos, Time(Wall(2024, 10, 27, 2, 30), 60, true));   // and second time
    AddPhoto(photos, Time(Wall(2024, 10, 27, 23, 0)));             // no offset: as written
}

TEST(Timeline, BucketsAreCalendarUnitsOfTheWallClockAcrossDaylightSavingChanges)
{
    TPinshotList photos;
    AddPhotosAroundDstChanges(photos);
    AddPhoto(photos, TCaptureTime{});  // no time: in no bucket
    TTimeline timeline;
    timeline.Reset(photos);

    const TTimeBuckets days = timeline.Buckets(TTimeUnit::Day);
    // 2 days of March, 184 from April to September and 27 of October make 212. Days without photos
    // get a bucket too, so the index follows the calendar.
    ASSERT_EQ(days.size(), 212u);  // 2024-03-30 .. 2024-10-27
    EXPECT_EQ(days[0], (TTimeBucket{Wall(2024, 3, 30), Wall(2024, 3, 31), 1}));
    // 00:30, 03:30 and 23:59 on the wall clock. Grouping by UTC would push the 00:30 photo back to
    // 30 March and pull in the one from 1 April 00:00, which is 22:00 UTC the day before.
    EXPECT_EQ(days[1], (TTimeBucket{Wall(2024, 3, 31), Wall(2024, 4, 1), 3}));
    // The photo at exactly midnight belongs to the bucket that starts there, not to the one that
    // ends there.
    EXPECT_EQ(days[2], (TTimeBucket{Wall(2024, 4, 1), Wall(2024, 4, 2), 1}));
    EXPECT_EQ(days.back(), (TTimeBucket{Wall(2024, 10, 27), Wall(2024, 10, 28), 3}));
    for (const TTimeBucket& b : days) EXPECT_EQ(b.EndMs - b.StartMs, MsPerDay);  // no 23- or 25-hour day

    const TTimeBuckets weeks = timeline.Buckets(TTimeUnit::Week);  // from Monday
    // From 25 March to 21 October are 210 days, so 30 steps of a week and 31 buckets.
    ASSERT_EQ(weeks.size(), 31u);  // 2024-03-25 .. 2024-10-21
    // The first bucket starts on its Monday, five days before the first photo, and holds the one
    // photo of Saturday and the three of Sunday.
    EXPECT_EQ(weeks[0], (TTimeBucket{Wall(2024, 3, 25), Wall(2024, 4, 1), 4}));
    EXPECT_EQ(weeks[1], (TTimeBucket{Wall(2024, 4, 1), Wall(2024, 4, 8), 1}));
    EXPECT_EQ(weeks.back(), (TTimeBucket{Wall(2024, 10, 21), Wall(2024, 10, 28), 3}));

    const TTimeBuckets months = timeline.Buckets(TTimeUnit::Month);
    ASSERT_EQ(months.size(), 8u);
    EXPECT_EQ(months[0], (TTimeBucket{Wall(2024, 3, 1), Wall(2024, 4, 1), 4}));
    EXPECT_EQ(months[1], (TTimeBucket{Wall(2024, 4, 1), Wall(2024, 5, 1), 1}));
    // July, a month without photos between two that have some.
    EXPECT_EQ(months[4].Count, 0);
    EXPECT_EQ(months.back(), (TTimeBucket{Wall(2024, 10, 1), Wall(2024, 11, 1), 3}));

    // An empty range means no restriction, yet the ninth photo, the one without a time, is still
    // not counted.
    EXPECT_EQ(timeline.CountIn({}), 8);
    EXPECT_EQ(timeline.CountIn({Wall(2024, 3, 31), Wall(2024, 4, 1)}), 3);
}

TEST(Timeline, UnitIsTheFinestThatFitsTheWidth)
{
    // Each case holds the first and last photo time, the width in pixels and the unit expected at
    // 3 pixels per bucket. 33 days need 33 * 3 = 99 pixels, so at 98 the unit turns to weeks. The
    // 252 months from 2004 to 2024 would need 756 pixels, but no coarser unit follows, so months
    // stay.
    const struct {
        const char* name;
        std::int64_t first, last;
        std::int32_t width;
        TTimeUnit expected;
    } cases[] = {
        {"three days", Wall(2024, 5, 1, 8), Wall(2024, 5, 3, 20), 100, TTimeUnit::Day},
        {"one photo", Wall(2024, 5, 1, 8), Wall(2024, 5, 1, 8), 3, TTimeUnit::Day},
        {"33 days in exactly 99 pixels", Wall(2024, 5, 1), Wall(2024, 6, 2, 23), 99, TTimeUnit::Day},
        {"33 days in 98 pixels", Wall(2024, 5, 1), Wall(2024, 6, 2, 23), 98, TTimeUnit::Week},
        {"two months", Wall(2024, 5, 1), Wall(2024, 6, 30), 100, TTimeUnit::Week},
        {"two years", Wall(2023, 1, 1), Wall(2024, 12, 31), 100, TTimeUnit::Month},
        {"twenty years, too many months", Wall(2004, 1, 1), Wall(2024, 12, 31), 100, TTimeUnit::Month},
        {"before 1970", Wall(1969, 12, 30), Wall(1970, 1, 2), 12, TTimeUnit::Day},
    };
    for (const auto& c : cases) {
        TPinshotList photos;
        AddPhoto(photos, Time(c.first));
        AddPhoto(photos, Time(c.last));
        TTimeline timeline;
        timeline.Reset(photos);
        EXPECT_EQ(timeline.UnitFor(c.width, 3), c.expected) << c.name;
    }
    // 31 December 1969 is a Wednesday, so its week begins two days earlier, at a negative time.
    EXPECT_EQ(UnitStart(Wall(1969, 12, 31, 5), TTimeUnit::Week), Wall(1969, 12, 29));  // a Monday before 1970
    EXPECT_EQ(UnitStart(Wall(2024, 2, 29, 5), TTimeUnit::Month), Wall(2024, 2, 1));
    EXPECT_EQ(NextUnitStart(Wall(2024, 2, 29, 5), TTimeUnit::Month), Wall(2024, 3, 1));
    // December has to carry into the next year.
    EXPECT_EQ(NextUnitStart(Wall(2024, 12, 31), TTimeUnit::Month), Wall(2025, 1, 1));
}

TEST(Timeline, DragSnapsToWholeBucketsAndStepsMoveTheRangeByItsLength)
{
    TPinshotList photos;
    AddPhoto(photos, Time(Wall(2024, 5, 1, 12)));
    AddPhoto(photos, Time(Wall(2024, 5, 10, 12)));
    TTimeline timeline;
    timeline.Reset(photos);
    const TTimeBuckets days = timeline.Buckets(TTimeUnit::Day);  // 10 days over 100..200: 10 px each
    // 100 pixels for 10 days: 3 May starts two days in, at 100 + 2 * 10 = 120, and pixel 125 lies
    // half a day further.
    const TTimelineAxis axis = AxisOf(days, 100, 200);
    EXPECT_EQ(XAtTime(axis, Wall(2024, 5, 3)), 120);
    EXPECT_EQ(TimeAtX(axis, 125), Wall(2024, 5, 3, 12));

    // A press without movement still selects the whole bucket under it.
    EXPECT_EQ(RangeFromDrag(days, axis, 125, 125), (TTimeRange{Wall(2024, 5, 3), Wall(2024, 5, 4)}));
    // Dragged from right to left: pixel 115 lies in 2 May and 141 in 5 May. Both days are taken
    // whole, so the range ends at the start of 6 May.
    EXPECT_EQ(RangeFromDrag(days, axis, 141, 115), (TTimeRange{Wall(2024, 5, 2), Wall(2024, 5, 6)}));
    // Positions beyond the axis are held to the first and last bucket.
    EXPECT_EQ(RangeFromDrag(days, axis, -50, 900), (TTimeRange{Wall(2024, 5, 1), Wall(2024, 5, 11)}));

    const struct {
        TTimeRange range;
        std::int32_t steps;
        TTimeRange expected;
    } steps[] = {
        {{Wall(2024, 5, 2), Wall(2024, 5, 6)}, 1, {Wall(2024, 5, 6), Wall(2024, 5, 10)}},
        {{Wall(2024, 5, 2), Wall(2024, 5, 6)}, -1, {Wall(2024, 4, 28), Wall(2024, 5, 2)}},
        {{Wall(2024, 1, 1), Wall(2024, 2, 1)}, 1, {Wall(2024, 2, 1), Wall(2024, 3, 1)}},   // January, then February
        {{Wall(2024, 2, 1), Wall(2024, 3, 1)}, -1, {Wall(2024, 1, 1), Wall(2024, 2, 1)}},
        {{Wall(2024, 11, 1), Wall(2025, 1, 1)}, 1, {Wall(2025, 1, 1), Wall(2025, 3, 1)}},  // two months
        {{}, 1, {}},
    };
    // A range of whole months moves by months, not by its number of days: January plus its own 31
    // days would end on 3 March instead of 1 March. Other ranges move by their length, so the new
    // one adjoins the old, and the empty range stays empty.
    for (const auto& c : steps) EXPECT_EQ(StepRange(c.range, c.steps), c.expected) << c.range.StartMs;
}

TEST(Timeline, PhotosOutsideTheRangeLeaveClustersAndAreDimmed)
{
    TPinshotList photos;
    TMapView view;
    view.Zoom = 12;
    view.Area = {0, 0, 1000, 700};
    // The view is centred on the photos' coordinates, which puts them at the middle of the 1000 x
    // 700 area, pixel (500, 350). The dimmed point and the hit test below rely on that.
    view.CenterX = LonToX(11.575, 12);
    view.CenterY = LatToY(48.137, 12);
    TGeoOptions options;
    options.ShowThumbnails = PreviewOff;
    for (int day = 1; day <= 5; ++day) {  // five photos on one spot, one a day
        const int i = AddPhoto(photos, Time(Wall(2024, 5, day, 12)), true);
        photos.GetPhoto(i).Latitude = 48.137;
        photos.GetPhoto(i).Longitude = 11.575;
    }
    // Index 5, on the same spot as the others but without a time.
    const int untimed = AddPhoto(photos, TCaptureTime{}, true);
    photos.GetPhoto(untimed).Latitude = 48.137;
    photos.GetPhoto(untimed).Longitude = 11.575;
    TMarkerScene scene{photos, options, view};
    TMarkerPlacements placements;
    TMarkerClusters clusters;

    // Without a range nothing is filtered, so the untimed photo joins the cluster as its sixth
    // member.
    BuildMarkerLayout(scene, {}, placements, clusters);
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].Members.size(), 6u);
    EXPECT_TRUE(DimmedPhotoPoints(scene).empty());

    scene.Range = {Wall(2024, 5, 2), Wall(2024, 5, 4)};  // two of the days: too few for a cluster
    BuildMarkerLayout(scene, {}, placements, clusters);
    // Placements run parallel to the photo list, so their flags show which photos were placed:
    // indices 1 and 2, taken at noon on 2 and 3 May.
    std::vector<bool> placed;
    for (const TMarkerPlacement& p : placements) placed.push_back(p.Valid);
    EXPECT_EQ(placed, (std::vector<bool>{false, true, true, false, false, false}));
    const TMarkerPoints dimmed = DimmedPhotoPoints(scene);
    ASSERT_EQ(dimmed.size(), 4u);  // three days outside and the photo without a time
    EXPECT_EQ(dimmed[0], (TMarkerPoint{500, 350}));
    // Photos 3 to 5 lie on the same pixel and come later in the list, but the result is 2, the
    // later of the two that are in range.
    EXPECT_EQ(PhotoAtPoint(scene, {500, 350}, {}), 2);  // a dimmed photo is never hit
}

TEST(Timeline, TracksAreCutToTheRangeWherePointsHaveTimes)
{
    const std::int64_t t0 = Wall(2024, 5, 1, 10);  // UTC
    TTrack track;
    track.DisplayName = u"ride.gpx";
    track.Lines = {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}, {{7, 7}, {8, 8}}};
    // One time for each point, in UTC: points 1 to 6 have 10:00, 11:00, none, 13:00, 14:00 and
    // 15:00. The second line has no times at all.
    track.LineTimes = {{t0, t0 + MsPerHour, NoTrackTime, t0 + 3 * MsPerHour, t0 + 4 * MsPerHour, t0 + 5 * MsPerHour},
                       {NoTrackTime, NoTrackTime}};
    track.Waypoints = {{{9, 9}, u"summit"}};
    // Each point's latitude is its number, so the latitudes alone tell which points survived and
    // in which line.
    auto lats = [](const TTrack& t) {
        std::vector<std::vector<double>> out;
        for (const auto& line : t.Lines) {
            out.emplace_back();
            for (const TGeoPoint& p : line) out.back().push_back(p.Latitude);
        }
        return out;
    };
    using L = std::vector<std::vector<double>>;
    // Local 12:00..14:00 at +02:00 is 10:00..12:00 UTC: points 1 and 2, the untimed 3 stays with them.
    const TTrack cut = ClipTrackToRange(track, {Wall(2024, 5, 1, 12), Wall(2024, 5, 1, 14, 30)}, 120);
    // The end, 14:30 local, is 12:30 UTC, before point 4 at 13:00. The line without times is kept
    // whole, since nothing places it outside the range.
    EXPECT_EQ(lats(cut), (L{{1, 2, 3}, {7, 8}}));
    // The times must be cut together with the points, or they would no longer match by index.
    EXPECT_EQ(cut.LineTimes[0], (std::vector<std::int64_t>{t0, t0 + MsPerHour, NoTrackTime}));
    EXPECT_EQ(cut.Waypoints.size(), 1u);
    // A range that skips the middle splits the line.
    const TTrack split = ClipTrackToRange(track, {Wall(2024, 5, 1, 12), Wall(2024, 5, 1, 13)}, 60);
    // At 60 minutes the range is 11:00..12:00 UTC. Point 1 is too early, point 2 lies exactly on
    // the start and counts, and the untimed point 3 follows its predecessor.
    EXPECT_EQ(lats(split), (L{{2, 3}, {7, 8}}));
    EXPECT_EQ(lats(ClipTrackToRange(track, {}, 0)), lats(track));
    // A track with no times cannot be judged by date, so even a range years later leaves it
    // complete.
    TTrack untimed = track;
    untimed.LineTimes.clear();
    EXPECT_EQ(lats(ClipTrackToRange(untimed, {Wall(2030, 1, 1), Wall(2030, 1, 2)}, 0)), lats(track));
}

TEST(Timeline, ViewerCountsPhotosInRangeAndCutsItsTracks)
{
    TTestWindow window(800, 600);
    TViewerState s;
    s.Wnd = window.Handle();
    s.SidebarVisible = false;
    // The numbers make the texts below come out: 1233 + 1 photos on 2 and 3 May are the 1,234 in
    // range, and 4443 more plus one without a time give 5,678 in all.
    for (int i = 0; i < 1233; ++i) AddPhoto(*s.Photos, Time(Wall(2024, 5, 2, 12), 120, true), true);
    AddPhoto(*s.Photos, Time(Wall(2024, 5, 3, 12), 120, true), true);
    for (int i = 0; i < 4443; ++i) AddPhoto(*s.Photos, Time(Wall(2024, 5, 20, 12), 60, true));
    AddPhoto(*s.Photos, TCaptureTime{});
    TTrack track;
    track.Lines = {{{1, 1}, {2, 2}}};
    track.LineTimes = {{Wall(2024, 5, 2, 10), Wall(2024, 5, 20, 10)}};
    s.Photos->Tracks.push_back(track);
    // Comes after the photos are added, because the offset for the tracks is taken from theirs:
    // 4443 say 60 minutes, 1234 say 120.
    ResetTimeline(s, 0);
    EXPECT_EQ(s.Timeline.TrackOffsetMinutes, 60);  // most photos say +01:00

    TRect map;
    GetMapClientRect(s, map);
    // The map gives up the bottom of the window, and the strip takes exactly that height.
    EXPECT_EQ(map.Bottom, 600 - TimelineHeight);
    const TRect strip = TimelineStripRect(s);
    EXPECT_EQ(std::vector<int>({strip.Left, strip.Top, strip.Right, strip.Bottom}),
              std::vector<int>({20, 600 - TimelineHeight, 800, 600}));
    const std::vector<TTimelineBar> bars = TimelineBars(s, TimelineStripRect(s));
    EXPECT_EQ(s.Timeline.Unit, TTimeUnit::Day);
    // Bars exist only for days with photos, although 2 to 20 May spans 19 days.
    ASSERT_EQ(bars.size(), 3u);  // days 2, 3 and 20
    // 20 May has the most photos and so fills the strip's height apart from the padding above and
    // below.
    EXPECT_EQ(bars[2].Height, TimelineHeight - 2 * TimelinePadding);

    EXPECT_EQ(RangeCountText(s), u"");
    s.Timeline.DragStartX = bars[0].Left;
    // True means the range changed. From the bar of 2 May into the bar of 3 May covers both days,
    // so the range ends at 4 May; one pixel further selects the same days and gives false.
    EXPECT_TRUE(DragTimelineTo(s, bars[1].Left + 2));
    EXPECT_EQ(s.Timeline.Range, (TTimeRange{Wall(2024, 5, 2), Wall(2024, 5, 4)}));
    EXPECT_FALSE(DragTimelineTo(s, bars[1].Left + 3));  // the same buckets
    EXPECT_EQ(RangeCountText(s), u"1,234 of 5,678 photos in range");
    EXPECT_NE(StatusBarText(s).find(u"1,234 of 5,678 photos in range"), std::u16string::npos);
    s.GermanUI = true;
    EXPECT_EQ(RangeCountText(s), u"1.234 von 5.678 Fotos im Zeitraum");
    // The range ends at the start of 4 May, but the text names the last day included, 3 May.
    EXPECT_EQ(RangeDatesText(s.Timeline.Range, true), u"02.05.2024 \u2013 03.05.2024");
    EXPECT_EQ(RangeDatesText(s.Timeline.Range, false), u"2024-05-02 \u2013 2024-05-03");
    ASSERT_EQ(ShownTracks(s).at(0).Lines.size(), 1u);  // 2 May 10:00 UTC is 11:00 at +01:00, in range
    // The second point, on 20 May, is cut away, leaving a line of a single point.
    EXPECT_EQ(ShownTracks(s).at(0).Lines[0].size(), 1u);

    // Two days forward gives 4 and 5 May, where no photo was taken; the range may move to an empty
    // stretch.
    EXPECT_TRUE(StepTimelineRange(s, 1));
    EXPECT_EQ(s.Timeline.Range, (TTimeRange{Wall(2024, 5, 4), Wall(2024, 5, 6)}));
    EXPECT_EQ(RangeCountText(s), u"0 von 5.678 Fotos im Zeitraum");

    EXPECT_TRUE(SetTimelineRange(s, {}));
    // Comparing addresses shows that without a range the list's own tracks are handed out, not a
    // cut copy.
    EXPECT_EQ(&ShownTracks(s), &s.Photos->Tracks);
    // Hiding the strip gives its height back to the map.
    s.Timeline.Visible = false;
    GetMapClientRect(s, map);
    EXPECT_EQ(map.Bottom, 600);
}

}  // namespace
