/*
 * Turns one table of names and positions into either in-memory photo lists or JPEG files on disk.
 * Names are appended to the folder as they are, which is why it must end with a separator.
 */
#include "PhotoFixtures.h"

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "ImageFixtures.h"
#include "TestSupport.h"

TPinshot& AddTestPhoto(TPinshotList& photos, const TPhotoEntry& entry, const std::u16string& folder)
{
    auto photo = std::make_unique<TPinshot>();
    photo->FileName = folder + entry.Name;
    photo->DisplayName = entry.Name;
    photo->Latitude = entry.Latitude;
    photo->Longitude = entry.Longitude;
    photo->HasPosition = entry.HasPosition;
    photo->MetadataSource = entry.HasPosition ? msExif : msNone;
    return photos.GetPhoto(photos.Add(std::move(photo)));
}

std::unique_ptr<TPinshotList> MakePhotos(const std::vector<TPhotoEntry>& entries, const std::u16string& folder)
{
    auto photos = std::make_unique<TPinshotList>();
    for (const TPhotoEntry& item : entries) AddTestPhoto(*photos, item, folder);
    return photos;
}

void WritePhotoFiles(const std::u16string& folder, const std::vector<TPhotoEntry>& entries)
{
    const TBytes image = EncodeJpeg(64, 48, SolidPixels(64, 48, 0xFF3070C0));
    for (const TPhotoEntry& item : entries) {
        TTiffBuilder tiff;
        if (item.HasPosition) tiff.Gps(item.Latitude, item.Longitude);
        TBytes file = TJpegBuilder().Exif(tiff.Build()).Build();
        // Skips the encoded image's two-byte start marker, because its remaining segments continue
        // the file the builder has begun.
        file.insert(file.end(), image.begin() + 2, image.end());
        // A failed write ends this function at once, leaving later files unwritten, but the caller
        // carries on.
        ASSERT_TRUE(WriteFileBytes(folder + item.Name, file));
    }
}
