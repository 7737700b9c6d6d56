// Thumbnails as real GDI bitmaps, the shell path, and the posted messages.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "ImageFixtures.h"
#include "model/uSeams.h"
#include "PhotoFixtures.h"
#include "SeamsGuard.h"
#include "TestSupport.h"
#include "uShellSeams.h"
#include "thumbnails/uThumbnails.h"
#include "thumbnails/uThumbnailWorkers.h"
#include "uShellThumbnail.h"
#include "uStrings.h"
#include "viewer/uViewerMessages.h"

// Runs the thumbnail path against real Windows calls: a shell lookup that yields no picture, a job
// whose workers load several photos and post to a window, and a provider that blocks past the
// deadline. The last two tests route Seams().ShellThumbnail through ShellThumbnailWithDeadline,
// and the last also puts StuckProvider beneath it. Both read ThumbnailMemoryInUse() first and
// compare it again once an inner scope has destroyed the job and the photo list, so that scope
// must end before the comparison.
TEST(Win32Thumbnails, ShellWithoutProviderGivesNoneQuietly)
{
    TTempDir dir;
    const std::u16string heic = dir.File(u"photo.heic");
    ASSERT_TRUE(WriteFileBytes(heic, Bytes("not really a HEIF file")));
    for (const auto& path : {heic, dir.File(u"missing.mp4")}) {
        // Starts as a 1 x 1 image with one pixel, so the checks below show that a failed call
        // clears it rather than leaving it untouched.
        TDecodedImage image{1, 1, {0}};
        if (CreateShellThumbnail(path, 64, image)) continue;  // a system with a provider after all
        EXPECT_EQ(image.Width, 0);
        EXPECT_TRUE(image.Pixels.empty());
    }

    // The calling thread's COM state is left as it was: still uninitialised.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_OK means this call did the initialising; COM left initialised on this thread would give
    // S_FALSE or RPC_E_CHANGED_MODE instead.
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr)) CoUninitialize();
}

TEST(Win32Thumbnails, WorkersPostOneReadyMessageToTheWindow)
{
    TSeamsGuard guard(Seams());
    Seams().ShellThumbnail = &ShellThumbnailWithDeadline;
    TTempDir dir;
    TTestWindow wnd(100, 100);
    ASSERT_NE(wnd.Handle(), 0u) << "no window without a display";
    const std::size_t before = ThumbnailMemoryInUse();
    {
        auto shared = std::make_shared<TPinshotList>();
        TPinshotList& photos = *shared;
        TGeoOptions options;
        options.ShowThumbnails = 1;
        options.ThumbnailWorkers = 3;
        options.ThumbnailSize = 24;
        const auto jpeg = EncodeJpeg(40, 30, SolidPixels(40, 30, 0xFF808080));
        for (int i = 0; i < 6; ++i) {
            // Photo 3 is named as a video and gets no file on disk, so the thumbnail check at the
            // end skips index 3.
            const std::u16string name = i == 3 ? u"clip.mp4" : u"p" + U16(std::to_string(i)) + u".jpg";
            const TPinshot& photo = AddTestPhoto(photos, {name.c_str(), 1, 2}, dir.Path());
            if (i != 3) {
                ASSERT_TRUE(WriteFileBytes(photo.FileName, jpeg));
            }
        }
        // The callback holds its own reference, so the notice lives as long as any copy of the
        // callback.
        auto notice = std::make_shared<TThumbnailNotice>();
        TThumbnailJob job(shared, options,
                          [notice, w = wnd.Handle()](int index) { notice->Post(w, WM_THUMBNAIL_READY, index); });
        // Without handling messages, which would take the one to check.
        ASSERT_TRUE(WaitLeavingMessages([&] { return job.Finished(); }, 30000));

        const auto messages = TakePostedMessages(wnd.Handle());
        // Five JPEGs become ready on three workers, yet one message waits in the queue, because
        // nobody has handled the first.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Msg, WM_THUMBNAIL_READY);
        EXPECT_EQ(messages[0].LParam, 0);
        for (int i : {0, 1, 2, 4, 5}) EXPECT_NE(photos.GetPhoto(i).Thumbnail.load(), nullptr) << i;
    }
    EXPECT_EQ(ThumbnailMemoryInUse(), before);

    // Win32 itself takes a null window as the calling thread's queue, so the wrapper has to report
    // failure for handle 0.
    EXPECT_FALSE(plat::PostWindowMessage(0, WM_THUMBNAIL_READY, 0, 0));
}

// A provider that never answers for "stuck.mp4" until released, and gives
// every other file an 8 x 8 image.
HANDLE ProviderReleased = nullptr;  // manual-reset event
std::atomic<int> ProviderCallsEnded{0};

bool StuckProvider(const std::u16string& fileName, int, TDecodedImage& image)
{
    if (fileName.ends_with(u"stuck.mp4")) WaitForSingleObject(ProviderReleased, INFINITE);
    image = TDecodedImage{8, 8, SolidPixels(8, 8, 0xFF336699)};
    // Counted only after the wait and the filled image, so a blocked call is not yet included.
    ++ProviderCallsEnded;
    return true;
}

TEST(Win32Thumbnails, AProviderPastTheDeadlineCostsOnlyItsPhoto)
{
    TSeamsGuard core(Seams());
    TSeamsGuard shell(ShellSeams());
    Seams().ShellThumbnail = &ShellThumbnailWithDeadline;
    ShellSeams().ShellThumbnailProvider = &StuckProvider;
    ProviderReleased = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(ProviderReleased, nullptr);
    ProviderCallsEnded = 0;
    TTempDir dir;
    const std::size_t before = ThumbnailMemoryInUse();
    {
        auto photos = std::make_shared<TPinshotList>();
        AddTestPhoto(*photos, {u"stuck.mp4", 1, 2}, dir.Path());
        AddTestPhoto(*photos, {u"next.mp4", 1, 2}, dir.Path());
        TGeoOptions options;
        options.ShowThumbnails = 1;
        // With a single worker, both photos finish only if the blocked call does not hold that
        // worker for good.
        options.ThumbnailWorkers = 1;
        options.ThumbnailSize = 24;
        TThumbnailJob job(photos, options, {});
        // The worker gives the stuck photo up after the deadline and goes on.
        ASSERT_TRUE(WaitUntil([&] { return job.Finished(); }, static_cast<int>(ShellThumbnailDeadlineMs) + 30000));
        EXPECT_EQ(photos->GetPhoto(0).Thumbnail.load(), nullptr);
        EXPECT_NE(photos->GetPhoto(1).Thumbnail.load(), nullptr);
        // Only next.mp4 has returned; stuck.mp4 still waits on the event.
        EXPECT_EQ(ProviderCallsEnded.load(), 1);
    }
    EXPECT_EQ(ThumbnailMemoryInUse(), before);
    // The stuck call returns at last; its thread frees the late image and ends.
    SetEvent(ProviderReleased);
    EXPECT_TRUE(WaitUntil([] { return ProviderCallsEnded == 2; }, 30000));
    // Closed only after the count reaches 2, since the provider's thread waits on this handle
    // until then.
    CloseHandle(ProviderReleased);
}
