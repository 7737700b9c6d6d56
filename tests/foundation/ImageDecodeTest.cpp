/*
 * Checks that PNG and JPEG images decode to opaque 32-bit pixels and that bad input is refused
 * with no pixels left behind. Images are encoded on the spot; the helpers then patch sizes or
 * repeat scans in the encoded bytes, producing small files that claim or demand a huge amount of
 * work.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <zlib.h>

#include "ImageFixtures.h"
#include "thumbnails/uImageDecode.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// Overwrites in place, highest byte first: 0x1234 with size 2 puts 0x12 at at and 0x34 after it.
// The range must lie inside bytes, as nothing checks it.
void PutBigEndian(TBytes& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
}

// The JPEG with the image size in its SOF0 header replaced.
TBytes WithJpegSize(TBytes jpeg, std::uint16_t width, std::uint16_t height)
{
    const std::uint8_t sof0[] = {0xFF, 0xC0};
    // Only a baseline JPEG has this marker. After its 2 bytes come a 2-byte length and 1 byte of
    // precision, so the height is at +5 and the width at +7.
    const auto sof = std::search(jpeg.begin(), jpeg.end(), std::begin(sof0), std::end(sof0)) - jpeg.begin();
    PutBigEndian(jpeg, static_cast<std::size_t>(sof) + 5, height, 2);
    PutBigEndian(jpeg, static_cast<std::size_t>(sof) + 7, width, 2);
    return jpeg;
}

// The PNG with the size in its IHDR chunk replaced, with a valid checksum.
TBytes WithPngSize(TBytes png, std::uint32_t width, std::uint32_t height)
{
    // signature 8, length 4, "IHDR" at 12, data at 16 (13 bytes), CRC at 29
    PutBigEndian(png, 16, width, 4);
    PutBigEndian(png, 20, height, 4);
    // The checksum covers the type and the data, 4 + 13 = 17 bytes from 12. With a valid one, the
    // file cannot be refused for a checksum error instead of its size.
    PutBigEndian(png, 29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)), 4);
    return png;
}

// A progressive JPEG whose last scan is repeated scans times.
TBytes WithRepeatedLastScan(TBytes jpeg, int scans)
{
    const std::uint8_t sos[] = {0xFF, 0xDA};
    const auto last = std::find_end(jpeg.begin(), jpeg.end(), std::begin(sos), std::end(sos));
    const TBytes scan(last, jpeg.end() - 2);  // up to the closing EOI
    TBytes out(jpeg.begin(), jpeg.end() - 2);
    // Starts at 1 because out already holds the scan once. The EOI left out above is added back
    // after the loop.
    for (int i = 1; i < scans; ++i) out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

}  // namespace

TEST(ImageDecode, PngKeepsStoredColoursAndIgnoresAlpha)
{
    // Half-transparent red, fully transparent green, 16-bit blue: stored colours, opaque.
    const std::vector<std::uint32_t> px = {0x80FF0000, 0x0000FF00, 0xFF0000FF, 0xFF102030};
    for (int depth : {8, 16}) {
        TDecodedImage img;
        ASSERT_TRUE(DecodeImage(EncodePng(2, 2, px, true, depth), img)) << depth;
        EXPECT_EQ(img.Width, 2);
        EXPECT_EQ(img.Height, 2);
        // Pixels are 0xAARRGGBB. Transparent green, 0x0000FF00, becomes 0xFF00FF00: the colour is
        // neither blended nor cleared, and 16-bit input gives the same pixels as 8-bit.
        EXPECT_EQ(img.Pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030}))
            << depth;
    }
}

TEST(ImageDecode, JpegDecodesCloseToSource)
{
    const auto px = SolidPixels(16, 8, 0xFF3080C0);
    TDecodedImage img;
    ASSERT_TRUE(DecodeImage(EncodeJpeg(16, 8, px, 100), img));
    ASSERT_EQ(img.Width, 16);
    ASSERT_EQ(img.Height, 8);
    // JPEG is lossy, so the channels are compared within 3 steps. The image is one solid colour,
    // so which pixel is taken does not matter.
    const std::uint32_t p = img.Pixels[5];
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x30, 3);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x80, 3);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xC0, 3);
    EXPECT_EQ(p >> 24, 0xFFu);
}

TEST(ImageDecode, DamagedInputFailsCleanly)
{
    auto jpeg = EncodeJpeg(8, 8, SolidPixels(8, 8, 0xFF000000));
    auto png = EncodePng(8, 8, SolidPixels(8, 8, 0xFF000000));
    // The PNG is cut at 40 bytes, after its complete header, which ends at 33. The size is then
    // known but the image data is missing.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {0x89},
        {0x89, 0x50, 0x4E, 0x47},
        {0xFF, 0xD8, 0xFF},
        std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 20),
        std::vector<std::uint8_t>(png.begin(), png.begin() + 40),
        {'G', 'I', 'F', '8', '9', 'a'},
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        TDecodedImage img;
        EXPECT_FALSE(DecodeImage(bad[i], img)) << "case " << i;
        EXPECT_TRUE(img.Pixels.empty()) << "case " << i;
    }
}

TEST(ImageDecode, BombsAreRejectedBeforeTheWork)
{
    const auto px = SolidPixels(16, 16, 0xFF406080);
    const TBytes progressive = EncodeJpeg(16, 16, px, 90, true);
    // Reused for the bombs below. It holds pixels after this successful decode, so a failed decode
    // has to clear them.
    TDecodedImage img;
    ASSERT_TRUE(DecodeImage(progressive, img)) << "the unaltered progressive JPEG";
    // 20000 x 20000 is 400 million pixels, or 1.6 GB at 4 bytes each. 70000 x 1 is few pixels, so
    // the side length must be limited as well as the area. The progressive JPEG stays at 16 x 16,
    // which leaves its number of scans as the reason to refuse it.
    const struct {
        const char* Name;
        TBytes Bytes;
    } bombs[] = {
        {"JPEG header of 65000 x 65000", WithJpegSize(EncodeJpeg(16, 16, px), 65000, 65000)},
        {"JPEG header of 20000 x 20000", WithJpegSize(EncodeJpeg(16, 16, px), 20000, 20000)},
        {"progressive JPEG with 5000 scans", WithRepeatedLastScan(progressive, 5000)},
        {"PNG header of 100000 x 100000", WithPngSize(EncodePng(1, 1, {0xFF000000}), 100000, 100000)},
        {"PNG header of 70000 x 1", WithPngSize(EncodePng(1, 1, {0xFF000000}), 70000, 1)},
    };
    for (const auto& bomb : bombs) {
        EXPECT_FALSE(DecodeImage(bomb.Bytes, img)) << bomb.Name;
        EXPECT_TRUE(img.Pixels.empty()) << bomb.Name;
    }
}
