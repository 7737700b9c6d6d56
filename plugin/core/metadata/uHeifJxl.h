// EXIF and XMP blocks of HEIF (".heic") and JPEG XL (".jxl") files, found by
// bounds-checked ISO base media box walks (uBoxWalk); only JPEG XL's
// compressed metadata boxes are decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "metadata/uBoxWalk.h"
#include "metadata/uByteSource.h"
#include "metadata/uMetadataBlocks.h"
#include "uPlatform.h"
#include "uReaderLimits.h"

// True when an EXIF item was found and assembled; exifData then starts at the
// TIFF header. It is empty whenever the result is false.
bool ReadHeifExif(const std::u16string& fileName, std::vector<std::uint8_t>& exifData);
bool ReadHeifExif(TByteSource& source, std::vector<std::uint8_t>& exifData);
// The worker behind ReadHeifExif: b holds a "meta" box, with its header, as the
// first box; stream is the open file for extents stored elsewhere in it.
bool ExtractHeifExif(std::span<const std::uint8_t> b, plat::TReadFile& stream, std::vector<std::uint8_t>& exifData);
bool ExtractHeifExif(std::span<const std::uint8_t> b, TByteSource& stream, std::vector<std::uint8_t>& exifData);
// Reads the "Exif" and "xml " boxes, also those stored Brotli-compressed in
// "brob" boxes (at most MaxBrobFileOutput bytes unpacked in all); a later
// usable box of a type replaces an earlier one. Fills either output or both;
// an output is empty when nothing usable was found, and both when the
// thread's cancel flag is set.
void ReadJxlMetadata(const std::u16string& fileName, std::vector<std::uint8_t>& exifData,
                     std::vector<std::uint8_t>& xmpData);
void ReadJxlMetadata(TByteSource& source, std::vector<std::uint8_t>& exifData, std::vector<std::uint8_t>& xmpData);

// The container readers of the metadata blocks. HEIF: the EXIF item as an
// EXIF block, when one was found. JPEG XL: its EXIF block always (empty when
// none was found: the orientation of a JPEG XL file is then 1), then its XMP
// packet when one was found.
TMetadataBlocks ReadHeifBlocks(const std::u16string& fileName, const TBlockRequest& request);
TMetadataBlocks ReadJxlBlocks(const std::u16string& fileName, const TBlockRequest& request);
