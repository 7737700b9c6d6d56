#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "uImageDecode.h"

TEST(ImageDecode, PngKeepsStoredColoursAndIgnoresAlpha)
{
    // Half-transparent red, fully transparent green, 16-bit blue: stored colours, opaque.
    const std::vector<std::uint32_t> px = {0x80FF0000, 0x0000FF00, 0xFF0000FF, 0xFF102030};
    for (int depth : {8, 16}) {
        TDecodedImage img;
        ASSERT_TRUE(DecodeImage(EncodePng(2, 2, px, true, depth), img)) << depth;
        EXPECT_EQ(img.Width, 2);
        EXPECT_EQ(img.Height, 2);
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
