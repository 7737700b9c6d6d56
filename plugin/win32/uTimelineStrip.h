// The timeline strip above the status bar: its painting, and the mouse
// gestures that pick the date filter on it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "map/uMapColors.h"
#include "model/uGeometry.h"
#include "viewer/uViewerState.h"

// The strip's bars, the picked range and its dates; nothing when it is hidden.
void DrawTimelineStrip(const TViewerState& s, HDC dc, const TMapColors& colors, bool dark);
// The dots of the photos the date filter dims, under the markers.
void DrawDimmedPhotos(const TViewerState& s, HDC dc, const TRect& mapR, const TMapColors& colors);

// Mouse gestures on the strip; each returns false, doing nothing, when the
// gesture is not the strip's.
bool TimelineButtonDown(TViewerState& s, TPoint p);  // starts a drag that picks a range
bool TimelineMouseMove(TViewerState& s, TPoint p);
bool TimelineButtonUp(TViewerState& s);
bool TimelineDoubleClick(TViewerState& s, TPoint p);  // clears the range
// The mouse went to another window during a drag: the range stays as dragged.
void EndTimelineDrag(TViewerState& s);

// Keys: shows or hides the strip; moves the range by its own length.
void ToggleTimeline(TViewerState& s);
void StepTimeline(TViewerState& s, std::int32_t steps);
