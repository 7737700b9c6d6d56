// Thumbnails as real GDI bitmaps, the shell path, and the posted messages.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <algorithm>

#include "ImageFixtures.h"
#include "PhotoFixtures.h"
#include "TestSupport.h"
#include "uShellThumbnail.h"
#include "uStrings.h"
#include "uViewerState.h"

TEST(Win32Thumbnails, ThumbnailsAreTopDownDibSections)
{
    TDecodedImage image{8, 4, {}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) image.Pixels.push_back(0xFF800000u | static_cast<std::uint32_t>(y) << 8 | x);
    int w = 0, h = 0;
    const plat::TBitmapHandle bitmap = ThumbnailFromImage(image, 4, w, h);
    ASSERT_NE(bitmap, 0u);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);

    DIBSECTION ds {};
    ASSERT_EQ(GetObjectW(reinterpret_cast<HBITMAP>(bitmap), sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBmih.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(ds.dsBmih.biWidth, 4);
    EXPECT_EQ(ds.dsBm.bmHeight, 2);
    EXPECT_EQ(ds.dsBmih.biBitCount, 32);
    EXPECT_EQ(ds.dsBmih.biCompression, static_cast<DWORD>(BI_RGB));
    ASSERT_NE(ds.dsBm.bmBits, nullptr);
    const auto* bits = static_cast<const std::uint32_t*>(ds.dsBm.bmBits);  // top row first
    EXPECT_EQ(bits[0], 0xFF800000u);
    EXPECT_EQ(bits[7], 0xFF800000u | 2u << 8 | 6u);  // last pixel: source (6, 2)
    plat::DeleteBitmap(bitmap);

    TTempDir dir;
    const std::u16string photo = dir.File(u"PHOTO.JPEG");
    ASSERT_TRUE(WriteFileBytes(photo, EncodeJpeg(40, 30, SolidPixels(40, 30, 0xFF808080), 100)));
    const plat::TBitmapHandle thumb = CreateThumb(photo, 24, true, w, h);
    ASSERT_NE(thumb, 0u);
    std::vector<std::uint32_t> pixels;
    int bw = 0, bh = 0;
    ASSERT_TRUE(plat::ReadBitmap32(thumb, bw, bh, pixels));
    EXPECT_EQ(bw, 24);
    EXPECT_EQ(bh, 18);
    EXPECT_EQ(h, 18);
    EXPECT_NEAR(static_cast<int>(pixels[100] & 0xFF), 0x80, 3);
    EXPECT_EQ(pixels[100] >> 24, 0xFFu);
    plat::DeleteBitmap(thumb);
}

TEST(Win32Thumbnails, ShellWithoutProviderGivesNoneQuietly)
{
    TTempDir dir;
    const std::u16string heic = dir.File(u"photo.heic");
    ASSERT_TRUE(WriteFileBytes(heic, Bytes("not really a HEIF file")));
    const long before = plat::LiveBitmapCount();
    for (const auto& path : {heic, dir.File(u"missing.mp4")}) {
        int w = -1, h = -1;
        const plat::TBitmapHandle bitmap = CreateShellThumbnail(path, 64, w, h);
        if (bitmap) {
            plat::DeleteBitmap(bitmap);  // a system with a provider after all
            continue;
        }
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    EXPECT_EQ(plat::LiveBitmapCount(), before);

    // The calling thread's COM state is left as it was: still uninitialised.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr)) CoUninitialize();
}

TEST(Win32Thumbnails, WorkersPostReadyMessagesToTheWindow)
{
    const TShellThumbnailFunc saved = ShellThumbnail;
    ShellThumbnail = &CreateShellThumbnail;
    TTempDir dir;
    TTestWindow wnd(100, 100);
    ASSERT_NE(wnd.Handle(), 0u) << "no window without a display";
    const long before = plat::LiveBitmapCount();
    {
        TViewerState s;
        s.Wnd = wnd.Handle();
        s.Options.ShowThumbnails = 1;
        s.Options.ThumbnailWorkers = 3;
        s.Options.ThumbnailSize = 24;
        const auto jpeg = EncodeJpeg(40, 30, SolidPixels(40, 30, 0xFF808080));
        for (int i = 0; i < 6; ++i) {
            const std::u16string name = i == 3 ? u"clip.mp4" : u"p" + U16(std::to_string(i)) + u".jpg";
            const TPinshot& photo = AddTestPhoto(*s.Photos, {name.c_str(), 0, 0, false}, dir.Path());
            if (i != 3) {
                ASSERT_TRUE(WriteFileBytes(photo.FileName, jpeg));
            }
        }
        StartThumbnailWorkers(s);
        for (auto& w : s.ThumbnailThreads) w->WaitFor();

        std::vector<std::uintptr_t> ready;
        for (const auto& m : TakePostedMessages(wnd.Handle())) {
            EXPECT_EQ(m.Msg, WM_THUMBNAIL_READY);
            EXPECT_EQ(m.LParam, 0);
            ready.push_back(m.WParam);
        }
        std::sort(ready.begin(), ready.end());
        const bool shellMadeOne = s.Photos->GetPhoto(3).Thumbnail.load() != 0;
        std::vector<std::uintptr_t> expected = {0, 1, 2, 4, 5};
        if (shellMadeOne) expected.insert(expected.begin() + 3, 3);
        EXPECT_EQ(ready, expected);
    }
    EXPECT_EQ(plat::LiveBitmapCount(), before);
    ShellThumbnail = saved;

    EXPECT_FALSE(plat::PostWindowMessage(0, WM_THUMBNAIL_READY, 0, 0));
}
