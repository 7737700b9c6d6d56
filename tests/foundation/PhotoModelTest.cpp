#include <gtest/gtest.h>

#include "uPinshotTypes.h"

TEST(PhotoModel, PhotoDeletesItsThumbnailExactlyOnce)
{
    const long before = plat::LiveBitmapCount();
    const std::uint32_t pixels[4] = {1, 2, 3, 4};
    {
        TPinshotList list;
        auto withThumb = std::make_unique<TPinshot>();
        withThumb->Thumbnail = plat::CreateBitmap32(2, 2, pixels);
        ASSERT_NE(withThumb->Thumbnail.load(), 0u);
        EXPECT_EQ(list.Add(std::move(withThumb)), 0);
        EXPECT_EQ(list.Add(std::make_unique<TPinshot>()), 1);  // no bitmap: nothing to delete
        EXPECT_EQ(plat::LiveBitmapCount(), before + 1);
    }
    EXPECT_EQ(plat::LiveBitmapCount(), before);
}

TEST(PhotoModel, ClearEmptiesAndListCanBeRefilled)
{
    TPinshotList list;
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    list.Add(std::make_unique<TPinshot>());
    list.Add(std::make_unique<TPinshot>());
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Add(std::make_unique<TPinshot>()), 0);
    EXPECT_THROW(list.GetPhoto(1), std::out_of_range);
}

TEST(PhotoModel, MetadataSourceNames)
{
    EXPECT_EQ(MetadataSourceName(msNone), u"No Position");
    EXPECT_EQ(MetadataSourceName(msExif), u"EXIF");
    EXPECT_EQ(MetadataSourceName(msEmbeddedXmp), u"XMP");
    EXPECT_EQ(MetadataSourceName(msSidecarXmp), u"XMP-Sidecar");
    EXPECT_EQ(MetadataSourceName(msContainer), u"Container GPS");
    EXPECT_EQ(MetadataSourceName(static_cast<TMetadataSource>(9)), u"No Position");
}
