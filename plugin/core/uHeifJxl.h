// EXIF and XMP blocks of HEIF (".heic") and JPEG XL (".jxl") files, found by
// bounds-checked ISO base media box walks; nothing is decoded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "uPlatform.h"

// True when an EXIF item was found and assembled; exifData then starts at the
// TIFF header.
bool ReadHeifExif(const std::u16string& fileName, std::vector<std::uint8_t>& exifData);
// The worker behind ReadHeifExif: b holds a "meta" box, with its header, as the
// first box; stream is the open file for extents stored elsewhere in it.
bool ExtractHeifExif(std::span<const std::uint8_t> b, plat::TReadFile& stream, std::vector<std::uint8_t>& exifData);
// Fills either output or both; an output is empty when nothing usable was found.
void ReadJxlMetadata(const std::u16string& fileName, std::vector<std::uint8_t>& exifData,
                     std::vector<std::uint8_t>& xmpData);
