/*
 * Paints the timeline strip and turns mouse and key input into changes of the date range held in
 * s.Timeline. A press on the strip sets Dragging and captures the mouse; moves then extend the
 * range until the button goes up or the capture is lost. The range functions report whether
 * anything changed, and only then does RangeChanged refresh the status bar and repaint.
 */
#include "uTimelineStrip.h"

#include <algorithm>

#include "map/uMarkerLayout.h"
#include "uGdiObjects.h"
#include "uHaloText.h"
#include "uStatusBar.h"
#include "uTCLink.h"
#include "uViewerCommands.h"
#include "uWinHelpers.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerTimeline.h"

namespace {

// The picked range behind the bars.
constexpr COLORREF DarkRangeColor = RGB(45, 62, 80);
constexpr COLORREF LightRangeColor = RGB(204, 228, 247);

void Fill(HDC dc, const RECT& r, COLORREF color)
{
    const TBrush brush = SolidBrush(color);
    if (brush) FillRect(dc, &r, brush.Get());
}

// Repaints the map and strip and shows the new count in the status bar.
void RangeChanged(TViewerState& s)
{
    ForgetHoveredPhoto(s);
    UpdateStatusBar(s);
    Repaint(s);
}

}  // namespace

// Paints back to front: background, top line, picked range, bars, then the dates, so that the text
// stays readable over the bars.
void DrawTimelineStrip(const TViewerState& s, HDC dc, const TMapColors& colors, bool dark)
{
    const TRect strip = TimelineStripRect(s);
    if (strip.Right <= strip.Left || strip.Bottom <= strip.Top) return;
    const RECT area = AsRECT(strip);
    Fill(dc, area, colors.BgColor);
    Fill(dc, RECT{area.left, area.top, area.right, area.top + 1}, colors.GridColor);
    const TTimeRange& range = s.Timeline.Range;
    const std::vector<TTimelineBar> bars = TimelineBars(s, strip);
    const TTimelineAxis axis = TimelineAxisIn(s, strip);
    // Starts one pixel below the top edge so that the separator line stays visible across the
    // range.
    if (range.Active())
        Fill(dc, RECT{XAtTime(axis, range.StartMs), area.top + 1, XAtTime(axis, range.EndMs), area.bottom},
             dark ? DarkRangeColor : LightRangeColor);
    const int base = strip.Bottom - ScaleForDpi(TimelinePadding, s.Dpi);
    const COLORREF inColor = range.Active() ? s.Options.SelectedDotColor : colors.DotBorderColor;
    const TBrush inBrush = SolidBrush(inColor), outBrush = SolidBrush(colors.GridColor);
    for (const TTimelineBar& bar : bars) {
        // Bars grow upwards from base: with base 500 and Height 12 the rectangle runs from 488 to
        // 500, and FillRect leaves out row 500 itself.
        const RECT r{bar.Left, base - bar.Height, bar.Right, base};
        FillRect(dc, &r, bar.InRange ? inBrush.Get() : outBrush.Get());
    }
    if (range.Active())
        DrawHaloText(dc, strip.Left + ScaleForDpi(TimelinePadding * 2, s.Dpi), strip.Top + ScaleForDpi(TimelinePadding, s.Dpi),
                     RangeDatesText(range, s.GermanUI), colors.TextColor, colors.HaloColor, s.Dpi);
}

void DrawDimmedPhotos(const TViewerState& s, HDC dc, const TRect& mapR, const TMapColors& colors)
{
    const TMarkerPoints points = DimmedPhotoPoints(MarkerSceneOf(s, mapR));
    if (points.empty()) return;
    // Grey, without box or name: there, but not among the photos shown.
    const TBrush brush = SolidBrush(colors.GridColor);
    const TPen pen = SolidPen(1, colors.GridColor);
    const TSelection selectedBrush(dc, brush.Get());
    const TSelection selectedPen(dc, pen.Get());
    for (const TMarkerPoint& p : points) {
        const TRect r = PhotoDotRect(p.X, p.Y, s.Dpi);
        Ellipse(dc, r.Left, r.Top, r.Right, r.Bottom);
    }
}

bool TimelineButtonDown(TViewerState& s, TPoint p)
{
    if (!PointInRect(TimelineStripRect(s), p)) return false;
    s.Timeline.Dragging = true;
    s.Timeline.DragStartX = p.X;
    // With the capture, moves and the button release still arrive when the pointer leaves the
    // window.
    SetCapture(AsHwnd(s.Wnd));
    // The press already counts as a drag to its own position, so the range can change before the
    // mouse moves.
    if (DragTimelineTo(s, p.X)) RangeChanged(s);
    return true;
}

bool TimelineMouseMove(TViewerState& s, TPoint p)
{
    if (!s.Timeline.Dragging) return false;
    // Only X counts, so a drag goes on when the pointer strays above or below the strip.
    if (DragTimelineTo(s, p.X)) RangeChanged(s);
    return true;
}

bool TimelineButtonUp(TViewerState& s)
{
    if (!s.Timeline.Dragging) return false;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; a handler that runs
    // then finds the drag already over.
    s.Timeline.Dragging = false;
    ReleaseCapture();
    return true;
}

// Does not release the capture, since by then it belongs to another window.
void EndTimelineDrag(TViewerState& s) { s.Timeline.Dragging = false; }

bool TimelineDoubleClick(TViewerState& s, TPoint p)
{
    if (!PointInRect(TimelineStripRect(s), p)) return false;
    // The first click of the pair has already gone through TimelineButtonDown and may have picked
    // a range; the empty range replaces it. Dragging stays off, so the release that follows is not
    // taken by the strip.
    if (SetTimelineRange(s, {})) RangeChanged(s);
    return true;
}

void ToggleTimeline(TViewerState& s)
{
    s.Timeline.Visible = !s.Timeline.Visible;
    // Ends a drag in progress, so later moves are no longer taken by the strip; the picked range
    // itself is kept.
    s.Timeline.Dragging = false;
    ScheduleViewportSync(s);
    Repaint(s);
}

void StepTimeline(TViewerState& s, std::int32_t steps)
{
    if (StepTimelineRange(s, steps)) RangeChanged(s);
}
