// JPEG and PNG decoding into 32-bit top-down BGRA pixels (libjpeg, libpng).
#pragma once

#include <cstdint>
#include <span>

#include "model/uDecodedImage.h"
#include "uReaderLimits.h"

// Both return false (and leave image empty) on any error, never throw. The
// colour of each pixel is the stored colour; the image's alpha is ignored. An
// image wider or higher than maxSide is refused from its header, before any
// pixel memory is allocated.
bool DecodeJpeg(std::span<const std::uint8_t> bytes, TDecodedImage& image, std::uint32_t maxSide = MaxImageSide);
// The JPEG decoded at the smallest DCT scale (1/8, 1/4, 1/2, else full) whose
// longer side still reaches targetSize; full size when targetSize <= 0.
bool DecodeJpegForSize(std::span<const std::uint8_t> bytes, int targetSize, TDecodedImage& image,
                       std::uint32_t maxSide = MaxImageSide);
// The denominator (8, 4, 2 or 1) of that scale for an image of width x height.
int JpegScaleDenominator(int width, int height, int targetSize);
bool DecodePng(std::span<const std::uint8_t> bytes, TDecodedImage& image, std::uint32_t maxSide = MaxImageSide);
// PNG when the bytes start with 0x89 0x50, else JPEG.
bool DecodeImage(std::span<const std::uint8_t> bytes, TDecodedImage& image, std::uint32_t maxSide = MaxImageSide);
