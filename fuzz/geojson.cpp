// libFuzzer target: the GeoJSON track parser on a whole file.
#include <string_view>

#include "tracks/uTrackFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TTrack track;
    ParseGeoJson(std::string_view(reinterpret_cast<const char*>(data), size), track);
    return 0;
}
