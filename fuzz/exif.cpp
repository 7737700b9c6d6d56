// libFuzzer target: the TIFF/EXIF reader (position, thumbnail, capture time) on a whole buffer, and on the same
// buffer with only its first half loaded (the file-prefix path).
#include "metadata/uExif.h"

static void ReadExif(const TByteView& b)
{
    TPinshot photo;
    ParseExif(b, 0, photo);
    ReadExifCaptureTime(b, 0);
    ReadExifIfdCaptureTime(b, 0);
    std::vector<std::uint8_t> thumbnail;
    ExtractExifThumbnail(b, 0, thumbnail);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    ReadExif(bytes);
    ReadExif(TByteView(bytes.first(size / 2), static_cast<std::int64_t>(size)));
    return 0;
}
