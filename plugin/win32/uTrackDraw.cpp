#include "uTrackDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "map/uMapView.h"
#include "map/uProjection.h"
#include "tracks/uWaypointLabels.h"
#include "uGdiObjects.h"
#include "uHaloText.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerMessages.h"
#include "viewer/uViewerTimeline.h"

namespace {

constexpr int WaypointHalfSide = 4;
// Screen coordinates are kept inside what GDI takes on every system.
constexpr double MaxScreenCoordinate = 100'000'000;
// Line points handed to GDI per paint; lines with more that may show are
// decimated by stride, so that a hostile line cannot hold the paint.
constexpr std::size_t MaxDrawnLinePoints = 50'000;

POINT ScreenPoint(const TMapView& view, const TPixelPoint& p)
{
    const double x = std::clamp(view.ToScreenX(p.X), -MaxScreenCoordinate, MaxScreenCoordinate);
    const double y = std::clamp(view.ToScreenY(p.Y), -MaxScreenCoordinate, MaxScreenCoordinate);
    return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
}

bool SegmentMayShow(const POINT& a, const POINT& b, const RECT& clip)
{
    return std::max(a.x, b.x) >= clip.left && std::min(a.x, b.x) <= clip.right && std::max(a.y, b.y) >= clip.top &&
           std::min(a.y, b.y) <= clip.bottom;
}

// Segments of line that may show.
std::size_t ShowingSegments(const TMapView& view, const TPixelLine& line, const RECT& clip)
{
    std::size_t count = 0;
    POINT previous = line.empty() ? POINT{} : ScreenPoint(view, line.front());
    for (std::size_t i = 1; i < line.size(); ++i) {
        const POINT current = ScreenPoint(view, line[i]);
        if (SegmentMayShow(previous, current, clip)) ++count;
        previous = current;
    }
    return count;
}

// The point after i when taking every stride-th point and the last; size
// after the last.
std::size_t NextPoint(std::size_t i, std::size_t stride, std::size_t size)
{
    return i + 1 == size ? size : std::min(i + stride, size - 1);
}

// Draws the parts of line that may show as polylines of consecutive points,
// taking every stride-th point and the last.
void DrawLine(HDC dc, const TMapView& view, const TPixelLine& line, const RECT& clip, std::size_t stride,
              std::vector<POINT>& run)
{
    if (line.size() < 2) return;
    run.clear();
    auto flush = [&] {
        if (run.size() >= 2) Polyline(dc, run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    POINT previous = ScreenPoint(view, line.front());
    for (std::size_t i = NextPoint(0, stride, line.size()); i < line.size(); i = NextPoint(i, stride, line.size())) {
        const POINT current = ScreenPoint(view, line[i]);
        if (SegmentMayShow(previous, current, clip)) {
            if (run.empty()) run.push_back(previous);
            run.push_back(current);
        } else {
            flush();
        }
        previous = current;
    }
    flush();
}

// Squares of the waypoints inside clip; a name only where it covers no name
// drawn before it and no marker drawn after it.
void DrawWaypoints(const TViewerState& s, HDC dc, const TMapView& view, const RECT& clip, COLORREF color,
                   const TMapColors& colors, const TCoverMap& markers)
{
    const TBrush brush = SolidBrush(color);
    const TPen pen = SolidPen(1, colors.HaloColor);
    const TSelection selectedBrush(dc, brush.Get());
    const TSelection selectedPen(dc, pen.Get());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    TLabelSpace labels(markers);
    for (const TTrack& track : s.Photos->Tracks)
        for (const TWaypoint& w : track.Waypoints) {
            const POINT p = ScreenPoint(
                view, {LonToX(w.Position.Longitude, view.Zoom), LatToY(w.Position.Latitude, view.Zoom)});
            if (p.x < clip.left || p.x > clip.right || p.y < clip.top || p.y > clip.bottom) continue;
            const int half = ScaleForDpi(WaypointHalfSide, s.Dpi);
            Rectangle(dc, p.x - half, p.y - half, p.x + half + 1, p.y + half + 1);
            if (w.Name.empty() || labels.Full()) continue;
            const int x = p.x + half + ScaleForDpi(4, s.Dpi), y = p.y - ScaleForDpi(7, s.Dpi);
            const int width = MeasureText(dc, w.Name);
            // The halo reaches two pixels around the text.
            const int halo = ScaleForDpi(2, s.Dpi);
            if (width > 0 && labels.Take({x - halo, y - halo, x + width + halo, y + metrics.tmHeight + halo}))
                DrawHaloText(dc, x, y, w.Name, colors.TextColor, colors.HaloColor, s.Dpi);
        }
}

}  // namespace

COLORREF TrackColor(const TViewerState& s, bool dark) { return dark ? s.Options.TrackColorDark : s.Options.TrackColor; }

void DrawTracks(const TViewerState& s, HDC dc, const TRect& mapR, const TMapColors& colors, bool dark,
                const TCoverMap& markers)
{
    if (!s.Photos || s.Photos->Tracks.empty()) return;
    const TMapView view = MapViewOf(s, mapR);
    const int width = ScaleForDpi(std::clamp(s.Options.TrackWidth, 1, 12), s.Dpi);
    const RECT clip{mapR.Left - width, mapR.Top - width, mapR.Right + width, mapR.Bottom + width};
    const COLORREF color = TrackColor(s, dark);
    {
        const TPen pen = SolidPen(width, color);
        const TSelection selected(dc, pen.Get());
        const auto& lines = s.TrackLines.Lines(ShownTracks(s), view.Zoom, [wnd = s.Wnd] {
            plat::PostWindowMessage(wnd, WM_TRACK_LINES_READY, 0, 0);
        });
        std::size_t showing = 0;
        for (const TPixelLine& line : lines) showing += ShowingSegments(view, line, clip);
        const std::size_t stride = std::max<std::size_t>(1, (showing + MaxDrawnLinePoints - 1) / MaxDrawnLinePoints);
        std::vector<POINT> run;
        for (const TPixelLine& line : lines) DrawLine(dc, view, line, clip, stride, run);
    }
    DrawWaypoints(s, dc, view, clip, color, colors, markers);
}
