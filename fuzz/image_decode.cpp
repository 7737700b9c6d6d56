// libFuzzer target: tile and thumbnail image decoding. The full decode of
// DecodeImage (tiles, EXIF thumbnails), the DCT-scaled JPEG decode of photos,
// and the thumbnail made from each result.
#include "thumbnails/uThumbnails.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    TDecodedImage image;
    if (DecodeImage(bytes, image)) ThumbnailFromImage(image, 24, 1);
    const int target = 24 + static_cast<int>(size % 233);  // within the thumbnail sizes 24..256
    if (DecodeJpegForSize(bytes, target, image)) ThumbnailFromImage(image, target, 1 + static_cast<int>(size % 8));
    return 0;
}
