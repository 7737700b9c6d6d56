// Trimming, scaling and source choice of marker thumbnails, on decoded pixels
// and on small JPEG files.
#include <gtest/gtest.h>

#include <algorithm>

#include "BoxFixtures.h"
#include "Fixtures.h"
#include "ImageFixtures.h"
#include "TestSupport.h"
#include "metadata/uMetadata.h"
#include "uCancel.h"
#include "uPlatform.h"
#include "thumbnails/uThumbnails.h"
#include "uStrings.h"
#include "uTextFiles.h"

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

using TThumb = TDecodedImage;

TThumb FromImage(const TDecodedImage& image, int maxSize) { return ThumbnailFromImage(image, maxSize, 1); }

TThumb FromFile(const std::u16string& path, int maxSize, bool useExif, int orientation = 1)
{
    const TThumb t = CreateThumb(path, maxSize, useExif, orientation);
    EXPECT_EQ(t.Pixels.size(), static_cast<std::size_t>(t.Width) * static_cast<std::size_t>(t.Height));
    return t;
}

std::uint32_t At(const TDecodedImage& image, int x, int y)
{
    return image.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                        static_cast<std::size_t>(x)];
}

int Red(std::uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int Green(std::uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }

// A JPEG file with an APP1 EXIF block (tiff) whose IFD1 carries thumbnail.
std::vector<std::uint8_t> JpegWithExifThumbnail(const std::vector<std::uint8_t>& jpeg,
                                                const std::vector<std::uint8_t>& thumbnail,
                                                TTiffBuilder tiff = TTiffBuilder())
{
    TBytes out = TJpegBuilder().Exif(tiff.Thumbnail(thumbnail).Build()).Build();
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

TEST(Thumbnails, AreaAveraging)
{
    auto gray = [](std::uint32_t v) { return 0xFF000000u | v << 16 | v << 8 | v; };
    struct TCase {
        const char* Name;
        TDecodedImage Source;
        int Width, Height;
        std::vector<std::uint32_t> Expected;
    };
    const TCase cases[] = {
        {"2 x 2 checker to its mean", {2, 2, {gray(0), gray(200), gray(200), gray(0)}}, 1, 1, {gray(100)}},
        // Ratio 3:2: each target takes one whole source pixel and half the middle one.
        {"odd ratio", {3, 1, {gray(0), gray(90), gray(180)}}, 2, 1, {gray(30), gray(150)}},
        {"channels apart", {2, 1, {0xFF0000FF, 0xFFFF0000}}, 1, 1, {0xFF800080}},
        {"enlarged by 2: each pixel twice", {2, 1, {gray(10), gray(50)}}, 4, 1, {gray(10), gray(10), gray(50), gray(50)}},
        {"enlarged by 3:2: the middle straddles both", {2, 1, {gray(10), gray(50)}}, 3, 1, {gray(10), gray(30), gray(50)}},
    };
    for (const auto& c : cases) {
        const TContentRect all{0, 0, c.Source.Width, c.Source.Height};
        const TDecodedImage out = AreaAverage(c.Source, all, c.Width, c.Height);
        EXPECT_EQ(out.Width, c.Width) << c.Name;
        EXPECT_EQ(out.Height, c.Height) << c.Name;
        EXPECT_EQ(out.Pixels, c.Expected) << c.Name;
    }

    // A 1-pixel checkerboard turns mid-grey everywhere (sampling would give black or white).
    TDecodedImage checker{2048, 2048, {}};
    for (int y = 0; y < 2048; ++y)
        for (int x = 0; x < 2048; ++x) checker.Pixels.push_back((x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    const TThumb t = FromImage(checker, 128);
    ASSERT_EQ(t.Width, 128);
    for (std::uint32_t p : t.Pixels) ASSERT_NEAR(Red(p), 128, 1);

    // Only the content counts: black bars add nothing to the edge rows.
    TDecodedImage boxed = Image(160, 120, Gray);
    Fill(boxed, 0, 0, 160, 15, Black);
    Fill(boxed, 0, 105, 160, 120, Black);
    const TThumb trimmed = FromImage(boxed, 64);
    ASSERT_EQ(trimmed.Height, 36);
    EXPECT_EQ(trimmed.Pixels.front(), Gray);
    EXPECT_EQ(trimmed.Pixels.back(), Gray);
}

TEST(Thumbnails, DctScaleIsTheSmallestThatCoversTheTarget)
{
    struct TCase {
        int Width, Height, Target, Denominator;
    };
    const TCase cases[] = {
        {4000, 3000, 64, 8},  {4000, 3000, 500, 8}, {4000, 3000, 501, 4}, {3000, 4000, 1100, 2},
        {4000, 3000, 2001, 1}, {160, 120, 64, 2},   {160, 120, 24, 4},    {100, 100, 13, 8},  // 12.5 rounds up
        {100, 100, 14, 4},    {10, 10, 64, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JpegScaleDenominator(c.Width, c.Height, c.Target), c.Denominator)
            << c.Width << "x" << c.Height << " for " << c.Target;

    // A phone-size photo without EXIF thumbnail: decoded at 1/8, same thumbnail size as before.
    TTempDir dir;
    const std::u16string photo = dir.File(u"big.jpg");
    ASSERT_TRUE(WriteFileBytes(photo, EncodeJpeg(4000, 3000, SolidPixels(4000, 3000, 0xFF4080C0), 90)));
    TDecodedImage decoded;
    ASSERT_TRUE(DecodeJpegForSize(ReadFileBytesW(photo), 64, decoded));
    EXPECT_EQ(decoded.Width, 500);
    EXPECT_EQ(decoded.Height, 375);
    const TThumb t = FromFile(photo, 64, true);
    EXPECT_EQ(t.Width, 64);
    EXPECT_EQ(t.Height, 48);
    EXPECT_NEAR(Red(t.Pixels[100]), 0x40, 3);
}

// The EXIF thumbnail too is decoded at the smallest DCT scale that covers the size asked for.
TEST(Thumbnails, ExifThumbnailDecodedAtTheDctScale)
{
    TTempDir dir;
    const std::u16string photo = dir.File(u"photo.jpg");
    const auto mainJpeg = EncodeJpeg(640, 480, SolidPixels(640, 480, 0xFFFFFFFF), 90);
    const auto exifJpeg = EncodeJpeg(320, 240, SolidPixels(320, 240, Gray), 90);
    ASSERT_TRUE(WriteFileBytes(photo, JpegWithExifThumbnail(mainJpeg, exifJpeg)));
    struct TCase {
        int MinSize, Width, Height;
    };
    for (const TCase& c : {TCase{40, 40, 30}, TCase{64, 80, 60}, TCase{100, 160, 120}, TCase{320, 320, 240}}) {
        TDecodedImage image;
        ASSERT_TRUE(LoadEmbeddedThumbImage(photo, c.MinSize, image)) << c.MinSize;
        EXPECT_EQ(image.Width, c.Width) << c.MinSize;
        EXPECT_EQ(image.Height, c.Height) << c.MinSize;
    }
    TDecodedImage image;
    EXPECT_FALSE(LoadEmbeddedThumbImage(photo, 321, image));
}

// The metadata read records where the EXIF thumbnail lies; the thumbnail is
// then read by one ranged read there, not read at all when too small, and
// bytes there that are not the recorded JPEG send the load through the file.
TEST(Thumbnails, RecordedExifThumbnailIsReadByOneRangedRead)
{
    TTempDir dir;
    const std::u16string photo = dir.File(u"photo.jpg");
    const auto mainJpeg = EncodeJpeg(640, 480, SolidPixels(640, 480, 0xFFFFFFFF), 90);
    const auto exifJpeg = EncodeJpeg(320, 240, SolidPixels(320, 240, Gray), 90);
    const auto file = JpegWithExifThumbnail(mainJpeg, exifJpeg);
    ASSERT_TRUE(WriteFileBytes(photo, file));
    TPinshot read;
    ApplyMetadataFacts(ReadMetadataFacts(photo, TGeoOptions{}), TGeoOptions{}, read);
    const TThumbnailLocation at = read.ExifThumbnail;
    ASSERT_EQ(at.Length, static_cast<std::int64_t>(exifJpeg.size()));
    ASSERT_LE(at.Offset, static_cast<std::int64_t>(file.size()) - at.Length);
    EXPECT_TRUE(std::equal(exifJpeg.begin(), exifJpeg.end(), file.begin() + at.Offset));
    EXPECT_EQ(at.Width, 320);
    EXPECT_EQ(at.Height, 240);

    enum class TRead { None, Ranged, Walked };
    struct TCase {
        const char* What;
        TThumbnailLocation At;
        int MinSize;
        bool Found;
        TRead Read;
    };
    const TCase cases[] = {
        {"recorded", at, 100, true, TRead::Ranged},
        {"recorded, too small", at, 321, false, TRead::None},
        {"moved by a byte", {at.Offset + 1, at.Length, at.Width, at.Height}, 100, true, TRead::Walked},
        {"another size", {at.Offset, at.Length, 640, 480}, 100, true, TRead::Walked},
        {"past the end", {static_cast<std::int64_t>(file.size()), at.Length, 320, 240}, 100, true, TRead::Walked},
        {"none recorded", {}, 100, true, TRead::Walked},
    };
    for (const TCase& c : cases) {
        const std::uint64_t before = plat::BytesRead();
        TDecodedImage image;
        EXPECT_EQ(LoadEmbeddedThumbImage(photo, c.MinSize, image, c.At), c.Found) << c.What;
        const std::uint64_t bytes = plat::BytesRead() - before;
        EXPECT_EQ(image.Width, c.Found ? 160 : 0) << c.What;
        const std::uint64_t length = static_cast<std::uint64_t>(at.Length);
        switch (c.Read) {
        case TRead::None: EXPECT_EQ(bytes, 0u) << c.What; break;
        case TRead::Ranged: EXPECT_EQ(bytes, length) << c.What; break;
        case TRead::Walked: EXPECT_GT(bytes, length) << c.What; break;
        }
    }
}

// A JPEG claiming size x size pixels, from a small real one: its frame header
// (baseline or progressive) rewritten, its scans far too short for that size.
TBytes JpegClaiming(bool progressive, int size)
{
    TBytes jpeg = EncodeJpeg(16, 16, SolidPixels(16, 16, Gray), 90, progressive);
    const std::uint8_t frame = progressive ? 0xC2 : 0xC0;
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == frame) {
            for (const std::size_t at : {i + 5, i + 7}) {  // height, then width, big-endian
                jpeg[at] = static_cast<std::uint8_t>(size >> 8);
                jpeg[at + 1] = static_cast<std::uint8_t>(size);
            }
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// A progressive JPEG keeps the coefficients of every block until its last
// scan: one whose header asks for more than the decode budget is refused
// before anything is allocated, while a baseline one of the same size decodes
// at 1/8 in a few megabytes.
TEST(Thumbnails, DecodesBeyondTheMemoryBudgetAreRefused)
{
    TDecodedImage image;
    EXPECT_FALSE(DecodeJpegForSize(JpegClaiming(true, 14000), 64, image));  // about 590 MB of coefficients
    EXPECT_TRUE(image.Pixels.empty());
    ASSERT_TRUE(DecodeJpegForSize(JpegClaiming(false, 14000), 64, image));
    EXPECT_EQ(image.Width, 1750);
    EXPECT_TRUE(DecodeJpegForSize(JpegClaiming(true, 1000), 64, image));

    // 32-bit hosts get the smaller budgets.
    constexpr std::uint64_t MiB = 1024 * 1024;
    EXPECT_EQ(MaxJpegWorkMemory, static_cast<long>((Is32BitProcess ? 128 : 512) * MiB));
    EXPECT_EQ(LargeDecodeBytes, Is32BitProcess ? 16 * MiB : UINT64_MAX);
    EXPECT_EQ(MaxSidecarSize, Is32BitProcess ? 4 * MiB : MaxReadableFileSize);
}

// A worker being stopped: the decode gives up (libjpeg's progress monitor),
// and the thumbnail is empty rather than made from part of an image.
TEST(Thumbnails, CancelledDecodeGivesNothing)
{
    TTempDir dir;
    const std::u16string photo = dir.File(u"progressive.jpg");
    const TBytes progressive = EncodeJpeg(64, 48, SolidPixels(64, 48, Gray), 90, true);
    ASSERT_TRUE(WriteFileBytes(photo, progressive));
    TDecodedImage image;
    ASSERT_TRUE(DecodeJpeg(progressive, image));
    ASSERT_FALSE(FromFile(photo, 32, true).Pixels.empty());

    const std::atomic<bool> cancelled{true};
    const TCancelScope scope(cancelled);
    EXPECT_FALSE(DecodeJpeg(progressive, image));
    EXPECT_TRUE(image.Pixels.empty());
    EXPECT_TRUE(FromFile(photo, 32, true).Pixels.empty());
}

// A 48 x 32 grey picture with a red top-left corner, stored with each EXIF
// orientation, as the main image and as the EXIF thumbnail: the thumbnail
// shows the corner where the upright picture has it.
TEST(Thumbnails, OrientationTurnsThumbnailsUpright)
{
    TDecodedImage picture = Image(48, 32, Gray);
    Fill(picture, 0, 0, 16, 16, 0xFFFF0000);
    const auto pictureJpeg = EncodeJpeg(48, 32, picture.Pixels, 95);
    const auto whiteJpeg = EncodeJpeg(96, 64, SolidPixels(96, 64, 0xFFFFFFFF), 95);
    enum TCorner { TopLeft, TopRight, BottomRight, BottomLeft };
    const TCorner redCorner[9] = {TopLeft, TopLeft, TopRight, BottomRight, BottomLeft,
                                  TopLeft, TopRight, BottomRight, BottomLeft};
    TTempDir dir;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const TBytes exif = TTiffBuilder().Orientation(static_cast<std::uint16_t>(orientation)).Build();
        TBytes main = TJpegBuilder().Exif(exif).Build();
        main.insert(main.end(), pictureJpeg.begin() + 2, pictureJpeg.end());
        const TBytes exifThumb = JpegWithExifThumbnail(
            whiteJpeg, pictureJpeg, TTiffBuilder().Orientation(static_cast<std::uint16_t>(orientation)));
        const std::u16string mainPath = dir.File(u"main" + U16(std::to_string(orientation)) + u".jpg");
        const std::u16string thumbPath = dir.File(u"thumb" + U16(std::to_string(orientation)) + u".jpg");
        ASSERT_TRUE(WriteFileBytes(mainPath, main));
        ASSERT_TRUE(WriteFileBytes(thumbPath, exifThumb));
        for (const auto& [path, useExif] : {std::pair{mainPath, false}, std::pair{thumbPath, true}}) {
            const TThumb t = FromFile(path, 24, useExif, orientation);
            const bool turned = orientation >= 5;
            ASSERT_EQ(t.Width, turned ? 16 : 24) << orientation;
            ASSERT_EQ(t.Height, turned ? 24 : 16) << orientation;
            const int right = t.Width - 2, bottom = t.Height - 2;
            const std::pair<int, int> corners[4] = {{1, 1}, {right, 1}, {right, bottom}, {1, bottom}};
            for (int c = 0; c < 4; ++c) {
                const std::uint32_t p = At(t, corners[c].first, corners[c].second);
                const bool red = Red(p) > 200 && Green(p) < 80;
                EXPECT_EQ(red, c == redCorner[orientation])
                    << "orientation " << orientation << (useExif ? " EXIF thumbnail" : " main image") << " corner " << c;
            }
        }
    }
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

    // From the trimmed EXIF thumbnail, decoded at 1/2: a row there mixes the
    // bar's edge and the picture, so 80 x 46 remain rather than 80 x 45.
    TThumb t = FromFile(photo, 64, true);
    EXPECT_EQ(t.Width, 64);
    EXPECT_EQ(t.Height, 37);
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

// WebP and PNG files have no decoder here: their EXIF thumbnail or the shell's.
TEST(Thumbnails, ExifThumbnailOfWebpAndPng)
{
    TTempDir dir;
    const TBytes tiff = TTiffBuilder().Thumbnail(EncodeJpeg(160, 120, LetterboxedImage().Pixels, 100)).Build();
    const std::u16string webp = dir.File(u"photo.webp");
    const std::u16string png = dir.File(u"photo.PNG");
    ASSERT_TRUE(WriteFileBytes(webp, WebpFile({RiffChunk("VP8 ", TBytes(64, 1)), RiffChunk("EXIF", tiff)})));
    ASSERT_TRUE(WriteFileBytes(png, PngFile({PngChunk("IDAT", TBytes(64, 1)), PngChunk("eXIf", tiff)})));
    for (const auto& path : {webp, png}) {
        const TThumb t = FromFile(path, 64, true, 6);  // decoded at 1/2, trimmed to 80 x 46, turned upright
        EXPECT_EQ(t.Width, 37) << Show(path);
        EXPECT_EQ(t.Height, 64) << Show(path);
        EXPECT_TRUE(FromFile(path, 64, false).Pixels.empty()) << Show(path);  // the shell: none in tests
        EXPECT_TRUE(FromFile(path, 200, true).Pixels.empty()) << Show(path);  // too small: the shell
    }
}

TEST(Thumbnails, UnreadableFilesAndOtherMediaGiveNone)
{
    TTempDir dir;
    const std::u16string broken = dir.File(u"broken.jpg");
    ASSERT_TRUE(WriteFileBytes(broken, {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0}));
    const std::u16string heic = dir.File(u"photo.heic");
    ASSERT_TRUE(WriteFileBytes(heic, EncodeJpeg(8, 8, SolidPixels(8, 8, Gray))));  // JPEG bytes, but not by name
    for (const auto& path : {broken, heic, dir.File(u"missing.jpg"), dir.File(u"clip.mp4")})
        EXPECT_TRUE(FromFile(path, 64, true).Pixels.empty()) << Show(path);
}

TEST(Thumbnails, CameraRawFilesUseTheirBestJpegPreview)
{
    TTempDir dir;
    const std::u16string raw = dir.File(u"photo.DNG");
    ASSERT_TRUE(WriteFileBytes(raw, CameraRawFile({EncodeJpeg(160, 120, SolidPixels(160, 120, 0xFFFF0000)), {},
                                                   {EncodeJpeg(640, 480, SolidPixels(640, 480, 0xFF00FF00))}})));
    TThumb t = FromFile(raw, 64, true);  // the IFD1 thumbnail
    EXPECT_EQ(t.Width, 64);
    EXPECT_EQ(t.Height, 48);
    EXPECT_GT(Red(At(t, 32, 24)), 200);
    t = FromFile(raw, 200, true, 6);  // the sub-IFD preview, turned upright
    EXPECT_EQ(t.Width, 150);
    EXPECT_EQ(t.Height, 200);
    EXPECT_GT(Green(At(t, 75, 100)), 200);
    EXPECT_TRUE(FromFile(raw, 64, false).Pixels.empty());  // the shell's, and there is none here
}
