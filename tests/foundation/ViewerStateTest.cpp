#include <gtest/gtest.h>

#include "TestSupport.h"
#include "uViewerState.h"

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

TEST(ViewerState, DestructorReleasesOwnedBitmaps)
{
    const long before = plat::LiveBitmapCount();
    const std::uint32_t px[1] = {0};
    {
        TViewerState s;
        auto tile = std::make_unique<TMapTile>();
        tile->Bitmap = plat::CreateBitmap32(1, 1, px);
        s.Tiles.push_back(std::move(tile));
        auto photo = std::make_unique<TPinshot>();
        photo->Thumbnail = plat::CreateBitmap32(1, 1, px);
        s.Photos->Add(std::move(photo));
        EXPECT_EQ(plat::LiveBitmapCount(), before + 2);
    }
    EXPECT_EQ(plat::LiveBitmapCount(), before);
}
