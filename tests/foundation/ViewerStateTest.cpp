/*
 * Checks the viewer state's layout arithmetic, its cleanup and its thumbnail workers. Layout is
 * computed from the options and from real test windows, cleanup is measured with the live bitmap
 * and thumbnail memory counters, and the workers are run on small JPEG files until their job
 * reports that it has finished.
 */
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "PhotoFixtures.h"
#include "TestSupport.h"
#include "viewer/uViewerMessages.h"
#include "viewer/uViewerState.h"

TEST(ViewerState, MapAreaGeometry)
{
    TViewerState s;
    s.Options.SidebarWidth = 220;
    // The sidebar area is 20 wider than the set width, and those 20 remain when the sidebar is
    // hidden.
    EXPECT_EQ(SidebarAreaWidth(s), 240);
    s.SidebarVisible = false;
    EXPECT_EQ(SidebarAreaWidth(s), 20);

    TTestWindow wnd(800, 600);
    s.Wnd = wnd.Handle();
    TRect r;
    GetMapClientRect(s, r);
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Right, 800);
    EXPECT_EQ(r.Bottom, 600);  // no status bar

    TTestWindow tallStatus(100, 700);  // a status bar taller than the client area
    s.StatusBar = tallStatus.Handle();
    EXPECT_EQ(StatusBarHeight(s), 700);
    GetMapClientRect(s, r);
    // 600 minus 700 would be negative; the bottom edge stops at 0.
    EXPECT_EQ(r.Bottom, 0);
}

TEST(ViewerState, DestructorReleasesTilesAndThumbnails)
{
    const long before = plat::LiveBitmapCount();
    const std::size_t thumbnailBytes = ThumbnailMemoryInUse();
    const std::uint32_t px[1] = {0};
    {
        TViewerState s;
        auto tile = std::make_unique<TMapTile>();
        tile->Bitmap = plat::CreateBitmap32(1, 1, px);
        s.Tiles.push_back(std::move(tile));
        auto photo = std::make_unique<TPinshot>();
        photo->SetThumbnail(TThumbnailImage::Create(TDecodedImage{1, 1, {0}}));
        s.Photos->Add(std::move(photo));
        // Checked while the state is alive, since otherwise the final comparison would also pass
        // if nothing had been created.
        EXPECT_EQ(plat::LiveBitmapCount(), before + 1);
        EXPECT_EQ(ThumbnailMemoryInUse(), thumbnailBytes + 4);
    }
    EXPECT_EQ(plat::LiveBitmapCount(), before);
    EXPECT_EQ(ThumbnailMemoryInUse(), thumbnailBytes);
}

TEST(ViewerState, ThumbnailWorkersRunOverItsPhotosAndTellItsWindow)
{
    TTempDir dir;
    TTestWindow wnd(100, 100);
    // Empties the queue first, so that the count below covers only what the workers post.
    TakePostedMessages(wnd.Handle());
    const auto jpeg = EncodeJpeg(40, 30, SolidPixels(40, 30, 0xFF808080));
    TViewerState s;
    s.Wnd = wnd.Handle();
    s.Options.ShowThumbnails = 1;
    s.Options.ThumbnailWorkers = 2;
    s.Options.ThumbnailSize = 24;
    for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg"}) {
        const TPinshot& photo = AddTestPhoto(*s.Photos, {name, 1, 2}, dir.Path());
        // The files must exist before the workers start, as those read them in the background.
        ASSERT_TRUE(WriteFileBytes(photo.FileName, jpeg));
    }
    StartThumbnailWorkers(s);
    ASSERT_NE(s.ThumbnailJob, nullptr);
    EXPECT_EQ(s.ThumbnailJob->WorkerCount(), 2u);
    // The wait must leave posted messages in the queue, because they are counted afterwards.
    ASSERT_TRUE(WaitLeavingMessages([&] { return s.ThumbnailJob->Finished(); }, 30000));
    for (int i = 0; i < 3; ++i) EXPECT_NE(s.Photos->GetPhoto(i).Thumbnail.load(), nullptr) << i;
    const auto messages = TakePostedMessages(wnd.Handle());
    // Three finished thumbnails cause just one message: further ones are not posted while the
    // first is still unread.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Msg, WM_THUMBNAIL_READY);

    StopThumbnailWorkers(s);
    EXPECT_EQ(s.ThumbnailJob, nullptr);
}
