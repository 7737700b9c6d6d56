// Writes the seed corpora of the metadata fuzz targets into fuzz/corpus/.
// Run by hand after changing the builders:
//   metadata_tests --gtest_also_run_disabled_tests --gtest_filter='FuzzSeeds.*'
#include <gtest/gtest.h>

#include <string>

#include "Fixtures.h"
#include "TestSupport.h"
#include "uStrings.h"

// The DISABLED_ prefix keeps it out of normal runs, since it writes files and checks nothing.
TEST(FuzzSeeds, DISABLED_WriteFuzzSeeds)
{
    // Orientation, position, altitude and thumbnail together, so mutations start from input that
    // reaches all these readers.
    const TBytes little = TTiffBuilder().Orientation(6).Gps(48.1, -11.5).Altitude(1234, 10).Thumbnail(TinyJpeg(8)).Build();
    // The other byte order, with altitude 5 / 0 for a zero denominator.
    const TBytes big = TTiffBuilder(false).Gps(-33.8688, 151.2093).Rationals(TIfd::Gps, 6, {{5, 0}}).Build();
    WriteFuzzSeeds("exif", {little, big});

    const std::string packet = XmpPacket("48,8.5N", "11,34.2E");
    WriteFuzzSeeds("jpeg_segments", {TJpegBuilder().Exif(little).Xmp(packet).Scan(16).Build(),
                                     TJpegBuilder().Segment(0xE0, Bytes("JFIF")).Xmp(XmpPacket("1", "2", true)).Exif(big).Build()});

    WriteFuzzSeeds("xmp", {Bytes(packet), Bytes(XmpPacket("48 deg 8' 30\" N", "-11.5", true)), Bytes("48,5")});

    // Mixed line ends, and characters that break off half-way.
    WriteFuzzSeeds("text_lines", {Bytes("\xEF\xBB\xBF" "a\r\nb\n\rc\xC3"), TBytes{0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x3D, 0xD8, 'b'},
                                  Bytes("plain\rtext\xE2\x82")});
}
