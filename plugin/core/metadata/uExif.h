// TIFF/EXIF reading: GPS position, altitude and orientation of an EXIF block,
// the IFD1 thumbnail JPEG, and the JPEG segment walk that finds EXIF blocks.
// Every read is bounds-checked; bad data gives false or 0, never an error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/uPinshotTypes.h"
#include "uReaderLimits.h"

// The bytes of a buffer or file as the readers see them. Length() is the size
// of the whole buffer or file and decides every bound; only the first part of
// it may be loaded. A read that lies inside Length() but beyond the loaded
// part yields nothing and is remembered, so a caller holding a file prefix can
// load more and run the reader again (ReadFilePrefix). A view of a whole
// buffer is always complete. A view may also hold pieces loaded at other
// offsets (windows), for readers that seek through a large file.
struct TByteWindow {
    std::int64_t Offset = 0;
    std::span<const std::uint8_t> Bytes;
};

class TByteView {
public:
    TByteView() = default;
    TByteView(std::span<const std::uint8_t> bytes) : data_(bytes), length_(static_cast<std::int64_t>(bytes.size())) {}
    TByteView(const std::vector<std::uint8_t>& bytes) : TByteView(std::span<const std::uint8_t>(bytes)) {}
    // The first bytes of something that is length bytes long.
    TByteView(std::span<const std::uint8_t> loaded, std::int64_t length) : data_(loaded), length_(length) {}
    // The given windows of something that is length bytes long.
    TByteView(std::span<const TByteWindow> windows, std::int64_t length) : windows_(windows), length_(length) {}

    std::int64_t Length() const { return length_; }
    // The count bytes at offset; nullopt when they do not lie wholly inside
    // Length() or are not loaded.
    std::optional<std::span<const std::uint8_t>> Bytes(std::int64_t offset, std::int64_t count) const;
    // True when no read has asked for bytes beyond the loaded part.
    bool Complete() const { return missedEnd_ == 0; }
    // End of the furthest read that found its bytes not loaded (0 if none).
    std::int64_t MissedEnd() const { return missedEnd_; }
    // The first read that found its bytes not loaded: later reads may rest on
    // the zeros it gave, so only this one is sure to be needed.
    std::int64_t FirstMissOffset() const { return firstMissOffset_; }
    std::int64_t FirstMissCount() const { return firstMissCount_; }

private:
    std::span<const std::uint8_t> data_;
    std::span<const TByteWindow> windows_;
    std::int64_t length_ = 0;
    mutable std::int64_t missedEnd_ = 0;
    mutable std::int64_t firstMissOffset_ = 0;
    mutable std::int64_t firstMissCount_ = 0;
};

inline constexpr std::uint16_t TagOrientation = 274;
inline constexpr std::uint16_t TagGpsIfd = 34853;
inline constexpr std::uint16_t TagGpsLatitudeRef = 1;
inline constexpr std::uint16_t TagGpsLatitude = 2;
inline constexpr std::uint16_t TagGpsLongitudeRef = 3;
inline constexpr std::uint16_t TagGpsLongitude = 4;
inline constexpr std::uint16_t TagGpsAltitude = 6;
inline constexpr std::uint16_t TagJpegInterchangeFormat = 513;
inline constexpr std::uint16_t TagJpegInterchangeFormatLength = 514;

// The whole file (ReadFileBytesW): empty when it cannot be read or is larger
// than 64 MiB.
std::vector<std::uint8_t> ReadAllBytes(const std::u16string& fileName);

// Runs read on the file as ReadAllBytes would give it, loading only a prefix:
// whenever read needed bytes beyond the loaded part, more is loaded and read
// runs again, so read must start afresh on every call. The last call is the
// one on a complete view; an unreadable or too large file gives one call on
// an empty view.
void ReadFilePrefix(const std::u16string& fileName, const std::function<void(const TByteView&)>& read);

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

// Which numbers a TIFF header may carry after its byte-order mark: 42 only
// (EXIF blocks, TIFF files), or also those of the camera files that use a
// number of their own (ORF "IIRO", "IIRS", "MMOR"; RW2 0x55).
enum class TTiffMagic { Standard, CameraRaw };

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
// Copies the IFD1 thumbnail JPEG; thumbnail is empty when this returns false.
bool ExtractExifThumbnail(const TByteView& data, std::int64_t tiff, std::vector<std::uint8_t>& thumbnail);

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

// The thumbnail of the first EXIF segment of the file that has one; for WebP
// and PNG files that of their EXIF block.
bool LoadExifThumbnail(const std::u16string& fileName, std::vector<std::uint8_t>& thumbnail);
