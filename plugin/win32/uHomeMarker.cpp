/*
 * Places, hit-tests and draws the home marker and stores a new home position. Drawing and
 * hit-testing share HomeMarkerRect, so a click meets the marker where it was painted. SetHome
 * changes the state only after the position has been saved.
 */
#include "uHomeMarker.h"

#include "map/uHomeGeometry.h"
#include "map/uMarkerLayout.h"
#include "settings/uOptions.h"
#include "uGdiObjects.h"
#include "uShellSeams.h"
#include "viewer/uViewerMap.h"


namespace {

constexpr COLORREF HomeBlue = RGB(13, 64, 166);
constexpr COLORREF HomeWhite = RGB(255, 255, 255);

}  // namespace

bool HomeMarkerRect(const TViewerState& s, const TRect& mapR, TRect& marker, int& x, int& y, int& dpi)
{
    if (!s.Options.HomeValid) return false;
    dpi = s.Dpi;
    return HomeMarkerGeometry(MapViewOf(s, mapR), s.Options, dpi, marker, x, y);
}

bool HomeHit(const TViewerState& s, TPoint p, const TRect& mapR)
{
    TRect marker;
    int x = 0, y = 0, dpi = 0;
    // The point must lie in the map area too, as drawing clips the marker to it.
    return PointInRect(mapR, p) && HomeMarkerRect(s, mapR, marker, x, y, dpi) && PointInRect(marker, p);
}

void DrawHome(const TViewerState& s, HDC dc, const TRect& mapR)
{
    TRect marker;
    int x = 0, y = 0, dpi = 96;
    if (!HomeMarkerRect(s, mapR, marker, x, y, dpi)) return;
    // Declared first and so restored last, after the selections are undone; this also removes the
    // clipping set below.
    const TSavedDC saved(dc);
    if (!saved.Saved()) return;
    IntersectClipRect(dc, mapR.Left, mapR.Top, mapR.Right, mapR.Bottom);
    const auto scale = [dpi](int v) { return ScaleForDpi(v, dpi); };
    const TBrush white = SolidBrush(HomeWhite);
    const TPen blue = SolidPen(std::max(1, scale(2)), HomeBlue);
    if (!white || !blue) return;
    {
        const TSelection brush(dc, white.Get());
        // The null pen leaves the white backing without an outline.
        const TSelection pen(dc, GetStockObject(NULL_PEN));
        RoundRect(dc, marker.Left, marker.Top, marker.Right, marker.Bottom, scale(6), scale(6));
    }
    // Stays selected to the end, so that roof and walls share one outline; the inner scope ends
    // the white brush's selection first.
    const TSelection pen(dc, blue.Get());
    const POINT roof[3] = {{x - scale(8), y - scale(12)}, {x, y - scale(20)}, {x + scale(8), y - scale(12)}};
    Polyline(dc, roof, 3);
    {
        const TSelection hollow(dc, GetStockObject(NULL_BRUSH));
        // Rectangle leaves out its right and bottom edges, hence the + 1: at 96 DPI the walls span
        // x - 6 to x + 6. The null brush keeps the inside unfilled.
        Rectangle(dc, x - scale(6), y - scale(13), x + scale(6) + 1, y - scale(3) + 1);
    }
    // FillRect also excludes right and bottom, so the door ends on the same row as the walls, y -
    // 3 at 96 DPI.
    const RECT door{x - scale(2), y - scale(9), x + scale(2) + 1, y - scale(3) + 1};
    if (const TBrush doorBrush = SolidBrush(HomeBlue)) FillRect(dc, &door, doorBrush.Get());
}

bool SetHome(TViewerState& s, bool hasHome, double latitude, double longitude)
{
    // On failure the user gets a message and the old home stays in force.
    if (!ShellSeams().HomeSaver(hasHome, latitude, longitude)) {
        ShellSeams().HomeMessageBox(AsHwnd(s.Wnd),
                       s.GermanUI ? L"Die Heimatposition konnte nicht gespeichert werden."
                                  : L"The home position could not be saved.",
                       L"PinshotLister", MB_OK | MB_ICONERROR);
        return false;
    }
    s.SettingsFile = IniPath();  // a file the user may not write has moved
    s.Options.HomeValid = hasHome;
    // Without a home the coordinates passed in are ignored and zero is stored.
    s.Options.HomeLatitude = hasHome ? latitude : 0;
    s.Options.HomeLongitude = hasHome ? longitude : 0;
    InvalidateRect(AsHwnd(s.Wnd), nullptr, FALSE);
    return true;
}
