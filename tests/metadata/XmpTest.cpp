/*
 * Checks how a photo position gets out of XMP, from the inside out: single coordinate strings, the
 * lookup of one value in a packet, whole packets, then sidecar files on disk. Failed table rows
 * print their input. The later stages rest on the earlier ones, so a broken coordinate rule also
 * shows up in the packet and sidecar tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Fixtures.h"
#include "metadata/uXmp.h"
#include "TestSupport.h"
#include "uReaderLimits.h"
#include "uStrings.h"

namespace {

constexpr double Tolerance = 1e-9;  // degrees

TEST(ParseCoord, Notations)
{
    // A comma means different things with and without a letter: "48,5" is 48.5 degrees, "48,5N" is
    // 48 degrees 5 minutes, about 48.0833. A minus still counts before N. The degree sign stands
    // in a literal of its own because the hex escape would otherwise take the following 8 as
    // another digit.
    struct Case {
        const char* text;
        bool isLat;
        bool ok;
        double value;
    } cases[] = {
        {"48.1417", true, true, 48.1417},
        {"  48.5S ", true, true, -48.5},
        {"-48.5N", true, true, -48.5},
        {"48.5 w", false, true, -48.5},
        {"1e1", true, true, 10},
        {".5", true, true, 0.5},
        {"95.0", true, true, 95.0},  // the decimal form has no range check here
        {"48,5", true, true, 48.5},  // decimal comma without a letter
        {"-48,5", true, true, -48.5},
        {"48,5N", true, true, 48 + 5 / 60.0},
        {"48,8.5N", true, true, 48 + 8.5 / 60},
        {"11,34.2E", false, true, 11.57},
        {"48,8,30N", true, true, 48 + 8 / 60.0 + 30 / 3600.0},
        {"48\xB0" "8'30\"N", true, true, 48 + 8 / 60.0 + 30 / 3600.0},
        {"48 deg 8' 30\" N", true, true, 48 + 8 / 60.0 + 30 / 3600.0},
        {"48 DEG 8", true, true, 48 + 8 / 60.0},
        {"-48 30", true, true, -48.5},
        {"48 30 S", true, true, -48.5},
        {"48 30 1 99", true, true, 48.5 + 1 / 3600.0},  // a fourth number is ignored
        {"48 - 30", true, true, 48.5},                   // a lone "-" is dropped
        {"48 61", true, false, 0},
        {"48 30 60", true, false, 0},
        {"48 -30", true, false, 0},
        {"91 0", true, false, 0},
        {"179 59", false, true, 179 + 59 / 60.0},
        {"N48.5", true, false, 0},  // the leading letter only separates: one number
        {"", true, false, 0},
        {"  N ", true, false, 0},
        {"nan", true, false, 0},
        {"inf", true, false, 0},
        {"0x10", true, true, 10 / 60.0},  // not hexadecimal: the numbers 0 and 10
        {"1,2,3", true, true, 1 + 2 / 60.0 + 3 / 3600.0},
    };
    for (const auto& c : cases) {
        // Bytes above 0x7F in the table are Windows-1252, as in an XMP packet.
        std::u16string text;
        // Without the cast a signed char would sign-extend, and 0xB0 would arrive as 0xFFB0
        // instead of the degree sign.
        for (const char* p = c.text; *p; ++p) text.push_back(static_cast<unsigned char>(*p));
        // No row expects -1234, so a call that reports success without writing a value fails the
        // comparison below.
        double v = -1234;
        EXPECT_EQ(ParseCoord(text, c.isLat, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(v, c.value, Tolerance) << c.text;
        }
    }
}

TEST(ExtractValue, AttributeThenElement)
{
    // A non-empty attribute wins over the element, and the first of two equal attributes counts.
    // The name must match in case and be followed directly by =" with no spaces; a value that is
    // never closed gives an empty result.
    struct Case {
        const char* packet;
        const char* expected;
    } cases[] = {
        {"<d exif:GPSLatitude=\"48.1\"/>", "48.1"},
        {"<exif:GPSLatitude>48.2</exif:GPSLatitude>", "48.2"},
        {"<d exif:GPSLatitude=\"\"/><exif:GPSLatitude>48.3</exif:GPSLatitude>", "48.3"},
        {"<d exif:GPSLatitude=\"1\" exif:GPSLatitude=\"2\"/>", "1"},
        {"<d exif:GPSLatitudeRef=\"N\"/>", ""},
        {"<d exif:GPSLatitude='48.1'/>", ""},
        {"<d exif:GPSLatitude = \"48.1\"/>", ""},
        {"<d EXIF:GPSLATITUDE=\"48.1\"/>", ""},
        {"<d exif:GPSLatitude=\"48.1", ""},
        {"<exif:GPSLatitude>48.2", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(ExtractValue(U16(c.packet), u"exif:GPSLatitude")), c.expected) << c.packet;
}

TEST(ParseXmp, WritesOnlyAWholePosition)
{
    // Refused rows expect the preset 7 and 8, so one good coordinate must not be stored alone.
    // "95.0" passes ParseCoord but fails here, where the range is checked.
    struct Case {
        std::string packet;
        bool ok;
        double latitude, longitude;
    } cases[] = {
        {XmpPacket("48,8.5N", "11,34.2E"), true, 48 + 8.5 / 60, 11.57},
        {XmpPacket("48.1417", "-11.5", true), true, 48.1417, -11.5},
        {XmpPacket("95.0", "11.5"), false, 7, 8},
        {XmpPacket("45", "-180.5"), false, 7, 8},
        {XmpPacket("45", ""), false, 7, 8},
        {"<d xmlns:e=\"http://ns.adobe.com/exif/1.0/\" e:GPSLatitude=\"1\" e:GPSLongitude=\"2\"/>", false, 7, 8},
        {"<x exif:GPSLatitude=\"1\" exif:GPSLongitude=\"2\"/>", true, 1, 2},  // no <x:xmpmeta> needed here
    };
    for (const auto& c : cases) {
        TPinshot photo;
        photo.Latitude = 7;
        photo.Longitude = 8;
        photo.Altitude = 9;
        EXPECT_EQ(ParseXmp(U16(c.packet), photo), c.ok) << c.packet;
        EXPECT_NEAR(photo.Latitude, c.latitude, Tolerance) << c.packet;
        EXPECT_NEAR(photo.Longitude, c.longitude, Tolerance) << c.packet;
        EXPECT_EQ(photo.Altitude, 9) << c.packet;
    }
}

TEST(XmpText, AnsiPacketAndMarker)
{
    const std::uint8_t bytes[] = {'<', 'x', ':', 'x', 'm', 'p', 'm', 'e', 't', 'a', 0x80, 0xE4, 0x81};
    const std::u16string text = XmpBytesToText(bytes);
    EXPECT_TRUE(HasXmpMeta(text));
    EXPECT_FALSE(HasXmpMeta(u"<X:XMPMETA"));
    if (plat::PathSeparator() == u'/') {  // Windows-1252 on POSIX; the ANSI code page on Windows
        // The marker takes the first 10 characters. 0x80 becomes the euro sign, and 0x81, which
        // Windows-1252 leaves undefined, keeps its value.
        EXPECT_EQ(text.substr(10), (std::u16string{0x20AC, 0xE4, 0x81}));
    }
}

TEST(XmpText, SidecarPathReplacesTheLastExtension)
{
    const char16_t sep = plat::PathSeparator();
    // The dot in the directory name must not be taken for the start of an extension when the file
    // has none.
    const std::u16string dir = std::u16string(u"trip.d") + sep;
    EXPECT_EQ(SidecarPath(dir + u"IMG_0042.JPG"), dir + u"IMG_0042.xmp");
    EXPECT_EQ(SidecarPath(dir + u"clip.tar.mp4"), dir + u"clip.tar.xmp");
    EXPECT_EQ(SidecarPath(dir + u"noext"), dir + u"noext.xmp");
    EXPECT_EQ(FileExtension(dir + u"PHOTO.JXL"), u".JXL");
    EXPECT_EQ(FileExtension(dir + u"noext"), u"");
}

TEST(XmpText, SidecarTextInAnyEncoding)
{
    TTempDir dir;
    const std::string packet = XmpPacket("52,1.2N", "13,24.6E");
    const auto path = dir.File(u"s.xmp");

    TBytes utf16{0xFF, 0xFE};
    for (char c : packet) utf16.insert(utf16.end(), {static_cast<std::uint8_t>(c), 0});
    // The same packet goes in plain, with a UTF-8 byte order mark and as little-endian UTF-16. Its
    // minutes give 52 + 1.2 / 60 = 52.02 and 13 + 24.6 / 60 = 13.41.
    for (const TBytes& file : {Bytes(packet), Bytes("\xEF\xBB\xBF" + packet), utf16}) {
        ASSERT_TRUE(WriteFileBytes(path, file));
        TPinshot photo;
        EXPECT_TRUE(ParseXmp(LoadSidecarText(path), photo));
        EXPECT_NEAR(photo.Latitude, 52.02, Tolerance);
        EXPECT_NEAR(photo.Longitude, 13.41, Tolerance);
    }
    EXPECT_EQ(LoadSidecarText(dir.File(u"missing.xmp")), u"");
}

// On 32-bit, sidecars are read up to 4 MiB: many metadata workers each
// holding a large one would exhaust the host's address space.
TEST(XmpText, SidecarsOverTheLimitReadAsEmpty)
{
    if (!Is32BitProcess) GTEST_SKIP() << "64-bit: the whole-file limit of 64 MiB";
    TTempDir dir;
    const auto path = dir.File(u"s.xmp");
    for (const std::uint64_t size : {MaxSidecarSize, MaxSidecarSize + 1}) {
        TBytes file = Bytes(XmpPacket("52.5", "13.25"));
        // The padding follows the packet, so a reader that merely cut the file at the limit would
        // still find the position. The larger file passes only if its text is dropped whole.
        file.resize(static_cast<std::size_t>(size), ' ');
        ASSERT_TRUE(WriteFileBytes(path, file));
        TPinshot photo;
        EXPECT_EQ(ParseXmp(LoadSidecarText(path), photo), size == MaxSidecarSize) << size;
    }
}

}  // namespace
