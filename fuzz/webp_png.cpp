// libFuzzer target: the WebP and PNG chunk walks over an in-memory file; each
// reader rejects the other's signature, so every input reaches one of them.
#include "metadata/uWebpPng.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMemoryByteSource source(std::span<const std::uint8_t>(data, size));
    std::vector<std::uint8_t> exif, xmp;
    ReadWebpMetadata(source, exif, xmp);
    ReadPngMetadata(source, exif, xmp);
    return 0;
}
