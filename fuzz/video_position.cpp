// libFuzzer target: the MP4 position search ("moov" walk and Scan) over an
// in-memory file.
#include "metadata/uVideoPosition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMemoryByteSource source(std::span<const std::uint8_t>(data, size));
    TPinshot photo;
    ReadVideoPosition(source, photo);
    return 0;
}
