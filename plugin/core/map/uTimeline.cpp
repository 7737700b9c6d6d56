/*
 * Turns capture times into calendar buckets, and a drag over their strip into a date range that
 * filters photos and clips tracks. Reset copies the usable times into a sorted list, which the
 * counts and buckets then search, so it has to run again when the photos change. AxisOf ties the
 * buckets to pixels, and RangeFromDrag goes back from pixels through the axis to whole buckets.
 * Ranges are half-open throughout, so neighbouring ones share no photo.
 */
#include "map/uTimeline.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/uCalendar.h"

namespace {

// Wall-clock times from year 1 to year 9999; a time outside lies on no timeline.
constexpr std::int64_t FirstTimelineMs = -62'135'596'800'000;
// Exclusive: the first millisecond of year 10000.
constexpr std::int64_t EndTimelineMs = 253'402'300'800'000;

// Rounds towards minus infinity, where plain division rounds towards zero. One millisecond before
// 1970 thus falls on day -1, not day 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Months since January of year 0 of the month holding ms.
std::int64_t MonthIndex(std::int64_t ms)
{
    const TCivilDate date = CivilDateOf(ms);
    return std::int64_t{date.Year} * 12 + date.Month - 1;
}

std::int64_t MonthIndexStart(std::int64_t index)
{
    // Undoes MonthIndex: 23640 is 1970 * 12 + 0, so January 1970. The floored remainder keeps the
    // month in 1..12 for negative indexes too.
    return DaysFromCivil(FloorDiv(index, 12), index - FloorDiv(index, 12) * 12 + 1, 1) * MsPerDay;
}

// Buckets of unit between the units of first and last, both included.
std::int64_t UnitCount(std::int64_t first, std::int64_t last, TTimeUnit unit)
{
    // Months differ in length, so they are counted by index instead of dividing a duration.
    if (unit == TTimeUnit::Month) return MonthIndex(last) - MonthIndex(first) + 1;
    const std::int64_t length = unit == TTimeUnit::Day ? MsPerDay : 7 * MsPerDay;
    return (UnitStart(last, unit) - UnitStart(first, unit)) / length + 1;
}

}  // namespace

TCivilDate CivilDateOf(std::int64_t ms)
{
    // Moves day 0 to 1 March of year 0. With years starting in March, the leap day comes last and
    // the month lengths follow one formula. An era is 400 years, or 146097 days.
    std::int64_t days = FloorDiv(ms, MsPerDay) + 719468;
    const std::int64_t era = FloorDiv(days, 146097);
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and five of them in a row hold 153 days. For ms 0, doy is 306,
    // so mp is 10, the month January and the day 306 - 306 + 1 = 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so their calendar year is one higher.
    return {static_cast<std::int32_t>(yoe + era * 400 + (month <= 2)), static_cast<std::int32_t>(month),
            static_cast<std::int32_t>(doy - (153 * mp + 2) / 5 + 1)};
}

std::int64_t UnitStart(std::int64_t ms, TTimeUnit unit)
{
    const std::int64_t day = FloorDiv(ms, MsPerDay);
    switch (unit) {
    case TTimeUnit::Day: break;
    // The inner term is the number of days since Monday: day 0 gives 3, so its week starts on day
    // -3.
    case TTimeUnit::Week: return (day - (day + 3 - FloorDiv(day + 3, 7) * 7)) * MsPerDay;  // 1970-01-01 was a Thursday
    case TTimeUnit::Month: return MonthIndexStart(MonthIndex(ms));
    }
    return day * MsPerDay;
}

std::int64_t NextUnitStart(std::int64_t ms, TTimeUnit unit)
{
    switch (unit) {
    case TTimeUnit::Day: break;
    case TTimeUnit::Week: return UnitStart(ms, unit) + 7 * MsPerDay;
    // Going through the month index carries December over into January of the next year.
    case TTimeUnit::Month: return MonthIndexStart(MonthIndex(ms) + 1);
    }
    return UnitStart(ms, unit) + MsPerDay;
}

bool PhotoInRange(const TPinshot& photo, const TTimeRange& range)
{
    if (!range.Active()) return true;
    const TCaptureTime& t = photo.CaptureTime;
    return t.Valid && t.LocalMs >= range.StartMs && t.LocalMs < range.EndMs;
}

void TTimeline::Reset(const TPinshotList& photos)
{
    times_.clear();
    times_.reserve(static_cast<std::size_t>(photos.Count()));
    for (int i = 0; i < photos.Count(); ++i) {
        const TCaptureTime& t = photos.GetPhoto(i).CaptureTime;
        // Buckets makes an entry for every unit between the first and last time, so one absurd
        // date would otherwise stretch it enormously.
        if (t.Valid && t.LocalMs >= FirstTimelineMs && t.LocalMs < EndTimelineMs) times_.push_back(t.LocalMs);
    }
    std::sort(times_.begin(), times_.end());
}

std::int32_t TTimeline::CountIn(const TTimeRange& range) const
{
    if (!range.Active()) return static_cast<std::int32_t>(times_.size());
    const auto first = std::lower_bound(times_.begin(), times_.end(), range.StartMs);
    // Both searches find the first time not below a bound, so a photo exactly at EndMs is left
    // out. Starting at first is valid because an active range ends after it starts.
    const auto end = std::lower_bound(first, times_.end(), range.EndMs);
    return static_cast<std::int32_t>(end - first);
}

TTimeBuckets TTimeline::Buckets(TTimeUnit unit) const
{
    TTimeBuckets buckets;
    if (times_.empty()) return buckets;
    buckets.reserve(static_cast<std::size_t>(UnitCount(times_.front(), times_.back(), unit)));
    auto from = times_.begin();
    for (std::int64_t start = UnitStart(times_.front(), unit); start <= times_.back();) {
        const std::int64_t end = NextUnitStart(start, unit);
        // Each bucket takes up where the previous one stopped, so every time is counted once and a
        // unit without photos gets 0.
        const auto to = std::lower_bound(from, times_.end(), end);
        buckets.push_back({start, end, static_cast<std::int32_t>(to - from)});
        from = to;
        start = end;
    }
    return buckets;
}

TTimeUnit TTimeline::UnitFor(std::int32_t width, std::int32_t minBarWidth) const
{
    if (times_.empty()) return TTimeUnit::Day;
    // 400 days at 4 pixels each need 1600; in a width of 800 they fall back to weeks, at most 58
    // of them, needing 232.
    for (TTimeUnit unit : {TTimeUnit::Day, TTimeUnit::Week})
        if (UnitCount(times_.front(), times_.back(), unit) * std::max(1, minBarWidth) <= width) return unit;
    return TTimeUnit::Month;
}

TTimelineAxis AxisOf(const TTimeBuckets& buckets, std::int32_t left, std::int32_t right)
{
    return {buckets.front().StartMs, buckets.back().EndMs, left, std::max(left, right)};
}

std::int32_t XAtTime(const TTimelineAxis& axis, std::int64_t ms)
{
    // The axis must have EndMs above StartMs, which AxisOf gives for non-empty buckets. Times
    // beyond either end are drawn at that end.
    const double share = static_cast<double>(ms - axis.StartMs) / static_cast<double>(axis.EndMs - axis.StartMs);
    return axis.Left + static_cast<std::int32_t>(std::lround(std::clamp(share, 0.0, 1.0) * (axis.Right - axis.Left)));
}

std::int64_t TimeAtX(const TTimelineAxis& axis, std::int32_t x)
{
    if (axis.Right <= axis.Left) return axis.StartMs;
    const double share = static_cast<double>(std::clamp(x, axis.Left, axis.Right) - axis.Left) / (axis.Right - axis.Left);
    const auto ms = axis.StartMs + static_cast<std::int64_t>(share * static_cast<double>(axis.EndMs - axis.StartMs));
    // The right edge maps to EndMs itself, which lies just past the last bucket; one millisecond
    // less stays inside it.
    return std::min(ms, axis.EndMs - 1);
}

TTimeRange RangeFromDrag(const TTimeBuckets& buckets, const TTimelineAxis& axis, std::int32_t x0, std::int32_t x1)
{
    const std::int64_t low = TimeAtX(axis, std::min(x0, x1)), high = TimeAtX(axis, std::max(x0, x1));
    const auto holding = [&](std::int64_t ms) {
        // Finds the first bucket starting after ms; the one before it holds ms.
        const auto after = std::upper_bound(buckets.begin(), buckets.end(), ms,
                                            [](std::int64_t t, const TTimeBucket& b) { return t < b.StartMs; });
        return after == buckets.begin() ? buckets.begin() : after - 1;
    };
    // Both ends widen to bucket borders, so a click with x0 equal to x1 still picks a whole
    // bucket.
    return {holding(low)->StartMs, holding(high)->EndMs};
}

TTimeRange StepRange(const TTimeRange& range, std::int32_t steps)
{
    if (!range.Active()) return range;
    const bool months = UnitStart(range.StartMs, TTimeUnit::Month) == range.StartMs &&
                        UnitStart(range.EndMs, TTimeUnit::Month) == range.EndMs;
    TTimeRange moved = range;
    if (months) {
        const std::int64_t length = MonthIndex(range.EndMs) - MonthIndex(range.StartMs);
        // Stepping March by one gives 1 April to 1 May, 30 days instead of March's 31, so the
        // range keeps covering whole months.
        moved = {MonthIndexStart(MonthIndex(range.StartMs) + steps * length),
                 MonthIndexStart(MonthIndex(range.EndMs) + steps * length)};
    } else {
        const std::int64_t shift = steps * (range.EndMs - range.StartMs);
        moved = {range.StartMs + shift, range.EndMs + shift};
    }
    // Never off the calendar: a step that would leave it keeps the range.
    return moved.StartMs >= FirstTimelineMs && moved.EndMs <= EndTimelineMs ? moved : range;
}

std::int32_t TrackTimeOffsetMinutes(const TPinshotList& photos, std::int32_t fallbackMinutes)
{
    std::vector<std::pair<std::int32_t, int>> counts;  // offset, photos; time zones are few
    for (int i = 0; i < photos.Count(); ++i) {
        const TCaptureTime& t = photos.GetPhoto(i).CaptureTime;
        if (!t.Valid || !t.HasOffset) continue;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == t.OffsetMinutes; });
        if (it == counts.end()) counts.emplace_back(t.OffsetMinutes, 1);
        else ++it->second;
    }
    // On a tie max_element returns the first maximum, so the offset met earliest in the photo list
    // wins.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? fallbackMinutes : most->first;
}

TTrack ClipTrackToRange(const TTrack& track, const TTimeRange& range, std::int32_t offsetMinutes)
{
    if (!range.Active() || track.LineTimes.empty()) return track;
    TTrack clipped;
    clipped.FileName = track.FileName;
    clipped.DisplayName = track.DisplayName;
    clipped.Waypoints = track.Waypoints;
    clipped.Status = track.Status;
    // The range is moved to UTC rather than every point to wall-clock time: with offset 120, a
    // range starting at midnight admits points from 22:00 UTC the day before.
    const std::int64_t shift = std::int64_t{offsetMinutes} * 60'000;
    for (std::size_t l = 0; l < track.Lines.size(); ++l) {
        const std::vector<TGeoPoint>& line = track.Lines[l];
        const std::vector<std::int64_t>* times = l < track.LineTimes.size() ? &track.LineTimes[l] : nullptr;
        std::vector<TGeoPoint> run;
        std::vector<std::int64_t> runTimes;
        const auto flush = [&] {
            // Consecutive points outside the range add no empty lines.
            if (!run.empty()) {
                clipped.Lines.push_back(std::move(run));
                clipped.LineTimes.push_back(std::move(runTimes));
            }
            // A moved-from vector has unspecified contents, so it is cleared before the next run.
            run.clear();
            runTimes.clear();
        };
        for (std::size_t p = 0; p < line.size(); ++p) {
            const std::int64_t t = times && p < times->size() ? (*times)[p] : NoTrackTime;
            const bool inside = t == NoTrackTime || (t >= range.StartMs - shift && t < range.EndMs - shift);
            if (!inside) {
                // Ending the run here keeps the line from bridging the gap: points in, out, in
                // become two lines.
                flush();
                continue;
            }
            run.push_back(line[p]);
            // NoTrackTime is stored too, so each run's times stay parallel to its points.
            runTimes.push_back(t);
        }
        // The run still open at the end of a line is closed here, so it never joins the next line.
        flush();
    }
    return clipped;
}
