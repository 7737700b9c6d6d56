// The viewer's timeline strip: where it lies, its bars, the range a drag or a
// key picks on it, and the photos and tracks that range leaves shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map/uTimeline.h"
#include "model/uGeometry.h"
#include "viewer/uViewerState.h"

// Sizes in 96-DPI pixels, scaled to the viewer's DPI.
inline constexpr std::int32_t TimelineHeight = 28;   // the whole strip
inline constexpr std::int32_t TimelinePadding = 4;   // around the bars
inline constexpr std::int32_t TimelineMinBarWidth = 3;

// One bar of the strip: screen columns Left..Right (exclusive) and its height.
struct TTimelineBar {
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    std::int32_t Height = 0;
    bool InRange = false;  // no range is active, or the bar's unit lies in it
};

// A new photo list: sorts its capture times, forgets the range and shows the
// strip as "showTimeline" says. Track times go onto the wall clock with the
// offset most photos state, else with localOffsetMinutes (the system's).
void ResetTimeline(TViewerState& s, std::int32_t localOffsetMinutes);
// The strip's height at the viewer's DPI; 0 when hidden or no photo has a time.
std::int32_t TimelineStripHeight(const TViewerState& s);
// Below the map area, as wide as it; empty when the strip does not show.
TRect TimelineStripRect(const TViewerState& s);
// The bars' axis over the strip rectangle r (inside its padding).
TTimelineAxis TimelineAxisIn(const TViewerState& s, const TRect& r);
// Fits the unit and buckets to the strip's width when it changed; a pass over
// buckets, never over the photos.
void FitTimelineBuckets(const TViewerState& s);
// The bars of the fitted buckets in r, several buckets in one pixel column
// merged into one bar of the highest; at most one bar per column.
std::vector<TTimelineBar> TimelineBars(const TViewerState& s, const TRect& r);
// Sets the date filter and cuts the tracks to it; false when it was already set.
bool SetTimelineRange(TViewerState& s, const TTimeRange& range);
// A drag on the strip from its start to x: the whole buckets it touches.
bool DragTimelineTo(TViewerState& s, std::int32_t x);
// The range moved by its own length (later for steps > 0); false without a range.
bool StepTimelineRange(TViewerState& s, std::int32_t steps);
// The tracks as the map shows them: cut to the range while one is active.
const TTrackList& ShownTracks(const TViewerState& s);
// "2024-03-01 – 2024-03-31" (German "01.03.2024 – 31.03.2024"): the range's
// first and last day; empty without one.
std::u16string RangeDatesText(const TTimeRange& range, bool german);
