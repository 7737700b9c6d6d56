/*
 * Assembles TIFF, JPEG, XMP and camera raw data as byte vectors. The TIFF builder only collects
 * entries per IFD; Build lays them out once their number and sizes, and with them the offsets, are
 * known. The JPEG builder appends straight to its bytes, so the order of calls is the order in the
 * file, and a finished TIFF block enters it through Exif. CameraRawFile goes the other way from
 * Build: it writes image data first and the directories that point at it afterwards.
 */
#include "Fixtures.h"

#include <cmath>

TTiffBuilder& TTiffBuilder::Add(TIfd ifd, TEntry entry)
{
    ifds_[static_cast<int>(ifd)].push_back(std::move(entry));
    return *this;
}

void TTiffBuilder::Put16(TBytes& out, std::uint16_t v) const
{
    // Shifts rather than a memory copy keep the output independent of the host's byte order.
    const std::uint8_t lo = v & 0xFF, hi = v >> 8;
    out.push_back(le_ ? lo : hi);
    out.push_back(le_ ? hi : lo);
}

void TTiffBuilder::Put32(TBytes& out, std::uint32_t v) const
{
    if (le_) {
        Put16(out, v & 0xFFFF);
        Put16(out, v >> 16);
    } else {
        Put16(out, v >> 16);
        Put16(out, v & 0xFFFF);
    }
}

// Packs bytes so that Put32 writes them back unchanged, with zeros behind them. The SHORT 6 in
// big-endian order is 00 06, becomes 0x00060000 and is written as 00 06 00 00; in little-endian
// order 06 00 becomes 6 and is written as 06 00 00 00.
std::uint32_t TTiffBuilder::InPlace(const TBytes& field) const
{
    std::uint32_t value = 0;  // Put32 of this writes the field's bytes in their order
    for (std::size_t i = 0; i < field.size() && i < 4; ++i)
        value |= std::uint32_t{field[i]} << (le_ ? 8 * i : 24 - 8 * i);
    return value;
}

TTiffBuilder& TTiffBuilder::Short(TIfd ifd, std::uint16_t tag, std::uint16_t value)
{
    TBytes field;
    Put16(field, value);
    return Add(ifd, {tag, 3, 1, {}, InPlace(field), false});
}

TTiffBuilder& TTiffBuilder::Long(TIfd ifd, std::uint16_t tag, std::uint32_t value)
{
    // A LONG fills the whole value field, so Put32 alone gives it the right byte order.
    return Add(ifd, {tag, 4, 1, {}, value, false});
}

TTiffBuilder& TTiffBuilder::Ascii(TIfd ifd, std::uint16_t tag, std::string_view text)
{
    TBytes value(text.begin(), text.end());
    value.push_back(0);
    const auto count = static_cast<std::uint32_t>(value.size());
    // The count includes the NUL, so "abc" takes four bytes and stays in place, while "abcd" takes
    // five and goes to the data area, its offset set by Build.
    if (value.size() > 4) return Add(ifd, {tag, 2, count, value, 0, false});
    return Add(ifd, {tag, 2, count, {}, InPlace(value), false});
}

TTiffBuilder& TTiffBuilder::Rationals(TIfd ifd, std::uint16_t tag, std::vector<std::array<std::uint32_t, 2>> values,
                                      std::uint16_t type)
{
    TBytes value;
    for (const auto& [numerator, denominator] : values) {
        Put32(value, numerator);
        Put32(value, denominator);
    }
    // The count is in pairs, not bytes. At eight bytes a pair, one or more pairs never fit in
    // place; with no pairs Value is empty and the value field stays 0.
    return Add(ifd, {tag, type, static_cast<std::uint32_t>(values.size()), value, 0, false});
}

TTiffBuilder& TTiffBuilder::Raw(TIfd ifd, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                                std::uint32_t valueField)
{
    return Add(ifd, {tag, type, count, {}, valueField, false});
}

// Degrees, minutes and seconds (in millionths) of |degrees|.
static std::vector<std::array<std::uint32_t, 2>> Dms(double degrees)
{
    // The sign is dropped here; Gps expresses it through the reference letter. 48.5125 gives 48/1,
    // 30/1 and 45000000/1000000.
    const double a = std::abs(degrees);
    const double d = std::floor(a);
    const double m = std::floor((a - d) * 60);
    const double s = ((a - d) * 60 - m) * 60;
    return {{static_cast<std::uint32_t>(d), 1},
            {static_cast<std::uint32_t>(m), 1},
            {static_cast<std::uint32_t>(std::llround(s * 1e6)), 1000000}};
}

// A coordinate of exactly 0 counts as north or east. Each letter with its NUL takes two bytes and
// stays in place, while the three rationals take 24 bytes in the data area.
TTiffBuilder& TTiffBuilder::Gps(double latitude, double longitude)
{
    Ascii(TIfd::Gps, 1, latitude < 0 ? "S" : "N");
    Rationals(TIfd::Gps, 2, Dms(latitude));
    Ascii(TIfd::Gps, 3, longitude < 0 ? "W" : "E");
    return Rationals(TIfd::Gps, 4, Dms(longitude));
}

TTiffBuilder& TTiffBuilder::Altitude(std::uint32_t numerator, std::uint32_t denominator)
{
    return Rationals(TIfd::Gps, 6, {{numerator, denominator}});
}

TTiffBuilder& TTiffBuilder::Thumbnail(TBytes jpeg)
{
    // Stored before the entries are added because tag 514 takes its length from the member. The
    // offset in tag 513 is unknown until Build, which finds the entry by its flag.
    thumbnail_ = std::move(jpeg);
    Add(TIfd::Ifd1, {513, 4, 1, {}, 0, true});
    return Long(TIfd::Ifd1, 514, static_cast<std::uint32_t>(thumbnail_.size()));
}

TBytes TTiffBuilder::Build() const
{
    // Works on copies, indexed by the TIfd values, so the pointers and offsets added here don't
    // pile up in the builder when Build runs again.
    std::vector<TEntry> ifds[4] = {ifds_[0], ifds_[1], ifds_[2], ifds_[3]};
    // The swap leaves the GPS slot empty when no IFD0 entries were added, so no GPS pointer is
    // written below.
    if (gpsAsIfd0_) std::swap(ifds[0], ifds[1]);
    // Pointers to the Exif and GPS IFDs, their offsets filled in below.
    const std::size_t exifPointer = ifds[0].size();
    // Both pointers must be added before the layout loop, since each makes IFD0 12 bytes longer
    // and moves everything behind it.
    if (!ifds[3].empty()) ifds[0].push_back({34665, 4, 1, {}, 0, false});
    const std::size_t gpsPointer = ifds[0].size();
    if (!ifds[1].empty()) ifds[0].push_back({34853, 4, 1, {}, 0, false});

    std::uint32_t at[4];  // offset of each IFD
    std::uint32_t next = 8;
    const int ifdCount = ifds[3].empty() ? 3 : 4;  // an empty Exif IFD is left out
    for (int i = 0; i < 4; ++i) {
        at[i] = next;
        // An IFD takes a 2-byte count, 12 bytes per entry and a 4-byte next offset. With only a
        // position set, IFD0 holds just the GPS pointer and lies at 8, the four GPS entries start
        // at 26, and the empty IFD1 at 80 still takes 6 bytes, so values start at 86.
        if (i < ifdCount) next += 2 + 12 * static_cast<std::uint32_t>(ifds[i].size()) + 4;
    }
    if (!ifds[3].empty()) ifds[0][exifPointer].InPlace = at[3];
    if (!ifds[1].empty()) ifds[0][gpsPointer].InPlace = at[1];
    std::uint32_t dataAt = next;
    // Offsets are handed out in the same order in which the values are appended at the end; a
    // change to one loop needs the same change in the other.
    for (auto& ifd : ifds)
        for (auto& e : ifd)
            if (!e.Value.empty()) {
                e.InPlace = dataAt;
                dataAt += static_cast<std::uint32_t>(e.Value.size());
            }
    // By now dataAt is past the last value, which is where the thumbnail goes.
    for (auto& e : ifds[2])
        if (e.IsThumbnailOffset) e.InPlace = dataAt;

    TBytes out;
    out.push_back(le_ ? 'I' : 'M');
    out.push_back(le_ ? 'I' : 'M');
    Put16(out, 42);
    Put32(out, at[0]);
    for (int i = 0; i < ifdCount; ++i) {
        Put16(out, static_cast<std::uint16_t>(ifds[i].size()));
        for (const auto& e : ifds[i]) {
            Put16(out, e.Tag);
            Put16(out, e.Type);
            Put32(out, e.Count);
            Put32(out, e.InPlace);
        }
        Put32(out, i == 0 && !ifds[2].empty() ? at[2] : 0);  // next IFD: IFD0 -> IFD1 only
    }
    for (const auto& ifd : ifds)
        for (const auto& e : ifd) out.insert(out.end(), e.Value.begin(), e.Value.end());
    out.insert(out.end(), thumbnail_.begin(), thumbnail_.end());
    return out;
}

TJpegBuilder::TJpegBuilder()
{
    bytes_.push_back(0xFF);  // start of image
    bytes_.push_back(0xD8);
}

TJpegBuilder& TJpegBuilder::Segment(std::uint8_t marker, const TBytes& payload)
{
    // The length field counts its own two bytes but not the marker. It has 16 bits, so a payload
    // can have at most 65533 bytes.
    const std::size_t length = payload.size() + 2;
    for (const std::size_t b : {std::size_t{0xFF}, std::size_t{marker}, length >> 8, length & 0xFF})
        bytes_.push_back(static_cast<std::uint8_t>(b));
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    return *this;
}

TJpegBuilder& TJpegBuilder::Exif(const TBytes& tiff)
{
    TBytes payload{'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return Segment(0xE1, payload);
}

TJpegBuilder& TJpegBuilder::Xmp(std::string_view packet)
{
    // The explicit length keeps the terminating NUL: 28 characters and the NUL make 29. Without it
    // the view would end before the NUL.
    const std::string_view ns("http://ns.adobe.com/xap/1.0/\0", 29);
    TBytes payload(ns.begin(), ns.end());
    payload.insert(payload.end(), packet.begin(), packet.end());
    return Segment(0xE1, payload);
}

TJpegBuilder& TJpegBuilder::Scan(std::size_t entropyBytes)
{
    Segment(0xDB, TBytes(65, 1));                                              // DQT
    Segment(0xC0, {8, 0, 16, 0, 16, 3, 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0});  // SOF0 16x16
    Segment(0xDA, {3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0});                     // SOS
    // The remainder stays within 0 to 250, so no byte is 0xFF and none can be taken for a marker.
    for (std::size_t i = 0; i < entropyBytes; ++i) bytes_.push_back(static_cast<std::uint8_t>(i % 251));
    bytes_.push_back(0xFF);  // end of image
    bytes_.push_back(0xD9);
    return *this;
}

std::string XmpPacket(std::string_view latitude, std::string_view longitude, bool elements)
{
    // Both coordinates go into the XML as given, without escaping.
    std::string description =
        "<rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"";
    if (elements) {
        description += ">\n   <exif:GPSLatitude>" + std::string(latitude) + "</exif:GPSLatitude>\n" +
                       "   <exif:GPSLongitude>" + std::string(longitude) + "</exif:GPSLongitude>\n" +
                       "  </rdf:Description>";
    } else {
        description += "\n   exif:GPSLatitude=\"" + std::string(latitude) + "\"\n   exif:GPSLongitude=\"" +
                       std::string(longitude) + "\"/>";
    }
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n  " +
           description + "\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

TBytes TinyJpeg(std::size_t size)
{
    // Four bytes are the least that hold both markers without overlap, so smaller sizes are raised
    // to 4.
    TBytes jpeg(size < 4 ? 4 : size, 0x55);
    jpeg[0] = 0xFF;
    jpeg[1] = 0xD8;
    jpeg[jpeg.size() - 2] = 0xFF;
    jpeg[jpeg.size() - 1] = 0xD9;
    return jpeg;
}

namespace {

void PutLe32(TBytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An entry whose value field is written little-endian as it stands. That also suits a single
// SHORT, whose bytes then come first.
struct TRawEntry {
    std::uint16_t Tag, Type;
    std::uint32_t Count, Value;
};

// Appends a directory; returns its offset.
std::uint32_t PutLeIfd(TBytes& out, const std::vector<TRawEntry>& entries, std::uint32_t next)
{
    const auto at = static_cast<std::uint32_t>(out.size());
    // Only the low byte of the entry count and of each type is written, so both must stay below
    // 256.
    out.push_back(static_cast<std::uint8_t>(entries.size()));
    out.push_back(0);
    for (const auto& e : entries) {
        out.insert(out.end(), {static_cast<std::uint8_t>(e.Tag), static_cast<std::uint8_t>(e.Tag >> 8),
                               static_cast<std::uint8_t>(e.Type), 0});
        PutLe32(out, e.Count);
        PutLe32(out, e.Value);
    }
    PutLe32(out, next);
    return at;
}

std::uint32_t PutBlob(TBytes& out, const TBytes& blob)
{
    const auto at = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), blob.begin(), blob.end());
    // The padding keeps whatever follows at an even offset. It isn't part of the blob, so callers
    // take the length from the blob itself.
    if (out.size() % 2) out.push_back(0);
    return at;
}

std::vector<TRawEntry> JpegStripEntries(std::uint16_t compression, std::uint32_t at, const TBytes& strip)
{
    // Tags ascend, as TIFF requires; CameraRawFile keeps that order by adding 330 after these.
    return {{259, 3, 1, compression}, {273, 4, 1, at}, {279, 4, 1, static_cast<std::uint32_t>(strip.size())}};
}

}  // namespace

TBytes CameraRawFile(const TCameraRawParts& parts)
{
    // The IFD0 offset in bytes 4 to 7 stays 0 until IFD0 has been written, last of all.
    TBytes out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    const std::uint32_t ifd1JpegAt = PutBlob(out, parts.Ifd1Jpeg);
    const std::uint32_t stripAt = PutBlob(out, parts.Ifd0Strip);
    std::vector<std::uint32_t> subIfds;
    for (const auto& strip : parts.SubIfdStrips) {
        const std::uint32_t at = PutBlob(out, strip);
        subIfds.push_back(PutLeIfd(out, JpegStripEntries(7, at, strip), 0));
    }
    const auto subIfdList = static_cast<std::uint32_t>(out.size());
    for (const std::uint32_t at : subIfds) PutLe32(out, at);

    std::uint32_t ifd1 = 0;
    // IFD1 comes before IFD0 in the file because IFD0 needs its offset as the next IFD; 0 means
    // there is none.
    if (!parts.Ifd1Jpeg.empty())
        ifd1 = PutLeIfd(out, {{513, 4, 1, ifd1JpegAt}, {514, 4, 1, static_cast<std::uint32_t>(parts.Ifd1Jpeg.size())}}, 0);
    std::vector<TRawEntry> ifd0;
    if (!parts.Ifd0Strip.empty()) ifd0 = JpegStripEntries(6, stripAt, parts.Ifd0Strip);
    // One offset fits the value field and is stored directly. Two or more take at least 8 bytes,
    // so the field then holds the offset of the list.
    if (!subIfds.empty())
        ifd0.push_back({330, 4, static_cast<std::uint32_t>(subIfds.size()), subIfds.size() == 1 ? subIfds[0] : subIfdList});
    const std::uint32_t ifd0At = PutLeIfd(out, ifd0, ifd1);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(ifd0At >> (8 * i));
    return out;
}

TBytes RafFile(const TBytes& jpeg)
{
    constexpr std::uint32_t JpegAt = 148;
    TBytes out(JpegAt, 0);
    const std::string_view magic = "FUJIFILMCCD-RAW 0201FF383501";
    std::copy(magic.begin(), magic.end(), out.begin());
    const auto length = static_cast<std::uint32_t>(jpeg.size());
    for (int i = 0; i < 4; ++i) {
        // Unlike the TIFF data above, these fields are big-endian: 148 is written as 00 00 00 94
        // at byte 84, with the JPEG's length at byte 88. Header bytes not set here stay 0.
        out[84 + i] = static_cast<std::uint8_t>(JpegAt >> (24 - 8 * i));
        out[88 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    out.insert(out.end(), jpeg.begin(), jpeg.end());
    return out;
}
