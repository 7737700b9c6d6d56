// Trimming, scaling and source choice of marker thumbnails, on decoded pixels
// and on small JPEG files.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "ImageFixtures.h"
#include "TestSupport.h"
#include "uThumbnails.h"

namespace {

constexpr std::uint32_t Black = 0xFF000000;
constexpr std::uint32_t Gray = 0xFF808080;

TDecodedImage Image(int width, int height, std::uint32_t fill)
{
    return TDecodedImage{width, height, SolidPixels(width, height, fill)};
}

void Fill(TDecodedImage& image, int left, int top, int right, int bottom, std::uint32_t colour)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) image.Pixels[static_cast<std::size_t>(y * image.Width + x)] = colour;
}

// Each pixel names its own position; red 0x80 keeps it far from near-black.
TDecodedImage CoordinateImage(int width, int height)
{
    TDecodedImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.Pixels.push_back(0x00800000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x));
    return image;
}

struct TThumb {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
};

// Reads back and releases a thumbnail bitmap.
TThumb Take(plat::TBitmapHandle bitmap, int width, int height)
{
    TThumb t;
    if (!bitmap) return t;
    int bw = 0, bh = 0;
    EXPECT_TRUE(plat::ReadBitmap32(bitmap, bw, bh, t.Pixels));
    EXPECT_EQ(bw, width);
    EXPECT_EQ(bh, height);
    t.Width = width;
    t.Height = height;
    plat::DeleteBitmap(bitmap);
    return t;
}

TThumb FromImage(const TDecodedImage& image, int maxSize)
{
    int w = -1, h = -1;
    const plat::TBitmapHandle bitmap = ThumbnailFromImage(image, maxSize, w, h);
    return Take(bitmap, w, h);
}

TThumb FromFile(const std::u16string& path, int maxSize, bool useExif)
{
    int w = -1, h = -1;
    const plat::TBitmapHandle bitmap = CreateThumb(path, maxSize, useExif, w, h);
    if (!bitmap) {
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    return Take(bitmap, w, h);
}

// A JPEG file with an APP1 EXIF block whose IFD1 carries thumbnail.
std::vector<std::uint8_t> JpegWithExifThumbnail(const std::vector<std::uint8_t>& jpeg,
                                                const std::vector<std::uint8_t>& thumbnail)
{
    TBytes out = TJpegBuilder().Exif(TTiffBuilder().Thumbnail(thumbnail).Build()).Build();
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());  // the image after its start-of-image marker
    return out;
}

// A 160 x 120 gray picture between black bars of 15 rows each.
TDecodedImage LetterboxedImage()
{
    TDecodedImage image = Image(160, 120, Gray);
    Fill(image, 0, 0, 160, 15, Black);
    Fill(image, 0, 105, 160, 120, Black);
    return image;
}

}  // namespace

TEST(Thumbnails, NearBlackThresholdPerSample)
{
    EXPECT_TRUE(IsNearBlack(0xFF181818));   // 24 on the 8-bit scale is 6168 = 0x1818
    EXPECT_TRUE(IsNearBlack(0x00000000));   // alpha ignored
    EXPECT_FALSE(IsNearBlack(0xFF191818));  // red 25
    EXPECT_FALSE(IsNearBlack(0xFF181918));  // green 25
    EXPECT_FALSE(IsNearBlack(0xFF181819));  // blue 25
}

TEST(Thumbnails, DetectImageContent)
{
    struct TCase {
        const char* Name;
        TDecodedImage Image;
        TContentRect Expected;
    };
    std::vector<TCase> cases;

    cases.push_back({"letterbox bars of 15 rows", LetterboxedImage(), {0, 15, 160, 105}});

    for (int black : {97, 98}) {  // the lower half is dark in `black` of 100 pixels per row
        TDecodedImage image = Image(100, 40, Gray);
        Fill(image, 0, 20, black, 40, Black);
        cases.push_back({black == 97 ? "97 percent dark rows kept" : "98 percent dark rows trimmed", image,
                         black == 97 ? TContentRect{0, 0, 100, 40} : TContentRect{0, 0, 100, 20}});
    }

    cases.push_back({"dark night photo kept whole", Image(64, 48, 0xFF101418), {0, 0, 64, 48}});

    TDecodedImage flat = Image(20, 5, Gray);  // 5 rows are fewer than 8: never trimmed vertically
    Fill(flat, 0, 0, 20, 2, Black);
    Fill(flat, 0, 0, 3, 5, Black);
    cases.push_back({"20 x 5 keeps its height, loses its black columns", flat, {3, 0, 20, 5}});

    TDecodedImage thin = Image(100, 100, Black);  // 5 bright rows: thinner than a tenth
    Fill(thin, 0, 95, 100, 100, Gray);
    cases.push_back({"band thinner than a tenth kept whole", thin, {0, 0, 100, 100}});

    // Rows first: the top band has a bright pixel in column 0 on each row, so
    // column 0 is black only over the rows that remain after row trimming.
    TDecodedImage order = Image(100, 60, Gray);
    Fill(order, 0, 0, 100, 10, Black);
    Fill(order, 0, 0, 1, 10, Gray);
    Fill(order, 0, 10, 20, 60, Black);
    cases.push_back({"columns trimmed over the remaining rows", order, {20, 10, 100, 60}});

    for (const auto& c : cases) {
        const TContentRect r = DetectImageContent(c.Image);
        EXPECT_EQ(r.Left, c.Expected.Left) << c.Name;
        EXPECT_EQ(r.Top, c.Expected.Top) << c.Name;
        EXPECT_EQ(r.Right, c.Expected.Right) << c.Name;
        EXPECT_EQ(r.Bottom, c.Expected.Bottom) << c.Name;
    }
}

TEST(Thumbnails, SizeKeepsAspectWithTiesToEven)
{
    struct TCase {
        int Width, Height, MaxSize, ExpectedWidth, ExpectedHeight;
    };
    const TCase cases[] = {
        {160, 120, 64, 64, 48},   {120, 160, 64, 48, 64}, {16, 3, 24, 24, 4},  // 4.5 -> 4
        {16, 5, 24, 24, 8},                                                      // 7.5 -> 8
        {16, 1, 24, 24, 2},                                                      // 1.5 -> 2
        {1000, 1, 24, 24, 1},                                                    // at least 1
        {30, 20, 256, 256, 171},                                                 // enlarged
        {64, 64, 64, 64, 64},
    };
    for (const auto& c : cases) {
        const TThumb t = FromImage(Image(c.Width, c.Height, Gray), c.MaxSize);
        EXPECT_EQ(t.Width, c.ExpectedWidth) << c.Width << "x" << c.Height << " at " << c.MaxSize;
        EXPECT_EQ(t.Height, c.ExpectedHeight) << c.Width << "x" << c.Height << " at " << c.MaxSize;
    }
    EXPECT_EQ(FromImage(LetterboxedImage(), 64).Height, 36);  // 160 x 90 after trimming
    EXPECT_TRUE(FromImage(TDecodedImage{}, 64).Pixels.empty());
}

TEST(Thumbnails, NearestNeighbourSamplingOfTheContent)
{
    const TThumb down = FromImage(CoordinateImage(8, 4), 4);
    ASSERT_EQ(down.Pixels.size(), 8u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(down.Pixels[static_cast<std::size_t>(y * 4 + x)],
                      0xFF800000u | static_cast<std::uint32_t>(2 * y) << 8 | static_cast<std::uint32_t>(2 * x));

    TDecodedImage boxed = CoordinateImage(160, 120);  // content rows 15..104 between black bars
    Fill(boxed, 0, 0, 160, 15, Black);
    Fill(boxed, 0, 105, 160, 120, Black);
    const TThumb t = FromImage(boxed, 64);
    ASSERT_EQ(t.Width, 64);
    ASSERT_EQ(t.Height, 36);
    EXPECT_EQ(t.Pixels.front(), 0xFF800000u | 15u << 8 | 0u);
    // x 63 -> 63 * 160 / 64 = 157; y 35 -> 15 + 35 * 90 / 36 = 102
    EXPECT_EQ(t.Pixels.back(), 0xFF800000u | 102u << 8 | 157u);

    const TThumb up = FromImage(CoordinateImage(2, 1), 4);  // enlarged to 4 x 2: each pixel 2 x 2 times
    EXPECT_EQ(up.Pixels, (std::vector<std::uint32_t>{0xFF800000, 0xFF800000, 0xFF800001, 0xFF800001, 0xFF800000,
                                                     0xFF800000, 0xFF800001, 0xFF800001}));
}

TEST(Thumbnails, ExifThumbnailUsedWhenLargeEnough)
{
    TTempDir dir;
    const auto exifThumb = LetterboxedImage();
    const auto mainJpeg = EncodeJpeg(320, 240, SolidPixels(320, 240, 0xFFFFFFFF), 100);
    const auto withExif = JpegWithExifThumbnail(mainJpeg, EncodeJpeg(160, 120, exifThumb.Pixels, 100));
    const std::u16string photo = dir.File(u"photo.jpg");
    ASSERT_TRUE(WriteFileBytes(photo, withExif));

    auto isGray = [](const TThumb& t) { return !t.Pixels.empty() && (t.Pixels[t.Pixels.size() / 2] & 0xFF) < 0xC0; };

    TThumb t = FromFile(photo, 64, true);  // from the trimmed EXIF thumbnail
    EXPECT_EQ(t.Width, 64);
    EXPECT_EQ(t.Height, 36);
    EXPECT_TRUE(isGray(t));

    t = FromFile(photo, 200, true);  // the EXIF thumbnail is too small: full decode
    EXPECT_EQ(t.Width, 200);
    EXPECT_EQ(t.Height, 150);
    EXPECT_FALSE(isGray(t));

    t = FromFile(photo, 64, false);
    EXPECT_EQ(t.Height, 48);
    EXPECT_FALSE(isGray(t));

    TDecodedImage image;
    EXPECT_TRUE(LoadEmbeddedThumbImage(photo, 160, image));
    EXPECT_EQ(image.Width, 160);
    EXPECT_FALSE(LoadEmbeddedThumbImage(photo, 161, image));
    EXPECT_TRUE(image.Pixels.empty());

    // A damaged EXIF thumbnail, or none at all, falls back to the full image.
    const std::u16string damaged = dir.File(u"damaged.JPEG");
    ASSERT_TRUE(WriteFileBytes(damaged, JpegWithExifThumbnail(mainJpeg, {0xFF, 0xD8, 0xFF, 0xD9, 1, 2, 3})));
    t = FromFile(damaged, 64, true);
    EXPECT_EQ(t.Height, 48);
    const std::u16string plain = dir.File(u"PLAIN.JPEG");
    ASSERT_TRUE(WriteFileBytes(plain, mainJpeg));
    EXPECT_EQ(FromFile(plain, 64, true).Height, 48);
}

TEST(Thumbnails, UnreadableFilesAndOtherMediaGiveNone)
{
    TTempDir dir;
    const std::u16string broken = dir.File(u"broken.jpg");
    ASSERT_TRUE(WriteFileBytes(broken, {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0}));
    const std::u16string heic = dir.File(u"photo.heic");
    ASSERT_TRUE(WriteFileBytes(heic, EncodeJpeg(8, 8, SolidPixels(8, 8, Gray))));  // JPEG bytes, but not by name
    const long before = plat::LiveBitmapCount();
    for (const auto& path : {broken, heic, dir.File(u"missing.jpg"), dir.File(u"clip.mp4")})
        EXPECT_TRUE(FromFile(path, 64, true).Pixels.empty()) << Show(path);
    EXPECT_EQ(plat::LiveBitmapCount(), before);
}
