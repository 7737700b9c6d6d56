// A viewer of a very large folder with thumbnails stays within the process's
// GDI object quota: thumbnails are pixels in memory, not bitmaps.
#include "TestSupport.h"
#include "thumbnails/uThumbnails.h"
#include "ViewerFixture.h"

namespace {

// GDI objects of this process; Wine may report none, so our own bitmap count
// is checked next to it.
long GdiObjects() { return static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)); }

int PhotosWithThumbnail(const TViewerState& s)
{
    int count = 0;
    for (int i = 0; i < s.Photos->Count(); ++i) count += s.Photos->GetPhoto(i).Thumbnail.load() != nullptr;
    return count;
}

}  // namespace

TEST_F(ViewerTest, TwentyThousandThumbnailsKeepGdiObjectsBounded)
{
    constexpr int PhotoCount = 20000;
    constexpr long GdiBound = 200;  // the viewer's own windows, fonts and brushes, not per photo
    TTempDir dir;
    WritePhotoFiles(dir.Path(), {{u"same.jpg", 48.1, 11.5}});
    // One tiny JPEG shown 20,000 times, spread over a grid: the thumbnail path is the real one.
    auto photos = std::make_unique<TPinshotList>();
    for (int i = 0; i < PhotoCount; ++i)
        AddTestPhoto(*photos, {u"same.jpg", 48.0 + (i / 200) * 0.001, 11.0 + (i % 200) * 0.001}, dir.Path());
    TGeoOptions options = QuietOptions();
    options.ShowThumbnails = 1;
    options.ThumbnailSize = 24;
    options.ShowFileNames = false;
    options.ClusterNearbyPhotos = false;
    options.LabelCollisionAvoidance = false;
    const long gdiBefore = GdiObjects();
    const long bitmapsBefore = plat::LiveBitmapCount();

    Open(std::move(photos), options);
    // Waits as long as thumbnails keep arriving: an emulated processor needs minutes.
    for (int idle = 0, seen = 0; idle < 10000 && seen < PhotoCount; idle += 100) {
        PumpMessagesFor(100);
        const int now = PhotosWithThumbnail(*s);
        if (now > seen) idle = 0, seen = now;
    }
    ASSERT_EQ(PhotosWithThumbnail(*s), PhotoCount);
    RedrawWindow(viewer, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);  // every thumbnail drawn

    EXPECT_LT(GdiObjects() - gdiBefore, GdiBound);
    EXPECT_EQ(plat::LiveBitmapCount(), bitmapsBefore);
    EXPECT_LE(ThumbnailMemoryInUse(), ThumbnailMemoryBudget);
}
