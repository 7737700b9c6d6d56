// Decoded pixels, as image decoders produce them and thumbnails and tiles keep them.
#pragma once

#include <cstdint>
#include <vector>

// A decoded image: Width * Height pixels, row by row from the top, each
// 0xAARRGGBB in memory order blue, green, red, alpha (alpha always 255).
struct TDecodedImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
};
