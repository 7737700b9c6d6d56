// Byte writers for metadata fixtures: TIFF/EXIF blocks in either byte order,
// JPEG files made of segments, and XMP packets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

enum class TIfd { Ifd0, Gps, Ifd1, Exif };

// A TIFF block laid out as header, IFD0, GPS IFD, IFD1, Exif IFD, then the
// values that do not fit in place and the thumbnail. IFD0 gets the Exif and
// GPS IFD pointers (tags 34665, 34853) when those IFDs have entries, and IFD1
// as its next IFD when IFD1 has entries. Entries keep the order in which they
// were added.
class TTiffBuilder {
public:
    explicit TTiffBuilder(bool littleEndian = true) : le_(littleEndian) {}

    TTiffBuilder& Short(TIfd ifd, std::uint16_t tag, std::uint16_t value);
    TTiffBuilder& Long(TIfd ifd, std::uint16_t tag, std::uint32_t value);
    TTiffBuilder& Ascii(TIfd ifd, std::uint16_t tag, std::string_view text);  // NUL added
    // Rationals as numerator/denominator pairs; type 5 RATIONAL unless given.
    TTiffBuilder& Rationals(TIfd ifd, std::uint16_t tag, std::vector<std::array<std::uint32_t, 2>> values,
                            std::uint16_t type = 5);
    // An entry with its 32-bit value field written as given (a value in place
    // or a raw offset), whatever type and count say.
    TTiffBuilder& Raw(TIfd ifd, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t valueField);

    // GPS reference letters and degrees-minutes-seconds of a position.
    TTiffBuilder& Gps(double latitude, double longitude);
    TTiffBuilder& Altitude(std::uint32_t numerator, std::uint32_t denominator);
    TTiffBuilder& Orientation(std::uint16_t value) { return Short(TIfd::Ifd0, 274, value); }
    // The GPS entries form IFD0 itself, with no GPS pointer (Canon's CR3 "CMT4"
    // layout); IFD0 entries must then be absent.
    TTiffBuilder& GpsAsIfd0()
    {
        gpsAsIfd0_ = true;
        return *this;
    }
    // IFD1 tags 513/514 pointing at these bytes, stored last in the block.
    TTiffBuilder& Thumbnail(TBytes jpeg);

    TBytes Build() const;

private:
    struct TEntry {
        std::uint16_t Tag, Type;
        std::uint32_t Count;
        TBytes Value;           // out-of-place value bytes, or empty
        std::uint32_t InPlace;  // value field when Value is empty
        bool IsThumbnailOffset;
    };
    TTiffBuilder& Add(TIfd ifd, TEntry entry);
    void Put16(TBytes& out, std::uint16_t v) const;
    void Put32(TBytes& out, std::uint32_t v) const;
    // The value field that holds up to four bytes in place, left-aligned.
    std::uint32_t InPlace(const TBytes& field) const;

    bool le_;
    std::vector<TEntry> ifds_[4];
    TBytes thumbnail_;
    bool gpsAsIfd0_ = false;
};

// A JPEG file: start-of-image, the segments in order, optionally a scan.
class TJpegBuilder {
public:
    TJpegBuilder();
    TJpegBuilder& Segment(std::uint8_t marker, const TBytes& payload);
    TJpegBuilder& Exif(const TBytes& tiff);          // APP1 "Exif" NUL NUL + TIFF block
    TJpegBuilder& Xmp(std::string_view packet);      // APP1 XMP namespace + packet
    // DQT, SOF0 and SOS headers, entropyBytes of scan data without 0xFF, EOI.
    TJpegBuilder& Scan(std::size_t entropyBytes);
    TBytes Build() const { return bytes_; }

private:
    TBytes bytes_;
};

// An XMP packet (with <x:xmpmeta>) carrying exif:GPSLatitude and
// exif:GPSLongitude as attributes, or as elements.
std::string XmpPacket(std::string_view latitude, std::string_view longitude, bool elements = false);
// The smallest JPEG-looking thumbnail: SOI, filler, EOI.
TBytes TinyJpeg(std::size_t size = 16);

// A little-endian camera file whose directories lie behind its image data:
// IFD0 with Ifd0Strip as a single old-style JPEG strip and a SubIFDs entry
// naming one sub-IFD (a single new-style JPEG strip) per SubIfdStrips entry,
// then IFD1 with Ifd1Jpeg as its JPEGInterchangeFormat. Empty parts are left
// out.
struct TCameraRawParts {
    TBytes Ifd1Jpeg;
    TBytes Ifd0Strip;
    std::vector<TBytes> SubIfdStrips;
};
TBytes CameraRawFile(const TCameraRawParts& parts);
// A RAF file: its header, then jpeg at the offset the header names.
TBytes RafFile(const TBytes& jpeg);
