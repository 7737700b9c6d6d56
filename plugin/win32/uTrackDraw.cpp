#include "uTrackDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "map/uMapView.h"
#include "map/uProjection.h"
#include "uGdiObjects.h"
#include "uHaloText.h"
#include "viewer/uViewerMap.h"

namespace {

constexpr int WaypointHalfSide = 4;
// Screen coordinates are kept inside what GDI takes on every system.
constexpr double MaxScreenCoordinate = 100'000'000;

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

// Draws the parts of line that may show as polylines of consecutive points.
void DrawLine(HDC dc, const TMapView& view, const TPixelLine& line, const RECT& clip, std::vector<POINT>& run)
{
    run.clear();
    auto flush = [&] {
        if (run.size() >= 2) Polyline(dc, run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    POINT previous = line.empty() ? POINT{} : ScreenPoint(view, line.front());
    for (std::size_t i = 1; i < line.size(); ++i) {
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

void DrawWaypoints(const TViewerState& s, HDC dc, const TMapView& view, const RECT& clip, COLORREF color,
                   const TMapColors& colors)
{
    const TBrush brush = SolidBrush(color);
    const TPen pen = SolidPen(1, colors.HaloColor);
    const TSelection selectedBrush(dc, brush.Get());
    const TSelection selectedPen(dc, pen.Get());
    for (const TTrack& track : s.Photos->Tracks)
        for (const TWaypoint& w : track.Waypoints) {
            const POINT p = ScreenPoint(
                view, {LonToX(w.Position.Longitude, view.Zoom), LatToY(w.Position.Latitude, view.Zoom)});
            if (p.x < clip.left || p.x > clip.right || p.y < clip.top || p.y > clip.bottom) continue;
            const int half = ScaleForDpi(WaypointHalfSide, s.Dpi);
            Rectangle(dc, p.x - half, p.y - half, p.x + half + 1, p.y + half + 1);
            DrawHaloText(dc, p.x + half + ScaleForDpi(4, s.Dpi), p.y - ScaleForDpi(7, s.Dpi), w.Name, colors.TextColor,
                         colors.HaloColor, s.Dpi);
        }
}

}  // namespace

COLORREF TrackColor(const TViewerState& s, bool dark) { return dark ? s.Options.TrackColorDark : s.Options.TrackColor; }

void DrawTracks(const TViewerState& s, HDC dc, const TRect& mapR, const TMapColors& colors, bool dark)
{
    if (!s.Photos || s.Photos->Tracks.empty()) return;
    const TMapView view = MapViewOf(s, mapR);
    const int width = ScaleForDpi(std::clamp(s.Options.TrackWidth, 1, 12), s.Dpi);
    const RECT clip{mapR.Left - width, mapR.Top - width, mapR.Right + width, mapR.Bottom + width};
    const COLORREF color = TrackColor(s, dark);
    {
        const TPen pen = SolidPen(width, color);
        const TSelection selected(dc, pen.Get());
        std::vector<POINT> run;
        for (const TPixelLine& line : s.TrackLines.Lines(s.Photos->Tracks, view.Zoom))
            DrawLine(dc, view, line, clip, run);
    }
    DrawWaypoints(s, dc, view, clip, color, colors);
}
