// Metadata of Canon CR3 raw files: an ISO base media file ("ftyp" brand
// "crx ") whose "moov" holds Canon's "uuid" box with the TIFF structures
// CMT1 (IFD0), CMT2 (Exif IFD), CMT3 (maker notes) and CMT4 (GPS IFD). Only
// box headers and the three payloads used are read; the image data is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metadata/uByteSource.h"
#include "metadata/uMetadataBlocks.h"

// The CMT1, CMT2 and CMT4 payloads, each starting at its TIFF header; empty
// when absent, larger than MaxCr3TiffBox or not read.
struct TCr3Metadata {
    std::vector<std::uint8_t> Ifd0;  // CMT1: orientation, DateTime
    std::vector<std::uint8_t> Exif;  // CMT2: a TIFF structure whose first IFD is the EXIF IFD (capture time)
    std::vector<std::uint8_t> Gps;   // CMT4: a TIFF structure whose first IFD is the GPS IFD
};

TCr3Metadata ReadCr3Metadata(TByteSource& source);
TCr3Metadata ReadCr3Metadata(const std::u16string& fileName);

// The container reader of the metadata blocks: CMT2 as an EXIF IFD block
// (its capture time comes before CMT1's DateTime), CMT1 as a block read for
// its orientation, then CMT4 as a GPS TIFF block, all always (empty when
// absent: the orientation of a CR3 file is then 1).
TMetadataBlocks ReadCr3Blocks(const std::u16string& fileName, const TBlockRequest& request);
