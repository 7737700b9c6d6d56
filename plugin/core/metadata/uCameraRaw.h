// Camera files: TIFF and the TIFF-structured RAW kinds (DNG, CR2, NEF, NRW,
// ARW, SRW, PEF, ERF, 3FR, IIQ, ORF, RW2), and RAF, whose metadata is the EXIF
// block of a JPEG behind its own header. Position, orientation and JPEG
// previews are found by a few bounded reads at the offsets the structure
// names; the image data is never read. Bad data gives false, never an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/uByteSource.h"
#include "metadata/uMetadataBlocks.h"
#include "model/uPinshotTypes.h"

// ParseExif on the file's TIFF structure (RAF: on its JPEG's EXIF block):
// true only when a position in range was read; the position fields it
// reached and Orientation (1 without the tag) are written even when it
// returns false. A file without that structure, or whose structure needs more
// reads than the limits allow, writes nothing.
bool ReadCameraRawExif(const std::u16string& fileName, TPinshot& photo);
bool ReadCameraRawExif(TByteSource& source, TPinshot& photo);
// The container reader of the metadata blocks: the TIFF structure (RAF: its
// JPEG's EXIF block) as one EXIF block over the pieces of the file that
// ParseExif reaches; no block where ReadCameraRawExif writes nothing.
TMetadataBlocks ReadCameraRawBlocks(const std::u16string& fileName, const TBlockRequest& request);

// The JPEG preview for a thumbnail whose longer side is minSize: of the
// previews the structure names (IFD1, the directory chain, sub-IFDs; RAF: its
// JPEG and that JPEG's IFD1 thumbnail), the smallest whose longer side reaches
// minSize, else the largest. Only baseline and progressive JPEGs count, so a
// placeholder text or the lossless raw image is never taken. jpeg is empty
// when this returns false.
bool LoadCameraRawPreview(const std::u16string& fileName, int minSize, std::vector<std::uint8_t>& jpeg);
bool LoadCameraRawPreview(TByteSource& source, int minSize, std::vector<std::uint8_t>& jpeg);
