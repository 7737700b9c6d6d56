// libFuzzer target: the JPEG segment walk with everything that runs on its
// segments (EXIF position and thumbnail, APP1 XMP packets), on the whole
// buffer and with only its first half loaded.
#include "metadata/uExif.h"
#include "metadata/uXmp.h"

static void ReadSegments(const TByteView& b)
{
    TPinshot photo;
    std::vector<std::uint8_t> thumbnail;
    WalkJpegSegments(b, [&](const TJpegSegment& segment) {
        if (segment.Exif) {
            ParseExif(b, segment.Position + 10, photo);
            ExtractExifThumbnail(b, segment.Position + 10, thumbnail);
        }
        if (segment.Marker == 0xE1)
            if (const auto payload = b.Bytes(segment.PayloadStart(), segment.PayloadLength())) {
                const std::u16string text = XmpBytesToText(*payload);
                if (HasXmpMeta(text)) ParseXmp(text, photo);
            }
        return true;
    });
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    ReadSegments(bytes);
    ReadSegments(TByteView(bytes.first(size / 2), static_cast<std::int64_t>(size)));
    return 0;
}
