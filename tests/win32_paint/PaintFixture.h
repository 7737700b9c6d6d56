// A viewer state on a real window painted into a memory bitmap, for tests
// that read the frame back pixel by pixel.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "map/uMarkerLayout.h"
#include "map/uProjection.h"
#include "PhotoFixtures.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "uMapPaint.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerState.h"

inline constexpr int Width = 800;
inline constexpr int Height = 600;
inline constexpr COLORREF SelectedDot = RGB(0x02, 0xCC, 0xFD);

inline std::string Hex(COLORREF c)
{
    char text[16];
    snprintf(text, sizeof text, "%06lX", static_cast<unsigned long>(c));
    return text;
}

// A viewer state on a real 800 x 600 window: default settings, sidebar hidden
// (the map area starts at x = 20), no tiles, no text layers, light theme.
struct TPaintFixture {
    TTestWindow window{Width, Height};
    TViewerState s;
    TTestFrame frame{Width, Height};

    TPaintFixture()
    {
        s.Options = TGeoOptions{};
        s.Wnd = window.Handle();
        s.SidebarVisible = false;
        s.Options.UseTiles = false;
        s.Options.ShowGridWhenNoTiles = false;
        s.Options.ShowCoords = false;
        s.Options.ShowScale = false;
        s.Options.ColorTheme = 1;
        s.Zoom = 13;
        s.CenterX = LonToX(11.5, 13);
        s.CenterY = LatToY(48.1, 13);
    }
    // A positioned photo at screen offset (dx, dy) from the map centre.
    int AddPhotoAt(int dx, int dy, const char16_t* name = u"IMG_0001.JPG")
    {
        AddTestPhoto(*s.Photos, {name, YToLat(s.CenterY + dy, s.Zoom), XToLon(s.CenterX + dx, s.Zoom)});
        return s.Photos->Count() - 1;
    }
    TRect MapR() const { return TRect{20, 0, Width, Height}; }
    TMarkerPlacements Layout() const
    {
        TMarkerPlacements placements;
        TMarkerClusters clusters;
        BuildMarkerLayout(MarkerSceneOf(s, MapR()), {}, placements, clusters);
        return placements;
    }
    void Paint() { DrawViewer(s, frame.DC()); }
};
