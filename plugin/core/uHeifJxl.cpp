/*
 * Reports no metadata and empties the caller's buffers, so bytes left from a previously read file
 * cannot be taken for this one's.
 */
#include "uHeifJxl.h"

// Placeholder until the box readers land.
bool ReadHeifExif(const std::u16string&, std::vector<std::uint8_t>& exifData)
{
    exifData.clear();
    return false;
}

bool ExtractHeifExif(std::span<const std::uint8_t>, plat::TReadFile&, std::vector<std::uint8_t>& exifData)
{
    exifData.clear();
    return false;
}

void ReadJxlMetadata(const std::u16string&, std::vector<std::uint8_t>& exifData, std::vector<std::uint8_t>& xmpData)
{
    exifData.clear();
    xmpData.clear();
}
