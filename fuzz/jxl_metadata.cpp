// libFuzzer target: the JPEG XL box walk over an in-memory file.
#include "metadata/uHeifJxl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMemoryByteSource source(std::span<const std::uint8_t>(data, size));
    std::vector<std::uint8_t> exif, xmp;
    ReadJxlMetadata(source, exif, xmp);
    return 0;
}
