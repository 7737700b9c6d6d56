#include "PhotoFixtures.h"

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "ImageFixtures.h"
#include "TestSupport.h"

std::unique_ptr<TPinshotList> MakePhotos(const std::vector<TPhotoEntry>& entries, const std::u16string& folder)
{
    auto photos = std::make_unique<TPinshotList>();
    for (const TPhotoEntry& item : entries) {
        auto photo = std::make_unique<TPinshot>();
        photo->FileName = folder + item.Name;
        photo->DisplayName = item.Name;
        photo->Latitude = item.Latitude;
        photo->Longitude = item.Longitude;
        photo->HasPosition = item.HasPosition;
        photo->MetadataSource = item.HasPosition ? msExif : msNone;
        photos->Add(std::move(photo));
    }
    return photos;
}

void WritePhotoFiles(const std::u16string& folder, const std::vector<TPhotoEntry>& entries)
{
    const TBytes image = EncodeJpeg(64, 48, SolidPixels(64, 48, 0xFF3070C0));
    for (const TPhotoEntry& item : entries) {
        TTiffBuilder tiff;
        if (item.HasPosition) tiff.Gps(item.Latitude, item.Longitude);
        TBytes file = TJpegBuilder().Exif(tiff.Build()).Build();
        file.insert(file.end(), image.begin() + 2, image.end());
        ASSERT_TRUE(WriteFileBytes(folder + item.Name, file));
    }
}
