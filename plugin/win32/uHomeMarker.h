// The home position: its icon on the map, hit testing and storing it.
#pragma once

#include <windows.h>

#include "viewer/uViewerState.h"

// True when a home is set and its icon lies within 24 scaled pixels of mapR;
// marker is the icon's rectangle, (x, y) the home point (the icon's
// bottom-centre anchor), dpi the viewer window's DPI.
bool HomeMarkerRect(const TViewerState& s, const TRect& mapR, TRect& marker, int& x, int& y, int& dpi);
// p lies in mapR and on the home icon.
bool HomeHit(const TViewerState& s, TPoint p, const TRect& mapR);
// Draws the house icon clipped to mapR.
void DrawHome(const TViewerState& s, HDC dc, const TRect& mapR);
// Saves the home (or removes it when hasHome is false) and then takes it into
// s.Options and repaints; on failure shows an error box and changes nothing.
bool SetHome(TViewerState& s, bool hasHome, double latitude, double longitude);
