// libFuzzer target: the HEIF EXIF item search over an in-memory file, both
// through the top-level walk and with the input itself as the loaded "meta".
#include "metadata/uHeifJxl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    TMemoryByteSource source(bytes);
    std::vector<std::uint8_t> exif;
    ReadHeifExif(source, exif);
    ExtractHeifExif(bytes, source, exif);
    return 0;
}
