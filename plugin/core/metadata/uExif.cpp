/*
 * Reads position, orientation, capture time and embedded thumbnail from TIFF structures, and finds
 * the JPEG segments that hold them. ReadTiffHeader settles the byte order and the first directory,
 * FindTag locates an entry, and EntryDataOffset turns that entry into a checked position; the GPS
 * and time readers build on these three. Offsets stored in the structure count from the TIFF
 * header, while positions passed between functions count from the start of the view.
 * LoadExifThumbnail and ReadJpegBlocks apply this to files, through a callback that may see a
 * growing prefix more than once.
 */
#include "metadata/uExif.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "metadata/uCaptureTimes.h"
#include "metadata/uWebpPng.h"
#include "model/uMediaKinds.h"
#include "uBytes.h"

namespace {

std::uint8_t ByteAt(const TByteView& b, std::int64_t o)
{
    const auto bytes = b.Bytes(o, 1);
    return bytes ? (*bytes)[0] : 0;
}

// 42 is accepted in both modes; the other numbers count only for CameraRaw, so a block read as
// Standard cannot pass with them. The number has already been read in the byte order of the file.
bool IsTiffMagic(std::uint16_t number, TTiffMagic magic)
{
    constexpr std::uint16_t OrfRO = 0x4F52, OrfRS = 0x5352, Rw2 = 0x55;
    if (number == 42) return true;
    return magic == TTiffMagic::CameraRaw && (number == OrfRO || number == OrfRS || number == Rw2);
}

// Byte-order mark at tiff: true when it is "II" or "MM", with le set.
bool ReadByteOrder(const TByteView& b, std::int64_t tiff, bool& le)
{
    const auto mark = b.Bytes(tiff, 2);
    if (!mark) return false;
    if ((*mark)[0] == 'I' && (*mark)[1] == 'I') {
        le = true;
        return true;
    }
    if ((*mark)[0] == 'M' && (*mark)[1] == 'M') {
        le = false;
        return true;
    }
    return false;
}

// The in-place 32-bit value of an IFD entry, whatever its declared type.
std::uint32_t InPlaceValue(const TByteView& b, std::int64_t entry, bool le) { return U32(b, entry + 8, le); }

// Reference letter of a GPS tag: the first byte of its value, or 0.
std::uint8_t ReferenceLetter(const TByteView& b, std::int64_t gps, std::uint16_t tag, std::int64_t tiff, bool le)
{
    std::int64_t entry = 0;
    if (!FindTag(b, gps, entry, tag, le)) return 0;
    const std::int64_t at = EntryDataOffset(b, entry, tiff, le);
    return at >= 0 ? ByteAt(b, at) : 0;
}

constexpr std::uint16_t TypeRational = 5;
constexpr std::uint16_t TypeSignedRational = 10;

// A RATIONAL, or the magnitude of an SRATIONAL (some writers use that type
// for GPS values; the reference letters, not the sign, give the hemisphere).
double GpsRational(const TByteView& b, std::int64_t o, bool le, std::uint16_t type)
{
    if (type != TypeSignedRational) return Rational(b, o, le);
    const auto numerator = static_cast<std::int32_t>(U32(b, o, le));
    const auto denominator = static_cast<std::int32_t>(U32(b, o + 4, le));
    if (denominator == 0) return 0.0;
    return std::abs(static_cast<double>(numerator) / static_cast<double>(denominator));
}

// Degrees of GPSLatitude or GPSLongitude: one rational, or degrees, minutes
// and seconds; nullopt when the tag is missing, unusable or not (S)RATIONAL.
std::optional<double> ReadCoordinate(const TByteView& b, std::int64_t gps, std::uint16_t tag, std::int64_t tiff,
                                     bool le)
{
    std::int64_t entry = 0;
    if (!FindTag(b, gps, entry, tag, le)) return std::nullopt;
    const std::int64_t at = EntryDataOffset(b, entry, tiff, le);
    const std::uint16_t type = U16(b, entry + 2, le);
    if (at < 0 || (type != TypeRational && type != TypeSignedRational) || at > b.Length() - 8) return std::nullopt;
    // A count of 1 or 2 uses the first rational alone as decimal degrees. From 3 on,
    // EntryDataOffset has already checked that all 24 bytes are in the buffer; 48/1, 30/1 and
    // 3600/100 give 48 + 0.5 + 0.01 = 48.51.
    if (U32(b, entry + 4, le) < 3) return GpsRational(b, at, le, type);
    return GpsRational(b, at, le, type) + GpsRational(b, at + 8, le, type) / 60 +
           GpsRational(b, at + 16, le, type) / 3600;
}

bool IsLetter(std::uint8_t c, char upper) { return c == upper || c == upper + ('a' - 'A'); }

}  // namespace

// A read outside the buffer gives 0, the same as a stored 0. Code that has to tell the two apart
// checks the position first, as FindTag and EntryDataOffset do.
std::uint16_t U16(const TByteView& b, std::int64_t o, bool le)
{
    const auto v = b.Bytes(o, 2);
    return v ? LoadU16(v->data(), le) : 0;
}

std::uint32_t U32(const TByteView& b, std::int64_t o, bool le)
{
    const auto v = b.Bytes(o, 4);
    return v ? LoadU32(v->data(), le) : 0;
}

double Rational(const TByteView& b, std::int64_t o, bool le)
{
    const std::uint32_t denominator = U32(b, o + 4, le);
    if (denominator == 0) return 0.0;
    return static_cast<double>(U32(b, o, le)) / static_cast<double>(denominator);
}

// Bytes per value for the TIFF field types 1 to 12. The 0 for other types makes EntryDataOffset
// refuse the entry, since its extent is unknown.
int TiffTypeSize(std::uint16_t fieldType)
{
    switch (fieldType) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

// Finds where the value of an entry is stored, as a position in the view, or -1 when the type,
// count or range is unusable. Data of up to 4 bytes is in the entry; longer data is at base plus
// the stored offset. With base 12, a 20-byte text and a stored offset of 100, the result is 112.
std::int64_t EntryDataOffset(const TByteView& b, std::int64_t entry, std::int64_t base, bool le)
{
    const std::int64_t length = b.Length();
    if (entry < 0 || entry > length - 12 || base < 0 || base > length) return -1;
    const int size = TiffTypeSize(U16(b, entry + 2, le));
    const std::uint64_t count = U32(b, entry + 4, le);
    if (size == 0 || count == 0) return -1;
    // The product is formed in 64 bits: the largest count times 8 still fits, whereas 32 bits
    // would wrap and make a huge value look small.
    const std::uint64_t n = count * static_cast<std::uint64_t>(size);
    if (n > 0xFFFFFFFFu) return -1;
    if (n <= 4) return entry + 8;
    const std::uint64_t offset = U32(b, entry + 8, le);
    const auto room = static_cast<std::uint64_t>(length - base);
    // Testing offset first keeps room - offset from wrapping below zero in unsigned arithmetic.
    if (offset <= room && n <= room - offset) return base + static_cast<std::int64_t>(offset);
    return -1;
}

// Searches the directory from its first entry without relying on tag order, and returns the first
// match. entry is written only on success. A negative ifd counts as a directory without tags,
// which lets callers pass -1 for one that is absent.
bool FindTag(const TByteView& b, std::int64_t ifd, std::int64_t& entry, std::uint16_t tag, bool le)
{
    if (ifd < 0 || ifd > b.Length() - 2) return false;
    const std::uint32_t n = U16(b, ifd, le);
    if (n > MaxIfdEntries) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Entries of 12 bytes follow a 2-byte count: with ifd at 8, the third entry is at 8 + 2 +
        // 24 = 34. Where the buffer cuts the directory short, the entries before the cut can still
        // be found.
        const std::int64_t at = ifd + 2 + 12 * static_cast<std::int64_t>(i);
        if (at > b.Length() - 12) return false;
        if (U16(b, at, le) == tag) {
            entry = at;
            return true;
        }
    }
    return false;
}

bool ReadTiffHeader(const TByteView& b, std::int64_t tiff, TTiffMagic magic, bool& le, std::int64_t& ifd0)
{
    if (tiff < 0 || tiff > b.Length() - 8) return false;
    if (!ReadByteOrder(b, tiff, le) || !IsTiffMagic(U16(b, tiff + 2, le), magic)) return false;
    const std::uint32_t ifd0Offset = U32(b, tiff + 4, le);
    if (ifd0Offset > b.Length() - tiff) return false;
    ifd0 = tiff + ifd0Offset;
    return true;
}

namespace {

// Latitude, Longitude and Altitude of the GPS IFD at gps; true when a
// position in range was read.
bool ReadGpsIfd(const TByteView& data, std::int64_t gps, std::int64_t tiff, bool le, TPinshot& photo)
{
    const std::uint8_t latitudeRef = ReferenceLetter(data, gps, TagGpsLatitudeRef, tiff, le);
    const std::uint8_t longitudeRef = ReferenceLetter(data, gps, TagGpsLongitudeRef, tiff, le);
    const auto latitude = ReadCoordinate(data, gps, TagGpsLatitude, tiff, le);
    if (!latitude) return false;
    // Each coordinate is stored as soon as it is read, so a missing longitude or a value out of
    // range returns false with photo already changed. A missing or unknown reference letter leaves
    // the value positive.
    photo.Latitude = IsLetter(latitudeRef, 'S') ? -*latitude : *latitude;
    const auto longitude = ReadCoordinate(data, gps, TagGpsLongitude, tiff, le);
    if (!longitude) return false;
    photo.Longitude = IsLetter(longitudeRef, 'W') ? -*longitude : *longitude;

    std::int64_t entry = 0;
    if (FindTag(data, gps, entry, TagGpsAltitude, le))
        photo.Altitude = GpsRational(data, EntryDataOffset(data, entry, tiff, le), le, U16(data, entry + 2, le));

    return std::abs(photo.Latitude) <= 90 && std::abs(photo.Longitude) <= 180;
}

}  // namespace

bool ParseExif(const TByteView& data, std::int64_t tiff, TPinshot& photo, TTiffMagic magic)
{
    bool le = false;
    std::int64_t ifd0 = 0;
    if (!ReadTiffHeader(data, tiff, magic, le, ifd0)) return false;

    // Orientation is read before the GPS pointer is looked up, so that pictures without a position
    // still get it.
    std::int64_t entry = 0;
    if (FindTag(data, ifd0, entry, TagOrientation, le))
        photo.Orientation = U16(data, EntryDataOffset(data, entry, tiff, le), le);

    if (!FindTag(data, ifd0, entry, TagGpsIfd, le)) return false;
    const std::uint32_t gpsOffset = InPlaceValue(data, entry, le);
    if (gpsOffset > data.Length() - tiff) return false;
    return ReadGpsIfd(data, tiff + gpsOffset, tiff, le, photo);
}

// In this layout the header leads straight to the GPS directory, so no pointer tag is followed;
// the CMT4 box of a CR3 file is built this way.
bool ParseGpsTiff(const TByteView& data, std::int64_t tiff, TPinshot& photo)
{
    bool le = false;
    std::int64_t gps = 0;
    return ReadTiffHeader(data, tiff, TTiffMagic::Standard, le, gps) && ReadGpsIfd(data, gps, tiff, le, photo);
}

namespace {

// The text of a byte-typed entry up to its first NUL (at most MaxExifTimeText
// bytes); empty when the entry is missing or unusable.
std::string_view TextValue(const TByteView& b, std::int64_t ifd, std::uint16_t tag, std::int64_t tiff, bool le)
{
    std::int64_t entry = 0;
    if (!FindTag(b, ifd, entry, tag, le) || TiffTypeSize(U16(b, entry + 2, le)) != 1) return {};
    const std::int64_t at = EntryDataOffset(b, entry, tiff, le);
    if (at < 0) return {};
    const auto bytes = b.Bytes(at, std::min(U32(b, entry + 4, le), MaxExifTimeText));
    if (!bytes) return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // Without a NUL, find gives npos and substr keeps the whole text. The result is a view of the
    // buffer and must not outlive its bytes.
    return text.substr(0, text.find('\0'));
}

// The directory a pointer entry of ifd names; -1 without one.
std::int64_t SubIfd(const TByteView& b, std::int64_t ifd, std::uint16_t tag, std::int64_t tiff, bool le)
{
    std::int64_t entry = 0;
    if (!FindTag(b, ifd, entry, tag, le)) return -1;
    const std::uint32_t offset = InPlaceValue(b, entry, le);
    return offset <= b.Length() - tiff ? tiff + offset : -1;
}

// UTC of GPSDateStamp and GPSTimeStamp in the GPS IFD.
std::optional<std::int64_t> GpsTime(const TByteView& b, std::int64_t gps, std::int64_t tiff, bool le)
{
    const std::string_view date = TextValue(b, gps, TagGpsDateStamp, tiff, le);
    std::int64_t entry = 0;
    if (date.empty() || !FindTag(b, gps, entry, TagGpsTimeStamp, le)) return std::nullopt;
    const std::int64_t at = EntryDataOffset(b, entry, tiff, le);
    if (at < 0 || U16(b, entry + 2, le) != TypeRational || U32(b, entry + 4, le) < 3) return std::nullopt;
    return GpsUtcMs(date, Rational(b, at, le), Rational(b, at + 8, le), Rational(b, at + 16, le));
}

// The directories a capture time is read from; -1 for one the structure lacks.
struct TTimeIfds {
    std::int64_t Ifd0 = -1;
    std::int64_t Exif = -1;
    std::int64_t Gps = -1;
};

// A date tag with the sub-second and offset tags that belong to it, in the
// order they are tried.
struct TTimeTags {
    // Says where the date tag is looked up; the sub-second and offset tags are read from the EXIF
    // directory in each case.
    bool InIfd0;
    std::uint16_t DateTime, SubSeconds, Offset;
};
constexpr TTimeTags TimeTags[] = {
    {false, TagDateTimeOriginal, TagSubSecTimeOriginal, TagOffsetTimeOriginal},
    {false, TagDateTimeDigitized, TagSubSecTimeDigitized, TagOffsetTimeDigitized},
    {true, TagDateTime, TagSubSecTime, TagOffsetTime},
};

TCaptureTime CaptureTimeOf(const TByteView& b, std::int64_t tiff, bool le, const TTimeIfds& ifds)
{
    // Stands in for a date whose own offset tag is empty or missing. An own offset that is present
    // but unreadable is not replaced by it.
    const std::string_view sharedOffset = TextValue(b, ifds.Exif, TagOffsetTime, tiff, le);
    TCaptureTime time;
    for (const TTimeTags& tags : TimeTags) {
        const std::string_view offset = TextValue(b, ifds.Exif, tags.Offset, tiff, le);
        time = ParseExifDateTime(TextValue(b, tags.InIfd0 ? ifds.Ifd0 : ifds.Exif, tags.DateTime, tiff, le),
                                 TextValue(b, ifds.Exif, tags.SubSeconds, tiff, le),
                                 offset.empty() ? sharedOffset : offset);
        if (time.Valid) break;
    }
    if (time.Valid && !time.HasOffset)
        if (const auto gps = GpsTime(b, ifds.Gps, tiff, le)) time = WithGpsOffset(time, *gps);
    return time;
}

}  // namespace

TCaptureTime ReadExifCaptureTime(const TByteView& data, std::int64_t tiff, TTiffMagic magic)
{
    bool le = false;
    TTimeIfds ifds;
    if (!ReadTiffHeader(data, tiff, magic, le, ifds.Ifd0)) return {};
    ifds.Exif = SubIfd(data, ifds.Ifd0, TagExifIfd, tiff, le);
    ifds.Gps = SubIfd(data, ifds.Ifd0, TagGpsIfd, tiff, le);
    return CaptureTimeOf(data, tiff, le, ifds);
}

TCaptureTime ReadExifIfdCaptureTime(const TByteView& data, std::int64_t tiff)
{
    bool le = false;
    TTimeIfds ifds;
    // The header's first directory is the EXIF one here. Ifd0 and Gps stay -1, so DateTime is not
    // found and no offset is derived from GPS.
    if (!ReadTiffHeader(data, tiff, TTiffMagic::Standard, le, ifds.Exif)) return {};
    return CaptureTimeOf(data, tiff, le, ifds);
}

// Follows the link behind IFD0 to IFD1 and takes the JPEG range from its two tags. start and count
// may have been written even when this returns false, so they count only on success.
bool FindExifThumbnail(const TByteView& data, std::int64_t tiff, std::int64_t& start, std::int64_t& count)
{
    const std::int64_t length = data.Length();
    bool le = false;
    if (tiff < 0 || tiff >= length - 8) return false;
    if (!ReadByteOrder(data, tiff, le)) return false;
    const std::int64_t ifd0 = tiff + U32(data, tiff + 4, le);
    if (ifd0 > length - 2) return false;
    // The link to the next directory comes right after the entries: IFD0 at 8 with 10 entries puts
    // it at 8 + 2 + 120 = 130.
    const std::int64_t next = ifd0 + 2 + 12 * static_cast<std::int64_t>(U16(data, ifd0, le));
    if (next > length - 4) return false;
    const std::uint32_t ifd1Offset = U32(data, next, le);
    if (ifd1Offset == 0) return false;
    const std::int64_t ifd1 = tiff + ifd1Offset;

    std::int64_t offsetEntry = 0;
    std::int64_t lengthEntry = 0;
    if (!FindTag(data, ifd1, offsetEntry, TagJpegInterchangeFormat, le) ||
        !FindTag(data, ifd1, lengthEntry, TagJpegInterchangeFormatLength, le))
        return false;
    start = tiff + InPlaceValue(data, offsetEntry, le);
    count = InPlaceValue(data, lengthEntry, le);
    if (count < 4 || count > MaxEmbeddedThumbnail || start > length - count) return false;
    const auto soi = data.Bytes(start, 2);
    return soi && (*soi)[0] == 0xFF && (*soi)[1] == 0xD8;
}

bool ExtractExifThumbnail(const TByteView& data, std::int64_t tiff, std::vector<std::uint8_t>& thumbnail)
{
    thumbnail.clear();
    std::int64_t start = 0, count = 0;
    if (!FindExifThumbnail(data, tiff, start, count)) return false;
    const auto bytes = data.Bytes(start, count);
    if (!bytes) return false;
    thumbnail.assign(bytes->begin(), bytes->end());
    return true;
}

namespace {

// The range 0xC0 to 0xCF holds the frame headers except for three: 0xC4 defines Huffman tables,
// 0xC8 is reserved and 0xCC defines arithmetic coding.
bool IsFrameMarker(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

// Steps from segment to segment until a baseline, extended or progressive frame header gives the
// size. Another frame kind, such as lossless 0xC3, ends the search with false, as does a scan that
// starts before a frame header.
bool ReadJpegFrameSize(const TByteView& b, std::int64_t offset, std::int64_t length, int& width, int& height)
{
    const auto soi = b.Bytes(offset, 2);
    if (!soi || (*soi)[0] != 0xFF || (*soi)[1] != 0xD8 || length < 4) return false;
    const std::int64_t end = offset + length;
    std::int64_t p = offset + 2;
    for (int i = 0; i < MaxJpegHeaderSegments && p <= end - 4; ++i) {
        const auto head = b.Bytes(p, 4);
        if (!head || (*head)[0] != 0xFF) return false;
        const std::uint8_t marker = (*head)[1];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // Behind the marker, the length and the one-byte precision come the height and then
            // the width, both big-endian.
            const auto size = b.Bytes(p + 5, 4);
            if (!size) return false;
            height = LoadU16(size->data(), false);
            width = LoadU16(size->data() + 2, false);
            return true;
        }
        const std::int64_t segmentLength = LoadU16(head->data() + 2, false);
        if (IsFrameMarker(marker) || marker == 0xDA || segmentLength < 2) return false;
        // The stored length counts its own two bytes but not the marker: a length of 16 moves p by
        // 18.
        p += 2 + segmentLength;
    }
    return false;
}

// Calls visit for the segments in file order until it returns false, a marker is malformed or a
// segment does not fit in the buffer. With a file prefix as the view, the walk therefore ends at
// the latest at the first segment that is cut off.
void WalkJpegSegments(const TByteView& b, const std::function<bool(const TJpegSegment&)>& visit)
{
    static constexpr std::uint8_t ExifId[5] = {'E', 'x', 'i', 'f', 0};
    const std::int64_t length = b.Length();
    std::int64_t p = 2;
    while (p < length - 4) {
        const auto head = b.Bytes(p, 4);
        if (!head || (*head)[0] != 0xFF) return;
        TJpegSegment segment;
        segment.Marker = (*head)[1];
        segment.Position = p;
        segment.Length = LoadU16(head->data() + 2, false);
        if (segment.Length < 2 || segment.Length + 2 > length - p) return;
        // The length counts itself (2 bytes) and the "Exif" identifier with its two NULs (6), so
        // more than 8 means that at least one byte of TIFF data follows. ExtractSegmentThumbnail
        // relies on this for a positive size.
        if (segment.Marker == 0xE1 && segment.Length > 8) {
            const auto id = b.Bytes(p + 4, 5);
            segment.Exif = id && std::memcmp(id->data(), ExifId, sizeof ExifId) == 0;
        }
        if (!visit(segment)) return;
        p += segment.Length + 2;
    }
}

namespace {

// The thumbnail of an EXIF segment, read with the segment as the whole buffer:
// its TIFF structure and thumbnail must lie inside the segment, so that an
// offset into the rest of the file cannot make a small file decode a large image.
bool ExtractSegmentThumbnail(const TByteView& b, const TJpegSegment& segment, std::vector<std::uint8_t>& thumbnail)
{
    constexpr std::int64_t tiffInSegment = 10;  // marker, length, "Exif" NUL NUL
    const auto tiff = b.Bytes(segment.Position + tiffInSegment, segment.Length + 2 - tiffInSegment);
    return tiff && ExtractExifThumbnail(TByteView(*tiff), 0, thumbnail);
}

}  // namespace

bool LoadExifThumbnail(const std::u16string& fileName, std::vector<std::uint8_t>& thumbnail)
{
    if (const TMediaKind kind = MediaKindOf(fileName); kind == TMediaKind::Webp || kind == TMediaKind::Png) {
        std::vector<std::uint8_t> exif, xmp;
        ReadWebpPngMetadata(fileName, exif, xmp);
        return ExtractExifThumbnail(exif, 0, thumbnail);
    }
    bool found = false;
    ReadFilePrefix(fileName, [&](const TByteView& b) {
        // The callback can run again on a longer prefix, so the results of an earlier pass are
        // dropped first.
        thumbnail.clear();
        found = false;
        if (b.Length() < 4) return;
        WalkJpegSegments(b, [&](const TJpegSegment& segment) {
            found = segment.Exif && ExtractSegmentThumbnail(b, segment, thumbnail);
            return !found;
        });
    });
    return found;
}

namespace {

// In every ANSI code page an ASCII character comes only from its own ASCII
// byte, so a segment whose text holds "<x:xmpmeta" holds these bytes too.
// Testing the bytes first spares converting every EXIF segment to text.
bool MayHoldXmpMeta(std::span<const std::uint8_t> bytes)
{
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return raw.find("<x:xmpmeta") != std::string_view::npos;
}

}  // namespace

TMetadataBlocks ReadJpegBlocks(const std::u16string& fileName, const TBlockRequest& request)
{
    std::vector<TMetadataBlock> found;
    TLoadedBytes prefix = ReadFilePrefix(fileName, [&](const TByteView& b) {
        // Starting afresh in each pass keeps segments from being listed twice when the prefix is
        // read again at a greater length.
        found.clear();
        WalkJpegSegments(b, [&](const TJpegSegment& segment) {
            if (segment.Marker != 0xE1) return true;
            if (segment.Exif) {
                // Parsed here too, so that the prefix grows to whatever the structure points at.
                TPinshot reach;
                ParseExif(b, segment.Position + 10, reach);
                ReadExifCaptureTime(b, segment.Position + 10);
                found.push_back(
                    {TBlockKind::Exif, 0, segment.Position + 10, segment.Length + 2 - 10, TTiffMagic::Standard});
            }
            if (request.Xmp) {
                // Every APP1 segment is tested for a packet, the EXIF one included.
                const auto payload = b.Bytes(segment.PayloadStart(), segment.PayloadLength());
                if (payload && MayHoldXmpMeta(*payload))
                    found.push_back({TBlockKind::App1Packet, 0, segment.PayloadStart(), segment.PayloadLength(),
                                     TTiffMagic::Standard});
            }
            return true;
        });
    });
    TMetadataBlocks blocks;
    // The positions in found refer to the bytes of this prefix, so both have to be handed over
    // together.
    blocks.AddBytes(std::move(prefix));
    blocks.Blocks = std::move(found);
    return blocks;
}
