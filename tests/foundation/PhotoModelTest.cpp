/*
 * Checks who owns photos and thumbnails and how thumbnail memory is counted. A thumbnail belongs
 * to its photo and a photo to its list, so dropping the list must bring ThumbnailMemoryInUse()
 * back to its earlier value. That counter is shared by the whole process, so the tests compare
 * against a value taken at their start.
 */
#include <gtest/gtest.h>

#include "model/uPinshotTypes.h"

TEST(PhotoModel, PhotoFreesItsThumbnailExactlyOnce)
{
    const std::size_t before = ThumbnailMemoryInUse();
    {
        TPinshotList list;
        auto withThumb = std::make_unique<TPinshot>();
        withThumb->SetThumbnail(TThumbnailImage::Create(TDecodedImage{2, 3, {1, 2, 3, 4, 5, 6}}));
        ASSERT_NE(withThumb->Thumbnail.load(), nullptr);
        EXPECT_EQ(withThumb->ThumbWidth, 2);
        EXPECT_EQ(withThumb->ThumbHeight, 3);
        // Add() takes over the photo and returns its index; withThumb is null from here on.
        EXPECT_EQ(list.Add(std::move(withThumb)), 0);
        EXPECT_EQ(list.Add(std::make_unique<TPinshot>()), 1);  // no thumbnail: nothing to free
        // 2 by 3 pixels at 4 bytes each make 24 bytes.
        EXPECT_EQ(ThumbnailMemoryInUse(), before + 24);
    }
    EXPECT_EQ(ThumbnailMemoryInUse(), before);
}

TEST(PhotoModel, ThumbnailMemoryStaysWithinItsBudget)
{
    EXPECT_EQ(TThumbnailImage::Create(TDecodedImage{}), nullptr);
    EXPECT_EQ(TThumbnailImage::Create(TDecodedImage{2, 2, {1, 2, 3}}), nullptr);  // pixels do not match the size

    const std::size_t before = ThumbnailMemoryInUse();
    // The budget limits the total in use, not this test's share, hence the added start value.
    const std::size_t budget = before + 40;  // room for 10 pixels
    auto fourPixels = [] { return TDecodedImage{2, 2, {1, 2, 3, 4}}; };
    auto first = TThumbnailImage::Create(fourPixels(), budget);
    auto second = TThumbnailImage::Create(fourPixels(), budget);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TThumbnailImage::Create(fourPixels(), budget), nullptr);  // 12 pixels would not fit
    // 32 bytes are held, and 8 more reach the limit of 40 exactly. The temporary is freed at the
    // end of this statement, so 32 remain.
    EXPECT_NE(TThumbnailImage::Create(TDecodedImage{2, 1, {1, 2}}, budget), nullptr);  // exactly 10 fit
    EXPECT_EQ(ThumbnailMemoryInUse(), before + 32);  // the refused ones reserved nothing
    first.reset();
    EXPECT_NE(TThumbnailImage::Create(fourPixels(), budget), nullptr);  // freed bytes are free again
    second.reset();
    EXPECT_EQ(ThumbnailMemoryInUse(), before);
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
    // Index 1 was valid before Clear(), so this also shows that no old entry is reachable.
    EXPECT_THROW(list.GetPhoto(1), std::out_of_range);
}

TEST(PhotoModel, MetadataSourceNames)
{
    EXPECT_EQ(MetadataSourceName(msNone), u"No Position");
    EXPECT_EQ(MetadataSourceName(msExif), u"EXIF");
    EXPECT_EQ(MetadataSourceName(msEmbeddedXmp), u"XMP");
    EXPECT_EQ(MetadataSourceName(msSidecarXmp), u"XMP-Sidecar");
    EXPECT_EQ(MetadataSourceName(msContainer), u"Container GPS");
    // A value without a name of its own gets the same text as msNone.
    EXPECT_EQ(MetadataSourceName(static_cast<TMetadataSource>(9)), u"No Position");
}
