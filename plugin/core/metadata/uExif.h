// TIFF/EXIF reading: GPS position, altitude and orientation of an EXIF block,
// the IFD1 thumbnail JPEG, the JPEG segment walk that finds EXIF blocks, and
// the JPEG reader of the metadata blocks.
// Every read is bounds-checked; bad data gives false or 0, never an error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "metadata/uByteSource.h"
#include "metadata/uMetadataBlocks.h"
#include "model/uPinshotTypes.h"
#include "uReaderLimits.h"

inline constexpr std::uint16_t TagOrientation = 274;
inline constexpr std::uint16_t TagGpsIfd = 34853;
inline constexpr std::uint16_t TagGpsLatitudeRef = 1;
inline constexpr std::uint16_t TagGpsLatitude = 2;
inline constexpr std::uint16_t TagGpsLongitudeRef = 3;
inline constexpr std::uint16_t TagGpsLongitude = 4;
inline constexpr std::uint16_t TagGpsAltitude = 6;
inline constexpr std::uint16_t TagGpsTimeStamp = 7;
inline constexpr std::uint16_t TagGpsDateStamp = 29;
inline constexpr std::uint16_t TagDateTime = 0x0132;
inline constexpr std::uint16_t TagExifIfd = 0x8769;
inline constexpr std::uint16_t TagDateTimeOriginal = 0x9003;
inline constexpr std::uint16_t TagDateTimeDigitized = 0x9004;
inline constexpr std::uint16_t TagOffsetTime = 0x9010;
inline constexpr std::uint16_t TagOffsetTimeOriginal = 0x9011;
inline constexpr std::uint16_t TagOffsetTimeDigitized = 0x9012;
inline constexpr std::uint16_t TagSubSecTime = 0x9290;
inline constexpr std::uint16_t TagSubSecTimeOriginal = 0x9291;
inline constexpr std::uint16_t TagSubSecTimeDigitized = 0x9292;
inline constexpr std::uint16_t TagJpegInterchangeFormat = 513;
inline constexpr std::uint16_t TagJpegInterchangeFormatLength = 514;

// Values at index o in the given byte order (le: "II"); 0 when o < 0 or the
// value does not lie wholly inside the buffer. Three arguments keep them apart
// from the one-argument U16 literal helper.
std::uint16_t U16(const TByteView& b, std::int64_t o, bool le);
std::uint32_t U32(const TByteView& b, std::int64_t o, bool le);
// U32(o) / U32(o + 4), unsigned; 0.0 for a zero denominator.
double Rational(const TByteView& b, std::int64_t o, bool le);
// Byte size of a TIFF field type; 0 for an unknown type.
int TiffTypeSize(std::uint16_t fieldType);
// Index of the value of the 12-byte IFD entry at entry (in place, or at base
// + its offset); -1 when the entry is unusable or its value leaves the buffer.
std::int64_t EntryDataOffset(const TByteView& b, std::int64_t entry, std::int64_t base, bool le);
// Finds the first entry with tag in the directory at ifd (at most
// MaxIfdEntries entries, only those wholly inside the buffer).
bool FindTag(const TByteView& b, std::int64_t ifd, std::int64_t& entry, std::uint16_t tag, bool le);

// Byte order and IFD0 position of the TIFF header at tiff; false when the
// header does not read, carries another number or points outside the data.
bool ReadTiffHeader(const TByteView& b, std::int64_t tiff, TTiffMagic magic, bool& le, std::int64_t& ifd0);

// Reads Orientation, Latitude, Longitude and Altitude of the EXIF block whose
// TIFF header is at tiff. True only when a position in range was read; the
// fields it reached are written even when it returns false.
bool ParseExif(const TByteView& data, std::int64_t tiff, TPinshot& photo, TTiffMagic magic = TTiffMagic::Standard);
// Reads Latitude, Longitude and Altitude of a TIFF structure whose first IFD
// is itself the GPS IFD (as Canon's CR3 files store it); true as ParseExif.
bool ParseGpsTiff(const TByteView& data, std::int64_t tiff, TPinshot& photo);
// The capture time of the EXIF block whose TIFF header is at tiff:
// DateTimeOriginal, else DateTimeDigitized, else DateTime, each with its
// sub-seconds and its offset (else OffsetTime); without an offset, one
// derived from GPSDateStamp and GPSTimeStamp. Not Valid when none reads.
TCaptureTime ReadExifCaptureTime(const TByteView& data, std::int64_t tiff, TTiffMagic magic = TTiffMagic::Standard);
// The same of a TIFF structure whose first IFD is itself the EXIF IFD (as
// Canon's CR3 files store it), without DateTime and GPS.
TCaptureTime ReadExifIfdCaptureTime(const TByteView& data, std::int64_t tiff);
// Where the IFD1 thumbnail JPEG of the TIFF structure at tiff lies in data:
// start and count (4 to MaxEmbeddedThumbnail bytes, wholly inside data,
// beginning with a JPEG start-of-image); false when there is none.
bool FindExifThumbnail(const TByteView& data, std::int64_t tiff, std::int64_t& start, std::int64_t& count);
// Copies the IFD1 thumbnail JPEG (at most MaxEmbeddedThumbnail bytes);
// thumbnail is empty when this returns false.
bool ExtractExifThumbnail(const TByteView& data, std::int64_t tiff, std::vector<std::uint8_t>& thumbnail);

// Width and height as the frame header of the JPEG at offset (length bytes)
// gives them (0 where it leaves one to a later marker), within its first
// MaxJpegHeaderSegments segments; false when it is no JPEG, or not a
// baseline, extended or progressive one.
bool ReadJpegFrameSize(const TByteView& b, std::int64_t offset, std::int64_t length, int& width, int& height);

// One segment met by the JPEG segment walk: marker byte, position P of its
// 0xFF, and length L (with its own two bytes). Exif is set for an APP1 EXIF
// segment, whose TIFF header is at P + 10.
struct TJpegSegment {
    std::uint8_t Marker = 0;
    std::int64_t Position = 0;
    std::int64_t Length = 0;
    bool Exif = false;
    std::int64_t PayloadStart() const { return Position + 4; }
    std::int64_t PayloadLength() const { return Length - 2; }
};
// Walks the segments from index 2 (no start-of-image check) while each lies
// wholly inside the buffer; visit returns false to stop.
void WalkJpegSegments(const TByteView& b, const std::function<bool(const TJpegSegment&)>& visit);

// The thumbnail of the first EXIF segment of the file that has one wholly
// inside that segment; for WebP and PNG files that of their EXIF block.
bool LoadExifThumbnail(const std::u16string& fileName, std::vector<std::uint8_t>& thumbnail);

// The container reader of JPEG files, and of every name no other reader
// takes: the APP1 segments of the file's prefix, in file order, as EXIF
// blocks (TIFF header at P + 10; their offsets may point anywhere in the file)
// and, when request.Xmp, as APP1 packets where the bytes hold "<x:xmpmeta".
// Only the prefix the segments and their structures reach is loaded.
TMetadataBlocks ReadJpegBlocks(const std::u16string& fileName, const TBlockRequest& request);
