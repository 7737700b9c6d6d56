// A top-down 32-bit DIB section selected into a memory DC, for reading back
// what GDI code drew. Windows only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "uGdiObjects.h"

class TTestFrame {
public:
    TTestFrame(int width, int height, std::uint32_t fill = 0);

    HDC DC() const { return dc_.Get(); }
    // The pixel as stored: 0xAARRGGBB, the top byte as GDI left it.
    std::uint32_t Pixel(int x, int y) const;
    // The pixel as a COLORREF.
    COLORREF At(int x, int y) const;
    // How many pixels have this colour.
    int Count(COLORREF color) const;

private:
    int width_, height_;
    std::uint32_t* bits_ = nullptr;
    TBitmap bitmap_;
    TMemoryDC dc_{nullptr};
    TSelection selected_;
};
