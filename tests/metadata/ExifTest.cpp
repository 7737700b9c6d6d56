/*
 * Checks the EXIF readers from single bytes up to whole files: bounded integer reads, locating an
 * entry's data, searching a directory, then ParseExif, thumbnail extraction and the JPEG segment
 * walk. Inputs come from TTiffBuilder and TJpegBuilder and are then cut or patched at computed
 * positions, so the arithmetic here depends on the layout the builders write. Only the
 * LoadExifThumbnail test goes through files on disk.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Fixtures.h"
#include "metadata/uExif.h"
#include "TestSupport.h"

namespace {

constexpr double Tolerance = 1e-9;  // degrees

TEST(ExifBytes, ReadersStayInsideTheBuffer)
{
    // Five bytes put the last full 16-bit read at index 3 and the last 32-bit read at index 1; one
    // step further must give 0.
    const TBytes b{0x01, 0x02, 0x03, 0x04, 0x05};
    EXPECT_EQ(U16(b, 0, true), 0x0201);
    EXPECT_EQ(U16(b, 0, false), 0x0102);
    EXPECT_EQ(U16(b, 3, true), 0x0504);
    EXPECT_EQ(U16(b, 4, true), 0);   // one byte short
    EXPECT_EQ(U16(b, -1, true), 0);
    EXPECT_EQ(U32(b, 1, true), 0x05040302u);
    EXPECT_EQ(U32(b, 1, false), 0x02030405u);
    EXPECT_EQ(U32(b, 2, true), 0u);
    // At this index, at + 4 does not fit in a signed 64-bit integer, so a bounds check written as
    // that sum would overflow.
    EXPECT_EQ(U32(b, INT64_MAX - 1, true), 0u);

    // Read big-endian, the words are 7, 2 and 0: 7 / 2 = 3.5 at 0, 2 / 0 at 4, and at 8 the
    // denominator would begin at index 12, the buffer's end.
    const TBytes r{0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(Rational(r, 0, false), 3.5);
    EXPECT_DOUBLE_EQ(Rational(r, 4, false), 0.0);  // zero denominator
    EXPECT_DOUBLE_EQ(Rational(r, 8, false), 0.0);  // denominator outside
}

TEST(ExifBytes, TypeSizes)
{
    // The index is the TIFF type number: 3 (SHORT) takes 2 bytes, 5 (RATIONAL) takes 8. Size 0
    // marks an unknown type, whose entry EntryDataOffset must refuse.
    const int expected[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 0};
    for (std::uint16_t type = 0; type < 14; ++type) EXPECT_EQ(TiffTypeSize(type), expected[type]) << type;
    EXPECT_EQ(TiffTypeSize(0xFFFF), 0);
}

// One little-endian entry at index 0 of a buffer of the given length.
TBytes EntryBuffer(std::uint16_t type, std::uint32_t count, std::uint32_t value, std::size_t length)
{
    TBytes b(length, 0);
    const std::uint8_t head[12] = {1, 0, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8),
                                   static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                   static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24),
                                   static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    // A length below 12 keeps only the start of the entry; the "entry cut off" case uses 11 to
    // lose the last byte of the value field.
    std::copy(head, head + std::min<std::size_t>(12, length), b.begin());
    return b;
}

TEST(ExifBytes, EntryDataOffset)
{
    // Data of up to 4 bytes sits in the value field, 8 bytes into the entry: two SHORTs take 2 * 2
    // = 4, hence 8. Longer data lies at base + value, so 4 + 8 gives 12. Two RATIONALs from 16 end
    // at 32, the buffer's length, and still pass. The count 0x20000000 times 8 is 2^32, which
    // would wrap to 0 in 32 bits and pass for data in place.
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint32_t count, value;
        std::size_t length;
        std::int64_t base, expected;
    } cases[] = {
        {"four bytes in place", 3, 2, 0, 32, 0, 8},
        {"eight bytes at offset", 5, 1, 16, 32, 0, 16},
        {"offset relative to base", 5, 1, 8, 32, 4, 12},
        {"value ends at the buffer end", 5, 2, 16, 32, 0, 16},
        {"value one byte past the end", 5, 2, 17, 32, 0, -1},
        {"offset beyond the buffer", 5, 1, 0xFFFFFFF0u, 32, 0, -1},
        {"unknown type", 13, 1, 0, 32, 0, -1},
        {"count 0", 3, 0, 0, 32, 0, -1},
        {"count times size beyond 32 bits", 12, 0x20000000u, 16, 32, 0, -1},
        {"entry cut off", 3, 1, 0, 11, 0, -1},
        {"base beyond the buffer", 3, 1, 0, 32, 33, -1},
        {"negative base", 3, 1, 0, 32, -1, -1},
    };
    for (const auto& c : cases) {
        const TBytes b = EntryBuffer(c.type, c.count, c.value, c.length);
        EXPECT_EQ(EntryDataOffset(b, 0, c.base, true), c.expected) << c.name;
    }
    EXPECT_EQ(EntryDataOffset(EntryBuffer(3, 1, 0, 32), -1, 0, true), -1);
}

// A little-endian IFD at 0 with n entries of tags 1..n, cut to length bytes.
TBytes IfdWithEntries(std::uint32_t n, std::size_t length)
{
    // Two bytes of count, 12 per entry, 4 for the next-IFD pointer. Only the tags are filled in
    // below; type, count and value stay 0.
    TBytes b(2 + 12 * std::size_t{n} + 4, 0);
    b[0] = n & 0xFF;
    b[1] = (n >> 8) & 0xFF;
    for (std::uint32_t i = 0; i < n; ++i) {
        b[2 + 12 * i] = (i + 1) & 0xFF;
        b[3 + 12 * i] = ((i + 1) >> 8) & 0xFF;
    }
    b.resize(length);
    return b;
}

TEST(ExifBytes, FindTagLimitsAndBounds)
{
    std::int64_t entry = 0;
    const TBytes full = IfdWithEntries(1024, 2 + 12 * 1024 + 4);
    ASSERT_TRUE(FindTag(full, 0, entry, 1024, true));
    // Tag 1024 is the last entry, so the search has to cross the whole table at the accepted
    // maximum of 1024 entries.
    EXPECT_EQ(entry, 2 + 12 * 1023);

    // 1025 entries: treated as holding no tag at all, not even the first.
    const TBytes tooMany = IfdWithEntries(1025, 2 + 12 * 1025 + 4);
    EXPECT_FALSE(FindTag(tooMany, 0, entry, 1, true));

    // Entries running past the buffer: only those wholly inside are found.
    const TBytes cut = IfdWithEntries(10, 2 + 12 * 3 + 11);
    // The count says 10, but 2 + 36 + 11 bytes hold three whole entries and all but the last byte
    // of the fourth.
    EXPECT_TRUE(FindTag(cut, 0, entry, 3, true));
    EXPECT_FALSE(FindTag(cut, 0, entry, 4, true));
    EXPECT_FALSE(FindTag(cut, -1, entry, 1, true));
    EXPECT_FALSE(FindTag(cut, static_cast<std::int64_t>(cut.size()) - 1, entry, 1, true));
}

// The four values are compared even when result is false, since a refused block can still change
// the photo.
struct TParseCase {
    const char* name;
    std::function<TBytes()> tiff;
    bool result;
    double latitude, longitude, altitude;
    std::int32_t orientation;
};

// Fields ParseExif left in a record that started at 0, 0, 0 and orientation 1.
void ExpectParse(const TParseCase& c)
{
    const TBytes tiff = c.tiff();
    TPinshot photo;
    EXPECT_EQ(ParseExif(tiff, 0, photo), c.result) << c.name;
    EXPECT_NEAR(photo.Latitude, c.latitude, Tolerance) << c.name;
    EXPECT_NEAR(photo.Longitude, c.longitude, Tolerance) << c.name;
    EXPECT_NEAR(photo.Altitude, c.altitude, Tolerance) << c.name;
    EXPECT_EQ(photo.Orientation, c.orientation) << c.name;
}

TEST(ParseExif, Positions)
{
    using R = std::vector<std::array<std::uint32_t, 2>>;
    // Returns a builder call that runs later, in ExpectParse, so the parameters are captured by
    // value: they are gone by then. The type arguments store the same number pairs as RATIONAL
    // (5), SRATIONAL (10) or SHORT (3).
    auto gps = [](bool le, const char* latRef, R lat, const char* lonRef, R lon, std::uint16_t latType = 5,
                  std::uint16_t lonType = 5) {
        return [=] {
            return TTiffBuilder(le)
                .Ascii(TIfd::Gps, 1, latRef)
                .Rationals(TIfd::Gps, 2, lat, latType)
                .Ascii(TIfd::Gps, 3, lonRef)
                .Rationals(TIfd::Gps, 4, lon, lonType)
                .Build();
        };
    };
    // 47 + 30/60 + 36/3600 = 47.51 and 11 + 34/60 + 12/3600 = 11.57.
    const R lat3{{47, 1}, {30, 1}, {36, 1}};
    const R lon3{{11, 1}, {34, 1}, {12, 1}};
    // The sign comes from the reference letter alone: 0xFFFFFFD1 is -47 as a signed number, yet
    // "N" makes it +47, and 23 / -2 with "W" gives -11.5. A part with a zero denominator adds
    // nothing. Latitude and longitude decide the result; an altitude that cannot be read becomes 0
    // and leaves the position valid.
    const TParseCase cases[] = {
        {"little-endian", gps(true, "N", lat3, "E", lon3), true, 47.51, 11.57, 0, 1},
        {"big-endian", gps(false, "N", lat3, "E", lon3), true, 47.51, 11.57, 0, 1},
        {"one rational", gps(true, "N", {{47, 1}}, "E", {{23, 2}}), true, 47.0, 11.5, 0, 1},
        {"lower-case s and w", gps(true, "s", lat3, "w", lon3), true, -47.51, -11.57, 0, 1},
        {"zero denominators", gps(true, "N", {{47, 1}, {30, 0}, {0, 0}}, "E", lon3), true, 47.0, 11.57, 0, 1},
        {"SRATIONAL latitude and longitude", gps(true, "N", lat3, "W", lon3, 10, 10), true, 47.51, -11.57, 0, 1},
        {"SRATIONAL mixed with RATIONAL", gps(false, "S", lat3, "E", lon3, 10, 5), true, -47.51, 11.57, 0, 1},
        {"negative SRATIONAL: the reference decides", gps(true, "N", {{0xFFFFFFD1u, 1}}, "W", {{23, 0xFFFFFFFEu}}, 10, 10),
         true, 47.0, -11.5, 0, 1},
        {"SHORT latitude refused", gps(true, "N", lat3, "E", lon3, 3), false, 0, 0, 0, 1},
        {"latitude 95 is kept but refused", gps(true, "N", {{95, 1}}, "E", lon3), false, 95, 11.57, 0, 1},
        {"longitude 180 accepted", gps(true, "N", lat3, "W", {{180, 1}}), true, 47.51, -180, 0, 1},
        {"south and west", [] { return TTiffBuilder().Gps(-12.5, -45.25).Build(); }, true, -12.5, -45.25, 0, 1},
        {"altitude, ref 1 ignored",
         [] { return TTiffBuilder().Gps(48.5, 11.25).Altitude(1234, 10).Short(TIfd::Gps, 5, 1).Build(); }, true,
         48.5, 11.25, 123.4, 1},
        {"unusable altitude gives 0",
         [] { return TTiffBuilder().Gps(48.5, 11.25).Raw(TIfd::Gps, 6, 5, 1, 0xFFFFFF00u).Build(); }, true, 48.5,
         11.25, 0, 1},
        {"orientation without GPS", [] { return TTiffBuilder().Orientation(6).Build(); }, false, 0, 0, 0, 6},
        {"orientation with an unusable entry", [] { return TTiffBuilder().Raw(TIfd::Ifd0, 274, 99, 1, 6).Build(); },
         false, 0, 0, 0, 0},
        {"orientation big-endian", [] { return TTiffBuilder(false).Orientation(8).Gps(1, 2).Build(); }, true, 1, 2,
         0, 8},
        {"latitude missing", [] { return TTiffBuilder().Rationals(TIfd::Gps, 4, {{1, 1}}).Build(); }, false, 0, 0,
         0, 1},
        {"GPS pointer beyond the block",
         [] { return TTiffBuilder().Raw(TIfd::Ifd0, 34853, 4, 1, 4096).Build(); }, false, 0, 0, 0, 1},
    };
    // Orientation does not depend on the position: it is set even where the result is false. An
    // entry that is present but unusable gives 0; without an entry the starting 1 remains.
    for (const auto& c : cases) ExpectParse(c);
}

TEST(ParseExif, Refusals)
{
    const TBytes good = TTiffBuilder().Gps(10, 20).Build();
    TPinshot photo;
    EXPECT_TRUE(ParseExif(good, 0, photo));
    auto patched = [&](std::size_t at, std::uint8_t value) {
        TBytes b = good;
        b[at] = value;
        return b;
    };
    EXPECT_FALSE(ParseExif(patched(0, 'X'), 0, photo)) << "byte order";
    EXPECT_FALSE(ParseExif(patched(2, 43), 0, photo)) << "magic 42";
    // Byte 7 is the high byte of the little-endian IFD0 offset, which turns from 8 into
    // 0x7F000008.
    EXPECT_FALSE(ParseExif(patched(7, 0x7F), 0, photo)) << "IFD0 beyond the block";
    EXPECT_FALSE(ParseExif(good, -1, photo));
    EXPECT_FALSE(ParseExif(TBytes(good.begin(), good.begin() + 7), 0, photo)) << "short header";
    EXPECT_FALSE(ParseExif(TBytes{}, 0, photo));

    // The TIFF header further into a buffer: offsets count from it.
    TBytes shifted = good;
    // The offsets inside the block stay unchanged, so counting them from the start of the buffer
    // would be 5 bytes off.
    shifted.insert(shifted.begin(), 5, 0xEE);
    TPinshot moved;
    EXPECT_TRUE(ParseExif(shifted, 5, moved));
    EXPECT_NEAR(moved.Latitude, 10, Tolerance);
}

TEST(ParseExif, GpsIfdPointingAtItself)
{
    // The GPS IFD pointer leads back to IFD0, which has no GPS tags.
    TTiffBuilder b;
    // IFD0 starts at 8, right after the TIFF header, so the latitude and longitude tags are looked
    // for among its own entries.
    b.Raw(TIfd::Ifd0, 34853, 4, 1, 8);
    TPinshot photo;
    EXPECT_FALSE(ParseExif(b.Build(), 0, photo));
}

TEST(ExtractExifThumbnail, Cases)
{
    const TBytes jpeg = TinyJpeg(20);
    const TBytes good = TTiffBuilder().Orientation(1).Thumbnail(jpeg).Build();
    // Backwards from the end: the JPEG, the 4-byte next-IFD pointer of IFD1, then this 4-byte
    // value. Patching its low byte is enough because the length, 20, fits in one byte.
    const std::size_t lengthField = good.size() - jpeg.size() - 4 - 4;  // value of the 514 entry (last in IFD1)

    TBytes thumbnail{1, 2, 3};
    ASSERT_TRUE(ExtractExifThumbnail(good, 0, thumbnail));
    EXPECT_EQ(thumbnail, jpeg) << "thumbnail ending exactly at the buffer end";

    // IFD0 starts at 8 and has one entry, which puts its next-IFD pointer at 8 + 2 + 12 = 22; with
    // 0 there, no IFD1 can be reached.
    struct Case {
        const char* name;
        std::function<void(TBytes&)> damage;
    } cases[] = {
        {"no JPEG start", [&](TBytes& b) { b[b.size() - jpeg.size()] = 0; }},
        {"ends one byte past the buffer", [&](TBytes& b) { b[lengthField] = 21; }},
        {"shorter than 4 bytes", [&](TBytes& b) { b[lengthField] = 3; }},
        {"next-IFD pointer 0", [&](TBytes& b) { std::fill(b.begin() + 8 + 14, b.begin() + 8 + 18, 0); }},
        {"unknown byte order", [&](TBytes& b) { b[0] = 'X'; }},
        {"IFD0 beyond the buffer", [&](TBytes& b) { b[6] = 0x7F; }},
    };
    for (const auto& c : cases) {
        TBytes b = good;
        c.damage(b);
        // Filled beforehand, so the check below proves that a failing call empties the output.
        thumbnail = {1};
        EXPECT_FALSE(ExtractExifThumbnail(b, 0, thumbnail)) << c.name;
        EXPECT_TRUE(thumbnail.empty()) << c.name;
    }
    EXPECT_FALSE(ExtractExifThumbnail(TBytes(8, 'I'), 0, thumbnail)) << "header only";

    // At most 1 MiB: the EXIF block of a WebP or PNG file has no segment to bound it.
    for (const std::int64_t size : {MaxEmbeddedThumbnail, MaxEmbeddedThumbnail + 1}) {
        const TBytes big = TinyJpeg(static_cast<std::size_t>(size));
        const TBytes tiff = TTiffBuilder().Thumbnail(big).Build();
        EXPECT_EQ(ExtractExifThumbnail(tiff, 0, thumbnail), size == MaxEmbeddedThumbnail) << size;
    }
}

TEST(JpegSegmentWalk, VisitsSegmentsInsideTheFile)
{
    const TBytes exif = TTiffBuilder().Gps(1, 2).Build();
    TBytes file = TJpegBuilder().Segment(0xE0, Bytes("JFIF")).Exif(exif).Segment(0xE1, Bytes("Exif")).Scan(100).Build();
    std::vector<std::pair<int, bool>> seen;
    WalkJpegSegments(file, [&](const TJpegSegment& s) {
        seen.push_back({s.Marker, s.Exif});
        return true;
    });
    // The short "Exif" APP1 (L = 6) is not an EXIF segment; the walk ends in the scan data.
    const std::vector<std::pair<int, bool>> expected{{0xE0, false}, {0xE1, true}, {0xE1, false},
                                                     {0xDB, false}, {0xC0, false}, {0xDA, false}};
    EXPECT_EQ(seen, expected);

    // A segment that runs past the end of the file ends the walk before it.
    file.resize(2 + 8 + 4 + 6 + exif.size() - 1);
    seen.clear();
    WalkJpegSegments(file, [&](const TJpegSegment& s) {
        seen.push_back({s.Marker, s.Exif});
        return true;
    });
    // The cut keeps SOI (2), the JFIF segment (8), the APP1 header (4), the "Exif" mark (6) and
    // all but the last byte of the block, so the APP1 length reaches one byte past the end.
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{0xE0, false}}));
}

TEST(LoadExifThumbnail, TakesTheFirstExifSegmentThatHasOne)
{
    TTempDir dir;
    const TBytes jpeg = TinyJpeg(40);
    const TBytes withThumbnail = TTiffBuilder().Thumbnail(jpeg).Build();
    const TBytes without = TTiffBuilder().Orientation(3).Build();
    // XMP travels in APP1 as well, so the marker alone cannot pick the segment, and an EXIF
    // segment without a thumbnail must not stop the search.
    struct Case {
        const char* name;
        TBytes file;
        bool found;
    } cases[] = {
        {"XMP first, EXIF second",
         TJpegBuilder().Xmp(XmpPacket("1", "2")).Exif(withThumbnail).Scan(10).Build(), true},
        {"failing EXIF segment, then one with a thumbnail",
         TJpegBuilder().Exif(without).Exif(withThumbnail).Build(), true},
        {"no thumbnail", TJpegBuilder().Exif(without).Scan(10).Build(), false},
        {"three bytes", TBytes{0xFF, 0xD8, 0xFF}, false},
        {"empty file", TBytes{}, false},
    };
    for (const auto& c : cases) {
        const auto path = dir.File(u"t.jpg");
        ASSERT_TRUE(WriteFileBytes(path, c.file));
        std::vector<std::uint8_t> thumbnail{9};
        EXPECT_EQ(LoadExifThumbnail(path, thumbnail), c.found) << c.name;
        EXPECT_EQ(thumbnail, c.found ? jpeg : TBytes{}) << c.name;
    }
    std::vector<std::uint8_t> thumbnail;
    EXPECT_FALSE(LoadExifThumbnail(dir.File(u"missing.jpg"), thumbnail));
}

}  // namespace
