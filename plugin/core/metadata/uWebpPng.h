// EXIF and XMP blocks of WebP and PNG files. Only the chunk headers and the
// metadata chunks are read; image data is skipped by seeking. EXIF comes from
// the WebP "EXIF" chunk, the PNG "eXIf" chunk or the hex text of an
// ImageMagick "Raw profile type exif" (or "APP1") text chunk; XMP from the
// WebP "XMP " chunk or the PNG "iTXt" chunk "XML:com.adobe.xmp".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/uByteSource.h"
#include "metadata/uMetadataBlocks.h"

// The first usable block of each kind; an output is empty when none was found.
// The EXIF block starts at its TIFF header.
void ReadWebpMetadata(TByteSource& source, std::vector<std::uint8_t>& exifData, std::vector<std::uint8_t>& xmpData);
void ReadPngMetadata(TByteSource& source, std::vector<std::uint8_t>& exifData, std::vector<std::uint8_t>& xmpData);

// Opens the file and reads it by its name's media kind; both outputs empty
// for other names and unreadable files.
void ReadWebpPngMetadata(const std::u16string& fileName, std::vector<std::uint8_t>& exifData,
                         std::vector<std::uint8_t>& xmpData);

// zlib data inflated whole; nullopt when it is damaged, truncated, would
// exceed maxOutput bytes or the thread's cancel flag is set.
std::optional<std::vector<std::uint8_t>> InflateCapped(std::span<const std::uint8_t> compressed,
                                                       std::size_t maxOutput);
// The bytes of an ImageMagick raw profile text ("\n<name>\n<length>\n<hex
// lines>"): at most <length> bytes, fewer when the hex ends early; nullopt
// when the header does not read or a character other than a hex digit or
// white space comes before the end.
std::optional<std::vector<std::uint8_t>> DecodeRawProfile(std::string_view text);

// The container readers of the metadata blocks: the EXIF block, then the XMP
// packet, each when one was found.
TMetadataBlocks ReadWebpBlocks(const std::u16string& fileName, const TBlockRequest& request);
TMetadataBlocks ReadPngBlocks(const std::u16string& fileName, const TBlockRequest& request);
