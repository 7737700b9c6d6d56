// The hostile folder's files are what they claim: valid enough that the
// readers take the expensive path, and small on disk. Where the expensive
// path itself is the fault (a whole decode, every Brotli box), a small variant
// of the same builder shows the structure is accepted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HostileFixtures.h"
#include "map/uProjection.h"
#include "metadata/uExif.h"
#include "metadata/uByteSource.h"
#include "metadata/uMetadata.h"
#include "model/uPinshotTypes.h"
#include "photos/uManifest.h"
#include "TestSupport.h"
#include "thumbnails/uImageDecode.h"
#include "tracks/uTrackFile.h"
#include "uReaderLimits.h"

namespace {

std::size_t FileSize(const std::u16string& path) { return ReadAllBytes(path).size(); }

bool PositionOf(const std::u16string& path, double& latitude, double& longitude)
{
    TPinshot photo;
    photo.FileName = path;
    ReadPhotoMetadata(photo, TGeoOptions{});
    latitude = photo.Latitude;
    longitude = photo.Longitude;
    return photo.HasPosition;
}

class HostileFolderTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TTempDir;
        ASSERT_TRUE(WriteHostileFolder(dir_->Path()));
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::u16string File(std::u16string_view name) { return dir_->File(name); }

    static TTempDir* dir_;
};
TTempDir* HostileFolderTest::dir_ = nullptr;

// Squared distance of p from the line through a and b (the chord's interior
// points project inside the segment on this line).
double SquaredLineDistance(const TGeoPoint& p, const TGeoPoint& a, const TGeoPoint& b)
{
    constexpr int Zoom = 12;
    const double ax = LonToX(a.Longitude, Zoom), ay = LatToY(a.Latitude, Zoom);
    const double dx = LonToX(b.Longitude, Zoom) - ax, dy = LatToY(b.Latitude, Zoom) - ay;
    const double cross = (LonToX(p.Longitude, Zoom) - ax) * dy - (LatToY(p.Latitude, Zoom) - ay) * dx;
    return cross * cross / (dx * dx + dy * dy);
}

TEST_F(HostileFolderTest, ZigzagTrackSplitsNextToTheEndOfEveryRange)
{
    const TTrack track = LoadTrackFile(File(u"zigzag.kml"));
    ASSERT_EQ(track.Lines.size(), 1u);
    const auto& line = track.Lines[0];
    ASSERT_EQ(line.size(), 80'000u);
    EXPECT_LT(FileSize(File(u"zigzag.kml")), 2'000'000u);
    for (const std::size_t last : {std::size_t{2}, std::size_t{3}, std::size_t{100}, std::size_t{4321}, line.size() - 1}) {
        std::size_t farthest = 0;
        double farthest2 = -1;
        for (std::size_t i = 1; i < last; ++i) {
            const double d2 = SquaredLineDistance(line[i], line[0], line[last]);
            if (d2 > farthest2) {
                farthest2 = d2;
                farthest = i;
            }
        }
        EXPECT_EQ(farthest, last - 1) << last;
    }
}

TEST_F(HostileFolderTest, ManyScanJpegIsSmallHasAPositionAndItsScansDecode)
{
    const std::u16string path = File(u"many-scans.jpg");
    EXPECT_LT(FileSize(path), 200'000u);
    double latitude = 0, longitude = 0;
    EXPECT_TRUE(PositionOf(path, latitude, longitude));
    // The same scans over a small image: every one accepted, the image complete.
    TDecodedImage image;
    ASSERT_TRUE(DecodeJpeg(ManyScanJpeg(64, 48, 497, 48.1, 11.5), image));
    EXPECT_EQ(image.Width, 64);
    EXPECT_EQ(image.Height, 48);
    EXPECT_FALSE(DecodeJpeg(ManyScanJpeg(64, 48, MaxJpegScans + 1, 48.1, 11.5), image));
}

// IFD1 points past the EXIF segment at a huge JPEG later in the file: the
// reader refuses a thumbnail outside its segment.
TEST_F(HostileFolderTest, ExifThumbnailOutsideItsSegmentIsRefused)
{
    const std::u16string path = File(u"thumbnail-outside-exif.jpg");
    EXPECT_LT(FileSize(path), 800'000u);
    double latitude = 0, longitude = 0;
    EXPECT_TRUE(PositionOf(path, latitude, longitude));
    const TBytes file = ReadAllBytes(path);
    const std::size_t app1End = 4 + (std::size_t{file[4]} << 8 | file[5]);
    const TBytes huge = FlatGrayJpeg(14000, 13440);
    EXPECT_NE(std::search(file.begin() + static_cast<std::ptrdiff_t>(app1End), file.end(), huge.begin(), huge.end()),
              file.end());
    std::vector<std::uint8_t> thumbnail;
    EXPECT_FALSE(LoadExifThumbnail(path, thumbnail));
    TDecodedImage image;
    ASSERT_TRUE(DecodeJpeg(FlatGrayJpeg(64, 48), image));  // the same coding, small
    EXPECT_EQ(image.Width, 64);
}

TEST_F(HostileFolderTest, BrobJxlWalksEveryBoxToItsPosition)
{
    const std::u16string path = File(u"many-brob.jxl");
    EXPECT_LT(FileSize(path), 400'000u);
    // Small variant: every box unpacks to the full cap and the plain Exif box
    // at the end still gives the position.
    const TTempDir small;
    ASSERT_TRUE(WriteFileBytes(small.File(u"few.jxl"), ManyBrobJxl(3, MaxBrobOutput, 48.1, 11.5)));
    double latitude = 0, longitude = 0;
    ASSERT_TRUE(PositionOf(small.File(u"few.jxl"), latitude, longitude));
    EXPECT_NEAR(latitude, 48.1, 1e-4);
    const TBytes file = ReadAllBytes(path);
    std::size_t boxes = 0;
    for (std::size_t at = 0; at + 8 <= file.size(); ++boxes)
        at += std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 | std::size_t{file[at + 2]} << 8 | file[at + 3];
    EXPECT_EQ(boxes, 9993u);
    EXPECT_LE(boxes, MaxTopLevelBoxes);
}

TEST_F(HostileFolderTest, ManifestListsTestNetSharesThenThePlainPhoto)
{
    const TManifest manifest = ReadManifest(File(HostileManifestName));
    EXPECT_EQ(manifest.Header, TManifestHeader::Other);
    ASSERT_EQ(manifest.Entries.size(), 9001u);
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{8999}}) {
        const std::u16string& entry = manifest.Entries[i];
        EXPECT_TRUE(entry.starts_with(u"\\\\192.0.2.") || entry.starts_with(u"\\\\198.51.100.") ||
                    entry.starts_with(u"\\\\203.0.113."))
            << Show(entry);
    }
    EXPECT_EQ(manifest.Entries.back(), File(HostilePlainPhotoName));
    double latitude = 0, longitude = 0;
    EXPECT_TRUE(PositionOf(File(HostilePlainPhotoName), latitude, longitude));
}

}  // namespace
