/*
 * Lets GDI draw into memory that the test reads directly as 32-bit values, row by row from the
 * top.
 */
#ifdef _WIN32
#include "TestFrame.h"

#include <algorithm>

namespace {

TBitmap CreateFrameBitmap(int width, int height, std::uint32_t*& bits)
{
    void* pixels = nullptr;
    TBitmap bitmap = CreateTopDownDib32(width, height, pixels);
    bits = static_cast<std::uint32_t*>(pixels);
    return bitmap;
}

}  // namespace

// bits_ is declared before bitmap_, so its null initializer runs first and cannot wipe the pointer
// stored by CreateFrameBitmap.
TTestFrame::TTestFrame(int width, int height, std::uint32_t fill)
    : width_(width), height_(height), bitmap_(CreateFrameBitmap(width, height, bits_)),
      selected_(dc_.Get(), bitmap_.Get())
{
    if (bits_) std::fill(bits_, bits_ + static_cast<std::size_t>(width) * height, fill);
}

std::uint32_t TTestFrame::Pixel(int x, int y) const
{
    // GDI may batch drawing calls, so pending ones must finish before the memory is read.
    GdiFlush();
    return bits_[static_cast<std::size_t>(y) * width_ + x];
}

COLORREF TTestFrame::At(int x, int y) const
{
    const std::uint32_t v = Pixel(x, y);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

int TTestFrame::Count(COLORREF color) const
{
    int n = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) n += At(x, y) == color;
    return n;
}
#endif
