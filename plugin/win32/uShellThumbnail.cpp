#include "uShellThumbnail.h"

#include <windows.h>
#include <shobjidl.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "uGdiObjects.h"

namespace {

class TComApartment {
public:
    TComApartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~TComApartment()
    {
        if (initialised_) CoUninitialize();
    }
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;

private:
    bool initialised_;
};

class TImageFactory {
public:
    TImageFactory() = default;
    ~TImageFactory()
    {
        if (Ptr) Ptr->Release();
    }
    TImageFactory(const TImageFactory&) = delete;
    TImageFactory& operator=(const TImageFactory&) = delete;

    IShellItemImageFactory* Ptr = nullptr;
};

class TShellBitmap {
public:
    TShellBitmap() = default;
    ~TShellBitmap()
    {
        if (Handle) DeleteObject(Handle);
    }
    TShellBitmap(const TShellBitmap&) = delete;
    TShellBitmap& operator=(const TShellBitmap&) = delete;

    HBITMAP Handle = nullptr;
};

// The pixels of the shell's bitmap, unchanged, top row first.
bool ReadShellPixels(HBITMAP source, TDecodedImage& image)
{
    BITMAP bm {};
    if (GetObjectW(source, sizeof bm, &bm) != sizeof bm || bm.bmWidth <= 0 || bm.bmHeight == 0) return false;
    const int w = bm.bmWidth;
    const int h = std::abs(bm.bmHeight);
    BITMAPINFO bi = TopDownBitmapInfo32(w, h);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    TWindowDC screen(nullptr);
    if (!screen.Get() ||
        GetDIBits(screen.Get(), source, 0, static_cast<UINT>(h), pixels.data(), &bi, DIB_RGB_COLORS) != h)
        return false;
    image = TDecodedImage{w, h, std::move(pixels)};
    return true;
}

}  // namespace

bool CreateShellThumbnail(const std::u16string& fileName, int maxSize, TDecodedImage& image)
{
    image = TDecodedImage{};
    if (maxSize <= 0) return false;
    TComApartment com;
    TImageFactory factory;
    if (FAILED(SHCreateItemFromParsingName(WideText(fileName), nullptr,
                                           IID_PPV_ARGS(&factory.Ptr))))
        return false;
    TShellBitmap bitmap;
    if (FAILED(factory.Ptr->GetImage(SIZE {maxSize, maxSize}, SIIGBF_THUMBNAILONLY, &bitmap.Handle)) ||
        !bitmap.Handle)
        return false;
    return ReadShellPixels(bitmap.Handle, image);
}
