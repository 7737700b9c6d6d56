#include <gtest/gtest.h>

#include "TestSupport.h"
#include "viewer/uViewerState.h"

TEST(ViewerState, MapAreaGeometry)
{
    TViewerState s;
    s.Options.SidebarWidth = 220;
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
        EXPECT_EQ(plat::LiveBitmapCount(), before + 1);
        EXPECT_EQ(ThumbnailMemoryInUse(), thumbnailBytes + 4);
    }
    EXPECT_EQ(plat::LiveBitmapCount(), before);
    EXPECT_EQ(ThumbnailMemoryInUse(), thumbnailBytes);
}
