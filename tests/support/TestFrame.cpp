#ifdef _WIN32
#include "TestFrame.h"

#include <algorithm>

TTestFrame::TTestFrame(int width, int height, std::uint32_t fill)
    : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr))
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    bitmap_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    if (bits_) std::fill(bits_, bits_ + static_cast<std::size_t>(width) * height, fill);
}

TTestFrame::~TTestFrame()
{
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

std::uint32_t TTestFrame::Pixel(int x, int y) const
{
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
