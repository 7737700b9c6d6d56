// libFuzzer target: the camera file reader over an in-memory file, for the
// position and for the preview choice at a small and a large thumbnail size.
#include "metadata/uCameraRaw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMemoryByteSource source(std::span<const std::uint8_t>(data, size));
    TPinshot photo;
    ReadCameraRawExif(source, photo);
    std::vector<std::uint8_t> jpeg;
    LoadCameraRawPreview(source, 64, jpeg);
    LoadCameraRawPreview(source, 4096, jpeg);
    return 0;
}
