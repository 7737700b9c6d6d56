// Small JPEG and PNG encoders for test fixtures (libjpeg, libpng).
#pragma once

#include <cstdint>
#include <vector>

// pixels: width * height values 0xAARRGGBB, row by row from the top.
std::vector<std::uint8_t> EncodeJpeg(int width, int height, const std::vector<std::uint32_t>& pixels,
                                     int quality = 95, bool progressive = false);
// RGBA when withAlpha (alpha from the pixels' top byte), else RGB; 8 or 16 bits
// per sample (16-bit samples repeat the 8-bit value in both bytes).
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels,
                                    bool withAlpha = false, int bitDepth = 8);
// A width x height image filled with one colour.
std::vector<std::uint32_t> SolidPixels(int width, int height, std::uint32_t argb);
