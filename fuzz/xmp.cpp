// libFuzzer target: the XMP reader on a packet, and the coordinate parser on
// the whole input as one value.
#include "metadata/uXmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = XmpBytesToText({data, size});
    TPinshot photo;
    ParseXmp(text, photo);
    double value = 0;
    ParseCoord(text, true, value);
    ParseCoord(text, false, value);
    return 0;
}
