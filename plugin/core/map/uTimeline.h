// The date filter: photos counted per calendar day, week or month of their
// capture times, the range picked on the timeline strip, and which photos and
// track points lie in it. Every time here is on the wall-clock axis of
// TCaptureTime::LocalMs (the time as the photo shows it), so a calendar day is
// always 24 hours long, also across a daylight-saving change.
#pragma once

#include <cstdint>
#include <vector>

#include "model/uPinshotTypes.h"
#include "model/uTrack.h"

inline constexpr std::int64_t MsPerDay = 86'400'000;

enum class TTimeUnit : std::uint8_t { Day, Week, Month };  // weeks start on Monday

// Wall-clock times from StartMs up to, not including, EndMs; empty (no filter)
// unless EndMs > StartMs.
struct TTimeRange {
    std::int64_t StartMs = 0;
    std::int64_t EndMs = 0;
    bool Active() const { return EndMs > StartMs; }
    bool operator==(const TTimeRange&) const = default;
};

struct TCivilDate {
    std::int32_t Year = 1970;
    std::int32_t Month = 1;  // 1..12
    std::int32_t Day = 1;    // 1..31
};
// The calendar date of wall-clock time ms.
TCivilDate CivilDateOf(std::int64_t ms);

// Start of the day, Monday or first of the month that holds wall-clock time ms.
std::int64_t UnitStart(std::int64_t ms, TTimeUnit unit);
// Start of the unit after the one that holds ms.
std::int64_t NextUnitStart(std::int64_t ms, TTimeUnit unit);

// Without an active range every photo is in it; with one, a photo is in it
// when its capture time is. Photos without a time lie outside every range.
bool PhotoInRange(const TPinshot& photo, const TTimeRange& range);

struct TTimeBucket {
    std::int64_t StartMs = 0;
    std::int64_t EndMs = 0;
    std::int32_t Count = 0;
    bool operator==(const TTimeBucket&) const = default;
};
using TTimeBuckets = std::vector<TTimeBucket>;

// The capture times of one photo list, sorted once; every question after that
// costs a binary search per answer, not a pass over the photos.
class TTimeline {
public:
    void Reset(const TPinshotList& photos);
    bool Empty() const { return times_.empty(); }
    // Photos with a capture time in range (all with a time when none is active).
    std::int32_t CountIn(const TTimeRange& range) const;
    // Every unit from the first photo's to the last photo's, empty ones too;
    // none for an empty timeline.
    TTimeBuckets Buckets(TTimeUnit unit) const;
    // The finest unit whose buckets get at least minBarWidth of width pixels
    // each; Month when none does.
    TTimeUnit UnitFor(std::int32_t width, std::int32_t minBarWidth) const;

private:
    std::vector<std::int64_t> times_;  // LocalMs of the photos with a time, ascending
};

// The strip's horizontal axis: the buckets' span over Left..Right, linear in time.
struct TTimelineAxis {
    std::int64_t StartMs = 0;
    std::int64_t EndMs = 0;
    std::int32_t Left = 0;
    std::int32_t Right = 0;
};
// The axis over buckets, which must not be empty.
TTimelineAxis AxisOf(const TTimeBuckets& buckets, std::int32_t left, std::int32_t right);
std::int32_t XAtTime(const TTimelineAxis& axis, std::int64_t ms);
std::int64_t TimeAtX(const TTimelineAxis& axis, std::int32_t x);
// The whole buckets a drag from x0 to x1 touches (either direction), clamped
// to the axis; buckets must not be empty.
TTimeRange RangeFromDrag(const TTimeBuckets& buckets, const TTimelineAxis& axis, std::int32_t x0, std::int32_t x1);
// The range moved by its own length, later for steps > 0: by whole months when
// it runs from one first of a month to another, else by its duration.
TTimeRange StepRange(const TTimeRange& range, std::int32_t steps);

// The offset to put track times (UTC) on the photos' wall-clock axis: the
// offset most of the photos state, else fallbackMinutes.
std::int32_t TrackTimeOffsetMinutes(const TPinshotList& photos, std::int32_t fallbackMinutes);
// The track with each line cut to its runs of points in range, track times
// shifted by offsetMinutes; points without a time stay, and so do the
// waypoints. A track without times, or no active range, stays whole.
TTrack ClipTrackToRange(const TTrack& track, const TTimeRange& range, std::int32_t offsetMinutes);
