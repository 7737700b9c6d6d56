// A top-down 32-bit DIB section selected into a memory DC, for reading back
// what GDI code drew. Windows only.
#pragma once

#include <windows.h>

#include <cstdint>

class TTestFrame {
public:
    TTestFrame(int width, int height, std::uint32_t fill = 0);
    ~TTestFrame();
    TTestFrame(const TTestFrame&) = delete;
    TTestFrame& operator=(const TTestFrame&) = delete;

    HDC DC() const { return dc_; }
    // The pixel as stored: 0xAARRGGBB, the top byte as GDI left it.
    std::uint32_t Pixel(int x, int y) const;
    // The pixel as a COLORREF.
    COLORREF At(int x, int y) const;
    // How many pixels have this colour.
    int Count(COLORREF color) const;

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};
