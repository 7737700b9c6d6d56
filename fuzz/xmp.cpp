// libFuzzer target: the XMP reader on a packet, the coordinate and time
// parsers on the whole input as one value, and the EXIF time parser on its parts.
#include "metadata/uCaptureTimes.h"
#include "metadata/uXmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = XmpBytesToText({data, size});
    TPinshot photo;
    ParseXmp(text, photo);
    ParseXmpTime(text);
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    ParseIso8601(raw);
    ParseExifDateTime(raw.substr(0, size / 2), raw.substr(size / 2, size / 4), raw.substr(size / 4 * 3));
    double value = 0;
    ParseCoord(text, true, value);
    ParseCoord(text, false, value);
    return 0;
}
