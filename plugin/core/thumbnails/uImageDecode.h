// JPEG and PNG decoding into 32-bit top-down BGRA pixels (libjpeg, libpng).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "uReaderLimits.h"

// A decoded image: Width * Height pixels, row by row from the top, each
// 0xAARRGGBB in memory order blue, green, red, alpha (alpha always 255).
struct TDecodedImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
};

// Both return false (and leave image empty) on any error, never throw. The
// colour of each pixel is the stored colour; the image's alpha is ignored. An
// image wider or higher than maxSide is refused from its header, before any
// pixel memory is allocated.
bool DecodeJpeg(std::span<const std::uint8_t> bytes, TDecodedImage& image, std::uint32_t maxSide = MaxImageSide);
bool DecodePng(std::span<const std::uint8_t> bytes, TDecodedImage& image, std::uint32_t maxSide = MaxImageSide);
// PNG when the bytes start with 0x89 0x50, else JPEG.
bool DecodeImage(std::span<const std::uint8_t> bytes, TDecodedImage& image, std::uint32_t maxSide = MaxImageSide);
