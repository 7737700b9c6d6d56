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

// The pixels of the shell's bitmap, unchanged, in a bitmap of our own kind, so
// that every thumbnail is a top-down 32-bit bitmap counted by LiveBitmapCount.
plat::TBitmapHandle CopyToBitmap32(HBITMAP source, int& width, int& height)
{
    BITMAP bm {};
    if (GetObjectW(source, sizeof bm, &bm) != sizeof bm || bm.bmWidth <= 0 || bm.bmHeight == 0) return 0;
    const int w = bm.bmWidth;
    const int h = std::abs(bm.bmHeight);
    BITMAPINFO bi = TopDownBitmapInfo32(w, h);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    TWindowDC screen(nullptr);
    if (!screen.Get() ||
        GetDIBits(screen.Get(), source, 0, static_cast<UINT>(h), pixels.data(), &bi, DIB_RGB_COLORS) != h)
        return 0;
    const plat::TBitmapHandle bitmap = plat::CreateBitmap32(w, h, pixels.data());
    if (!bitmap) return 0;
    width = w;
    height = h;
    return bitmap;
}

}  // namespace

plat::TBitmapHandle CreateShellThumbnail(const std::u16string& fileName, int maxSize, int& width, int& height)
{
    width = 0;
    height = 0;
    if (maxSize <= 0) return 0;
    TComApartment com;
    TImageFactory factory;
    if (FAILED(SHCreateItemFromParsingName(WideText(fileName), nullptr,
                                           IID_PPV_ARGS(&factory.Ptr))))
        return 0;
    TShellBitmap image;
    if (FAILED(factory.Ptr->GetImage(SIZE {maxSize, maxSize}, SIIGBF_THUMBNAILONLY, &image.Handle)) || !image.Handle)
        return 0;
    return CopyToBitmap32(image.Handle, width, height);
}
