// Thumbnails as real GDI bitmaps, the shell path, and the posted messages.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <algorithm>

#include "ImageFixtures.h"
#include "model/uSeams.h"
#include "PhotoFixtures.h"
#include "SeamsGuard.h"
#include "TestSupport.h"
#include "thumbnails/uThumbnails.h"
#include "thumbnails/uThumbnailWorkers.h"
#include "uShellThumbnail.h"
#include "uStrings.h"
#include "viewer/uViewerMessages.h"

TEST(Win32Thumbnails, ShellWithoutProviderGivesNoneQuietly)
{
    TTempDir dir;
    const std::u16string heic = dir.File(u"photo.heic");
    ASSERT_TRUE(WriteFileBytes(heic, Bytes("not really a HEIF file")));
    for (const auto& path : {heic, dir.File(u"missing.mp4")}) {
        TDecodedImage image{1, 1, {0}};
        if (CreateShellThumbnail(path, 64, image)) continue;  // a system with a provider after all
        EXPECT_EQ(image.Width, 0);
        EXPECT_TRUE(image.Pixels.empty());
    }

    // The calling thread's COM state is left as it was: still uninitialised.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr)) CoUninitialize();
}

TEST(Win32Thumbnails, WorkersPostOneReadyMessageToTheWindow)
{
    TSeamsGuard guard(Seams());
    Seams().ShellThumbnail = &CreateShellThumbnail;
    TTempDir dir;
    TTestWindow wnd(100, 100);
    ASSERT_NE(wnd.Handle(), 0u) << "no window without a display";
    const std::size_t before = ThumbnailMemoryInUse();
    {
        TPinshotList photos;
        TGeoOptions options;
        options.ShowThumbnails = 1;
        options.ThumbnailWorkers = 3;
        options.ThumbnailSize = 24;
        const auto jpeg = EncodeJpeg(40, 30, SolidPixels(40, 30, 0xFF808080));
        for (int i = 0; i < 6; ++i) {
            const std::u16string name = i == 3 ? u"clip.mp4" : u"p" + U16(std::to_string(i)) + u".jpg";
            const TPinshot& photo = AddTestPhoto(photos, {name.c_str(), 1, 2}, dir.Path());
            if (i != 3) {
                ASSERT_TRUE(WriteFileBytes(photo.FileName, jpeg));
            }
        }
        TThumbnailNotice notice;
        TThumbnailJob job(photos, options, [&](int index) { notice.Post(wnd.Handle(), WM_THUMBNAIL_READY, index); });
        job.WaitFor();

        const auto messages = TakePostedMessages(wnd.Handle());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Msg, WM_THUMBNAIL_READY);
        EXPECT_EQ(messages[0].LParam, 0);
        for (int i : {0, 1, 2, 4, 5}) EXPECT_NE(photos.GetPhoto(i).Thumbnail.load(), nullptr) << i;
    }
    EXPECT_EQ(ThumbnailMemoryInUse(), before);

    EXPECT_FALSE(plat::PostWindowMessage(0, WM_THUMBNAIL_READY, 0, 0));
}
