/*
 * Keeps the strip's buckets, the chosen range and the tracks cut to it together in s.Timeline.
 * Drawing and dragging first fit the buckets to the strip's width, then convert between time and
 * pixels through the same axis. A drag or a step sets its range through SetTimelineRange, which
 * cuts the tracks again and resets the track lines, so that ShownTracks agrees with the range.
 */
#include "viewer/uViewerTimeline.h"

#include <algorithm>
#include <cstdio>

#include "map/uMapView.h"

void ResetTimeline(TViewerState& s, std::int32_t localOffsetMinutes)
{
    TViewerTimeline& t = s.Timeline;
    t = TViewerTimeline{};
    t.Visible = s.Options.ShowTimeline;
    if (!s.Photos) return;
    t.Times.Reset(*s.Photos);
    t.TrackOffsetMinutes = TrackTimeOffsetMinutes(*s.Photos, localOffsetMinutes);
}

std::int32_t TimelineStripHeight(const TViewerState& s)
{
    return s.Timeline.Visible && !s.Timeline.Times.Empty() ? ScaleForDpi(TimelineHeight, s.Dpi) : 0;
}

TRect TimelineStripRect(const TViewerState& s)
{
    const std::int32_t height = TimelineStripHeight(s);
    if (height == 0) return {};
    TRect map;
    GetMapClientRect(s, map);
    // The maximum keeps the strip from getting a negative width when the map's right edge lies
    // left of the sidebar's.
    return {SidebarAreaWidth(s), map.Bottom, std::max(SidebarAreaWidth(s), map.Right), map.Bottom + height};
}

TTimelineAxis TimelineAxisIn(const TViewerState& s, const TRect& r)
{
    const std::int32_t pad = ScaleForDpi(TimelinePadding, s.Dpi);
    TTimelineAxis axis;
    if (!s.Timeline.Buckets.empty()) axis = AxisOf(s.Timeline.Buckets, r.Left + pad, r.Right - pad);
    return axis;
}

void FitTimelineBuckets(const TViewerState& s)
{
    const TViewerTimeline& t = s.Timeline;
    const TRect r = TimelineStripRect(s);
    const std::int32_t width = std::max(0, r.Right - r.Left - 2 * ScaleForDpi(TimelinePadding, s.Dpi));
    // Only the width tells whether the buckets are still current, so new Times need a fresh
    // TViewerTimeline, as in ResetTimeline; else the old photos' buckets would stay.
    if (width == t.BucketsWidth) return;
    t.BucketsWidth = width;
    const TTimeUnit unit = t.Times.UnitFor(width, ScaleForDpi(TimelineMinBarWidth, s.Dpi));
    // With the same unit the buckets hold at any width; only the axis stretches.
    if (unit == t.Unit && !t.Buckets.empty()) return;
    t.Unit = unit;
    t.Buckets = t.Times.Buckets(unit);
}

std::vector<TTimelineBar> TimelineBars(const TViewerState& s, const TRect& r)
{
    std::vector<TTimelineBar> bars;
    FitTimelineBuckets(s);
    const TTimeBuckets& buckets = s.Timeline.Buckets;
    if (buckets.empty()) return bars;
    const TTimelineAxis axis = TimelineAxisIn(s, r);
    const std::int32_t pad = ScaleForDpi(TimelinePadding, s.Dpi);
    const std::int32_t room = std::max(1, r.Bottom - r.Top - 2 * pad);
    // A bucket with photos makes this at least 1, and empty buckets are skipped before the
    // division.
    const std::int32_t most = std::max_element(buckets.begin(), buckets.end(), [](const auto& a, const auto& b) {
                                  return a.Count < b.Count;
                              })->Count;
    const TTimeRange& range = s.Timeline.Range;
    for (const TTimeBucket& b : buckets) {
        if (b.Count == 0) continue;
        TTimelineBar bar;
        bar.Left = XAtTime(axis, b.StartMs);
        // Leaves one free pixel before the next bar but keeps each at least one wide: times at x
        // 10 and 14 give 10..13, at 10 and 11 give 10..11.
        bar.Right = std::max(bar.Left + 1, XAtTime(axis, b.EndMs) - (b.EndMs - b.StartMs > 0 ? 1 : 0));
        // With room 20 and most 40, 10 photos give 5 pixels; 1 photo gives 0, raised to 1 so that
        // it stays visible.
        bar.Height = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::int64_t{b.Count} * room / most));
        bar.InRange = !range.Active() || (b.StartMs >= range.StartMs && b.EndMs <= range.EndMs);
        if (!bars.empty() && bar.Left < bars.back().Right) {
            TTimelineBar& last = bars.back();  // the same pixel column: one bar of the highest
            last.Right = std::max(last.Right, bar.Right);
            last.Height = std::max(last.Height, bar.Height);
            last.InRange = last.InRange || bar.InRange;
            continue;
        }
        bars.push_back(bar);
    }
    return bars;
}

bool SetTimelineRange(TViewerState& s, const TTimeRange& range)
{
    TViewerTimeline& t = s.Timeline;
    // Every inactive range becomes the default one, so that clearing twice counts as no change.
    const TTimeRange wanted = range.Active() ? range : TTimeRange{};
    if (wanted == t.Range) return false;
    t.Range = wanted;
    t.ClippedTracks.clear();
    // One entry for each track in the same order, so that indices match those of s.Photos->Tracks.
    if (wanted.Active() && s.Photos)
        for (const TTrack& track : s.Photos->Tracks)
            t.ClippedTracks.push_back(ClipTrackToRange(track, wanted, t.TrackOffsetMinutes));
    s.TrackLines.Reset();
    return true;
}

bool DragTimelineTo(TViewerState& s, std::int32_t x)
{
    FitTimelineBuckets(s);
    if (s.Timeline.Buckets.empty()) return false;
    const TTimelineAxis axis = TimelineAxisIn(s, TimelineStripRect(s));
    // Measured from the drag's start each time, so that moving back shrinks the range again.
    return SetTimelineRange(s, RangeFromDrag(s.Timeline.Buckets, axis, s.Timeline.DragStartX, x));
}

bool StepTimelineRange(TViewerState& s, std::int32_t steps)
{
    return s.Timeline.Range.Active() && SetTimelineRange(s, StepRange(s.Timeline.Range, steps));
}

const TTrackList& ShownTracks(const TViewerState& s)
{
    // Without an active range s.Photos must not be null. The clipped list is refilled by the next
    // range change.
    return s.Timeline.Range.Active() ? s.Timeline.ClippedTracks : s.Photos->Tracks;
}

namespace {

std::u16string DateText(std::int64_t ms, bool german)
{
    const TCivilDate d = CivilDateOf(ms);
    // Three ints of at most 11 characters, two separators and the terminator need 36 bytes.
    char text[40];
    if (german) std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.Day, d.Month, d.Year);
    else std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

std::u16string RangeDatesText(const TTimeRange& range, bool german)
{
    if (!range.Active()) return {};
    // EndMs is exclusive: a range ending at midnight on 1 April has 31 March as its last day.
    const std::u16string first = DateText(range.StartMs, german), last = DateText(range.EndMs - 1, german);
    return first == last ? first : first + u" \u2013 " + last;
}
