// Owners of GDI objects and device-context states: every object is deleted,
// every selection undone and every context released in a destructor.
#pragma once

#include <windows.h>

#include <string_view>
#include <utility>

#include "uWinHelpers.h"
#include "viewer/uViewerState.h"

// An owned pen, brush, bitmap or font. Move-only.
template <typename THandleType>
class TGdiObject {
public:
    TGdiObject() = default;
    explicit TGdiObject(THandleType handle) : handle_(handle) {}
    ~TGdiObject()
    {
        if (handle_) DeleteObject(handle_);
    }
    TGdiObject(TGdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    TGdiObject& operator=(TGdiObject&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;

    THandleType Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    THandleType handle_ = nullptr;
};

using TPen = TGdiObject<HPEN>;
using TBrush = TGdiObject<HBRUSH>;
using TBitmap = TGdiObject<HBITMAP>;

// The description of a top-down 32-bit bitmap (one 0x00RRGGBB value a pixel).
inline BITMAPINFO TopDownBitmapInfo32(int width, int height)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// A top-down 32-bit DIB section; bits receives its pixels.
inline TBitmap CreateTopDownDib32(int width, int height, void*& bits)
{
    const BITMAPINFO bi = TopDownBitmapInfo32(width, height);
    return TBitmap(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
}

inline TPen SolidPen(int width, COLORREF color) { return TPen(CreatePen(PS_SOLID, width, color)); }
inline TBrush SolidBrush(COLORREF color) { return TBrush(CreateSolidBrush(color)); }

// A memory device context compatible with another one.
class TMemoryDC {
public:
    explicit TMemoryDC(HDC like) : dc_(CreateCompatibleDC(like)) {}
    ~TMemoryDC()
    {
        if (dc_) DeleteDC(dc_);
    }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;

    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

// The device context of a window's client area, or of the screen for a null
// window (GetDC / ReleaseDC).
class TWindowDC {
public:
    explicit TWindowDC(HWND wnd) : wnd_(wnd), dc_(GetDC(wnd)) {}
    ~TWindowDC()
    {
        if (dc_) ReleaseDC(wnd_, dc_);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;

    HDC Get() const { return dc_; }

private:
    HWND wnd_;
    HDC dc_;
};

// BeginPaint / EndPaint.
class TPaintDC {
public:
    explicit TPaintDC(HWND wnd) : wnd_(wnd), dc_(BeginPaint(wnd, &ps_)) {}
    ~TPaintDC() { EndPaint(wnd_, &ps_); }
    TPaintDC(const TPaintDC&) = delete;
    TPaintDC& operator=(const TPaintDC&) = delete;

    HDC Get() const { return dc_; }

private:
    HWND wnd_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// Keeps an object selected into a context for its lifetime; a null object
// selects nothing.
class TSelection {
public:
    TSelection(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
    ~TSelection()
    {
        if (Selected()) SelectObject(dc_, old_);
    }
    TSelection(const TSelection&) = delete;
    TSelection& operator=(const TSelection&) = delete;

    bool Selected() const { return old_ && old_ != HGDI_ERROR; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// SaveDC / RestoreDC.
class TSavedDC {
public:
    explicit TSavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~TSavedDC()
    {
        if (saved_) RestoreDC(dc_, saved_);
    }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

    bool Saved() const { return saved_ != 0; }

private:
    HDC dc_;
    int saved_;
};

// Sets the text colour and a transparent background until destroyed.
class TTextStyle {
public:
    TTextStyle(HDC dc, COLORREF color)
        : dc_(dc), oldColor_(SetTextColor(dc, color)), oldMode_(SetBkMode(dc, TRANSPARENT))
    {
    }
    ~TTextStyle()
    {
        if (oldColor_ != CLR_INVALID) SetTextColor(dc_, oldColor_);
        if (oldMode_) SetBkMode(dc_, oldMode_);
    }
    TTextStyle(const TTextStyle&) = delete;
    TTextStyle& operator=(const TTextStyle&) = delete;

private:
    HDC dc_;
    COLORREF oldColor_;
    int oldMode_;
};

inline int TextLength(std::u16string_view text) { return static_cast<int>(text.size()); }
inline RECT AsRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

// Width of text in dc's current font; -1 when it cannot be measured.
inline int MeasureText(HDC dc, std::u16string_view text)
{
    SIZE size{};
    return GetTextExtentPoint32W(dc, WideText(text), TextLength(text), &size) ? size.cx : -1;
}

// Fills wnd's whole client area in dc with one colour.
inline void FillClient(HWND wnd, HDC dc, COLORREF color)
{
    RECT client{};
    GetClientRect(wnd, &client);
    const TBrush brush = SolidBrush(color);
    if (brush) FillRect(dc, &client, brush.Get());
}
