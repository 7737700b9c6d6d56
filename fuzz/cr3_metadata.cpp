// libFuzzer target: the CR3 box walk over an in-memory file and the reading
// of the TIFF structures it finds.
#include "metadata/uCr3.h"
#include "metadata/uExif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMemoryByteSource source(std::span<const std::uint8_t>(data, size));
    const TCr3Metadata metadata = ReadCr3Metadata(source);
    TPinshot photo;
    ParseExif(metadata.Ifd0, 0, photo);
    ParseGpsTiff(metadata.Gps, 0, photo);
    ReadExifCaptureTime(metadata.Ifd0, 0);
    ReadExifIfdCaptureTime(metadata.Exif, 0);
    return 0;
}
