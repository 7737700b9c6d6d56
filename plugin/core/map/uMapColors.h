// The drawing palette of one map paint, light or dark.
#pragma once

#include <cstdint>

using TColorRef = std::uint32_t;  // 0x00BBGGRR, as a Windows COLORREF

constexpr TColorRef RGBColor(int r, int g, int b)
{
    return static_cast<TColorRef>(r) | (static_cast<TColorRef>(g) << 8) | (static_cast<TColorRef>(b) << 16);
}

struct TMapColors {
    TColorRef BgColor = 0;         // client area below the status bar, first fill
    TColorRef MapBgColor = 0;      // map area where no tile is drawn
    TColorRef GridColor = 0;       // dotted grid
    TColorRef LabelBgColor = 0;    // help overlay box
    TColorRef BorderColor = 0;     // thumbnail frames, connectors, spider legs, help box border
    TColorRef TextColor = 0;       // all text, scale bar line
    TColorRef HaloColor = 0;       // halo around text and lines
    TColorRef DotBgColor = 0;      // fill of photo dots and cluster circles
    TColorRef DotBorderColor = 0;  // outline of photo dots and cluster circles
};

// The system colours the light palette takes over.
struct TSystemColors {
    TColorRef Window = RGBColor(255, 255, 255);
    TColorRef WindowText = RGBColor(0, 0, 0);
    TColorRef BtnFace = RGBColor(240, 240, 240);
};

TMapColors MapColorsFor(bool dark, const TSystemColors& system);
