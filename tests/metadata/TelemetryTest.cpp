// GPS fixes of GoPro GPMF telemetry and drone .SRT flight logs, and the fix
// that stands for a recording's position.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "GpmfFixtures.h"
#include "metadata/uTelemetry.h"
#include "model/uCalendar.h"
#include "TestSupport.h"
#include "uPlatform.h"
#include "uReaderLimits.h"
#include "uStrings.h"
#include "uTextFiles.h"

using namespace std::literals;

namespace {

constexpr double Tolerance = 1e-6;  // degrees

// ParseGpmfPayload appends to the vector it is given, so each call here starts from an empty one
// and the result holds one payload's fixes only. A smaller maxFixes caps the size of that vector.
std::vector<TTelemetryFix> ParseGpmf(const TBytes& payload, std::size_t maxFixes = MaxTelemetryFixes)
{
    std::vector<TTelemetryFix> fixes;
    ParseGpmfPayload(payload, fixes, maxFixes);
    return fixes;
}

std::vector<TTelemetryFix> ParseSrt(std::string_view text)
{
    std::vector<TTelemetryFix> fixes;
    ParseDroneSrt(text, fixes, MaxTelemetryFixes);
    return fixes;
}

// The result of CivilToMs is dereferenced unchecked, so pass only real calendar dates and times.
// The expected times in the tests below are built with it.
std::int64_t Ms(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return *CivilToMs(TCivilTime{year, month, day, hour, minute, second, ms});
}

// A and B lie about 0.00004 degrees apart in latitude and 0.00007 in longitude, many times
// Tolerance, so a check against one fails if the parser returned the other. Keep that gap when
// changing either.
constexpr TGpsSample A{47.1234567, 8.7654321, 430.5};
constexpr TGpsSample B{47.1235, 8.7655, 431};
// The digits are year, month, day, hour, minute and second, two each, then milliseconds:
// 2017-04-17 17:31:03.000, the start time the path test expects.
constexpr const char* Gpsu = "170417173103.000";

// Items nested n containers deep.
TBytes Wrapped(int n, const TBytes& inner)
{
    TBytes bytes = inner;
    // The last pass makes the outermost container, so a DEVC encloses n - 1 STRM levels: n = 3
    // gives DEVC, STRM, STRM, inner. With n = 1 there is only the DEVC.
    for (int i = 0; i < n; ++i) bytes = Nest(i == n - 1 ? "DEVC" : "STRM", {bytes});
    return bytes;
}

}  // namespace

TEST(Gpmf, FormsAndTheirFirstGoodFix)
{
    const TBytes good = Devc({Gps5Stream(3, 150, Gpsu, {A, B})});
    TBytes claimsMore = Devc({Gps5Stream(3, 150, Gpsu, {A})});
    // Byte 7 is the low byte of the big-endian repeat count in the 8-byte item header. Adding 8
    // repeats of 4 bytes makes the claim 32 bytes too long while the buffer keeps its size.
    claimsMore[7] += 8;  // the DEVC's repeat count: 32 bytes more than there are
    struct Case {
        const char* name;
        TBytes payload;
        std::size_t count;               // fixes read
        // An index into the fixes read, not into the samples written: skipped samples do not
        // count, so A after three bad coordinates is index 0. It is nullopt when fixes were read
        // but none has a lock.
        std::optional<std::size_t> first;  // FirstGoodFix
        double latitude = A.Latitude;      // of the first good fix
    };
    // The damaged payloads pin down how much survives: fixes before the bad item stay and nothing
    // after it is read. With nesting beyond the limit, the second good payload is therefore lost
    // and the count is 2, not 4. In the int16 case one divisor serves all five elements, so 47123
    // / 1000 gives 47.123. In the GPS9 case the two GPS5 fixes are dropped although they come
    // first.
    const Case cases[] = {
        {"GPS5 with a 3D lock", good, 2, 0},
        {"GPS5 in a nested DEVC", Devc({Devc({Gps5Stream(3, 150, Gpsu, {A})})}), 1, 0},
        {"int16 scale for all elements",
         Devc({Strm({GpsFix(2), GpsPrecision(200), Klv("SCAL", 's', 2, 1, Be(1000, 2)),
                     Klv("GPS5", 'l', 20, 1, Cat({Be(47123, 4), Be(8765, 4), Be(0, 12)}))})}),
         1, 0, 47.123},
        {"odd-sized items before the samples are padded",
         Devc({Strm({Klv("STNM", 'c', 1, 3, Str("GPS")), Klv("UNIT", 'c', 3, 5, Str("degdegm\0\0m/sm/s"sv)),
                     GpsFix(3), GpsPrecision(150), Gps5({A})})}),
         1, 0},
        {"a stream without GPS before the GPS stream",
         Devc({Strm({Klv("SCAL", 's', 2, 1, Be(418, 2)), Klv("ACCL", 's', 6, 3, TBytes(18, 7))}),
               Gps5Stream(3, 150, Gpsu, {A})}),
         1, 0},
        {"no lock", Devc({Gps5Stream(0, 9999, Gpsu, {A, B})}), 2, std::nullopt},
        {"poor precision first: the first precise locked fix",
         Cat({Devc({Gps5Stream(3, 2500, Gpsu, {B})}), Devc({Gps5Stream(3, 150, Gpsu, {A})})}), 2, 1},
        {"only poor precision: the first locked fix", Devc({Gps5Stream(3, 2500, Gpsu, {A, B})}), 2, 0},
        {"no fix type stated counts as locked", Devc({Strm({Gps5({A})})}), 1, 0},
        {"a fix type beyond any count is not stated",
         Devc({Strm({Klv("GPSF", 'L', 4, 1, Be(0xC7C7C7C7, 4)), GpsPrecision(150), Gps5({A})})}), 1, 0},
        {"out-of-range and 0,0 coordinates are skipped",
         Devc({Gps5Stream(3, 150, Gpsu, {{95, 8, 0}, {0, 0, 0}, {47, 181, 0}, A})}), 1, 0},
        {"GPS9 per sample fix and precision",
         Devc({Strm({Gps9({{B, 8298, 100, 1.2, 0}, {A, 8298, 101, 1.5, 3}})})}), 2, 1},
        {"GPS9 wins over the same fixes as GPS5",
         Devc({Gps5Stream(3, 150, Gpsu, {B, B}), Strm({Gps9({{A, 8298, 100, 1.5, 3}})})}), 1, 0},
        {"a bad size keeps the fixes before it", Cat({good, Klv("JUNK", 'l', 4, 1, {}), Str("GPS5l\x14\xff\xff")}), 2, 0},
        {"a header cut short keeps the fixes before it", Cat({good, Str("DEVC")}), 2, 0},
        {"a payload claiming more than its bytes", Cat({good, claimsMore}), 2, 0},
        {"a claim at the start reads nothing", claimsMore, 0, std::nullopt},
        {"nesting at the limit", Wrapped(MaxTelemetryNesting - 1, Gps5Stream(3, 150, Gpsu, {A})), 1, 0},
        {"nesting beyond the limit ends the payload",
         Cat({good, Wrapped(MaxTelemetryNesting, Gps5Stream(3, 150, Gpsu, {B})), good}), 2, 0},
        {"empty", {}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto fixes = ParseGpmf(c.payload);
        EXPECT_EQ(fixes.size(), c.count) << c.name;
        const auto first = FirstGoodFix(fixes);
        EXPECT_EQ(first, c.first) << c.name;
        // EXPECT_EQ does not stop the test on a mismatch, so both optionals are checked before
        // first is used as an index. The latitude then shows that the index leads to the intended
        // sample.
        if (first && c.first) {
            EXPECT_NEAR(fixes[*first].Latitude, c.latitude, Tolerance) << c.name;
        }
    }
}

TEST(Gpmf, Gps5PathPointsAndTimesSpreadOverTheSecond)
{
    // The stream has one GPSU for all its samples, so their times are interpolated: four samples
    // share 1000 ms, giving offsets of 0, 250, 500 and 750 ms. Fix type and precision are likewise
    // stated once and repeated on each fix.
    const auto fixes = ParseGpmf(Devc({Gps5Stream(3, 150, Gpsu, {A, B, A, B})}));
    ASSERT_EQ(fixes.size(), 4u);
    const std::int64_t start = Ms(2017, 4, 17, 17, 31, 3);
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        const TGpsSample& s = i % 2 ? B : A;
        EXPECT_NEAR(fixes[i].Latitude, s.Latitude, Tolerance) << i;
        EXPECT_NEAR(fixes[i].Longitude, s.Longitude, Tolerance) << i;
        EXPECT_NEAR(fixes[i].Altitude, s.Altitude, 1e-3) << i;  // metres
        EXPECT_TRUE(fixes[i].HasAltitude);
        EXPECT_EQ(fixes[i].FixType, 3);
        EXPECT_EQ(fixes[i].PrecisionCm, 150);
        EXPECT_EQ(fixes[i].Time, (TCaptureTime{start + static_cast<std::int64_t>(i) * 250, 0, true, true})) << i;
    }
}

TEST(Gpmf, Gps9TimesAreTheSamples)
{
    // GPS9 carries its own date as days since 2000-01-01 and seconds of the day: day 8298 is
    // 2022-09-20, and 48577.923 s is 13:29:37.923. Precision 1.79 m becomes 179 cm. The differing
    // fix types, 3 and 2, show that the lock is read per sample.
    const auto fixes = ParseGpmf(Devc({Strm({Gps9({{A, 8298, 48577.923, 1.79, 3}, {B, 8298, 48578.023, 1.8, 2}})})}));
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_EQ(fixes[0].Time, (TCaptureTime{Ms(2022, 9, 20, 13, 29, 37, 923), 0, true, true}));
    EXPECT_EQ(fixes[1].Time, (TCaptureTime{Ms(2022, 9, 20, 13, 29, 38, 23), 0, true, true}));
    EXPECT_EQ(fixes[0].PrecisionCm, 179);
    EXPECT_EQ(fixes[1].FixType, 2);
    EXPECT_NEAR(fixes[1].Longitude, B.Longitude, Tolerance);
}

// The limit counts what the vector already holds, not what one call adds. With two fixes per
// payload and a limit of 3, the calls add 2, then 1 from the middle of a payload, then 0.
TEST(Gpmf, StopsAtMaxFixesAcrossPayloads)
{
    const TBytes payload = Devc({Gps5Stream(3, 150, Gpsu, {A, B})});
    std::vector<TTelemetryFix> fixes;
    ParseGpmfPayload(payload, fixes, 3);
    ParseGpmfPayload(payload, fixes, 3);
    ParseGpmfPayload(payload, fixes, 3);
    EXPECT_EQ(fixes.size(), 3u);
}

TEST(DroneSrt, FieldStylesAndBlocks)
{
    // The two blocks differ in spelling on purpose: comma or dot before the milliseconds, a space
    // before the colon, and the key "longtitude", which must be accepted as written. Where both
    // heights are present, abs_alt (430.1) is taken and rel_alt (1.2) is not.
    const std::string newStyle =
        "1\r\n00:00:00,000 --> 00:00:00,033\r\n<font size=\"28\">FrameCnt: 1, DiffTime: 33ms\r\n"
        "2021-05-04 12:34:56,789\r\n[iso: 100] [shutter: 1/1000.0] [fnum: 280] [latitude: 47.123456] "
        "[longitude: 8.123456] [rel_alt: 1.200 abs_alt: 430.100] </font>\r\n\r\n"
        "2\r\n00:00:00,033 --> 00:00:00,066\r\n<font size=\"28\">FrameCnt: 2, DiffTime: 33ms\r\n"
        "2021-05-04 12:34:56.822\r\n[latitude : -33.5] [longtitude : -70.25] [altitude: 12.5] </font>\r\n";
    const auto fixes = ParseSrt(newStyle);
    ASSERT_EQ(fixes.size(), 2u);
    // The two -1 values mean that the log states neither fix type nor precision. Such a fix counts
    // as locked, which is why FirstGoodFix still returns index 0 below.
    EXPECT_EQ(fixes[0], (TTelemetryFix{47.123456, 8.123456, 430.1, true, -1, -1,
                                       TCaptureTime{Ms(2021, 5, 4, 12, 34, 56, 789), 0, false, true}}));
    EXPECT_EQ(fixes[1], (TTelemetryFix{-33.5, -70.25, 12.5, true, -1, -1,
                                       TCaptureTime{Ms(2021, 5, 4, 12, 34, 56, 822), 0, false, true}}));
    EXPECT_EQ(FirstGoodFix(fixes), 0u);

    // In this style longitude comes first. HOME also holds a coordinate pair, but only the date on
    // its line is used. The third GPS value and BAROMETER are not taken as altitude, so
    // HasAltitude stays false. Blocks 2 and 3 have no date and keep an empty time instead of
    // inheriting the one from block 1.
    const auto old = ParseSrt("1\n00:00:00,000 --> 00:00:01,000\nHOME(8.1,47.1) 2017.08.05 14:11:51\n"
                              "GPS(8.123456,47.123456,19) BAROMETER:1.9\nISO:100 Shutter:60\n\n"
                              "2\n00:00:01,000 --> 00:00:02,000\nGPS(8.2,47.2)\n\n"
                              "3\n00:00:02,000 --> 00:00:03,000\nF/2.8, SS 100, ISO 100, GPS (8.3, 47.3, 17), D 12.34m\n");
    ASSERT_EQ(old.size(), 3u);
    EXPECT_EQ(old[0], (TTelemetryFix{47.123456, 8.123456, 0, false, -1, -1,
                                     TCaptureTime{Ms(2017, 8, 5, 14, 11, 51), 0, false, true}}));
    EXPECT_EQ(old[1], (TTelemetryFix{47.2, 8.2, 0, false, -1, -1, TCaptureTime{}}));
    EXPECT_EQ(old[2], (TTelemetryFix{47.3, 8.3, 0, false, -1, -1, TCaptureTime{}}));
}

TEST(DroneSrt, BlocksWithoutAPositionAddNothing)
{
    // A block needs both coordinates, numeric, in range and not 0, 0. In the out-of-range case
    // 190.5 is the longitude, as GPS() lists it first, and exceeds 180.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"no fields", "1\n00:00:00,000 --> 00:00:01,000\nHello there\n\n2\n00:00:01,000 --> 00:00:02,000\nBye\n"},
        {"latitude without longitude", "1\n00:00:00,000 --> 00:00:01,000\n[latitude: 47.1] [rel_alt: 3]\n"},
        {"no lock yet", "1\n00:00:00,000 --> 00:00:01,000\n[latitude: 0.000000] [longitude: 0.000000]\n"},
        {"not a number", "1\n00:00:00,000 --> 00:00:01,000\n[latitude: n/a] [longitude: n/a]\n"},
        {"out of range", "1\n00:00:00,000 --> 00:00:01,000\nGPS(190.5,47.1,3)\n"},
        {"GPS with one value", "1\n00:00:00,000 --> 00:00:01,000\nGPS(8.1)\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) EXPECT_TRUE(ParseSrt(c.text).empty()) << c.name;
}

TEST(Telemetry, FirstGoodFixRules)
{
    // Only the two fields that the choice depends on are set; position and time keep their
    // defaults.
    const auto fix = [](std::int32_t fixType, std::int32_t precisionCm) {
        TTelemetryFix f;
        f.FixType = fixType;
        f.PrecisionCm = precisionCm;
        return f;
    };
    // These rows hold the boundaries: a lock is fix type 2 or more, or -1 for unknown, and precise
    // means below 1000 cm. So 999 passes, while 1000 is passed over for the later 500. A precise
    // fix without a lock is not chosen, as index 0 of the first row shows.
    const struct {
        const char* name;
        std::vector<TTelemetryFix> fixes;
        std::optional<std::size_t> first;
    } cases[] = {
        {"2D lock and 9.99 m", {fix(0, 100), fix(2, 999)}, 1},
        {"10 m is not precise", {fix(3, 1000), fix(3, 500)}, 1},
        {"unknown precision: the first locked", {fix(0, -1), fix(3, -1), fix(2, -1)}, 1},
        {"unknown fix type counts as locked", {fix(-1, -1)}, 0},
        {"no lock at all", {fix(0, 100), fix(1, 100)}, std::nullopt},
        {"none", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstGoodFix(c.fixes), c.first) << c.name;
}

// Raw GPMF streams of real cameras (concatenated payloads, read whole) against
// the independent reader's first sample (`exiftool -ee -n` of the stream
// wrapped in an MP4 telemetry track).
TEST(Gpmf, RealCameraStreams)
{
    const std::u16string first = RealworldFolder();
    // The folder path ends in a separator, which is cut off so that "3" can extend the folder's
    // name: "x/" becomes "x3/". The empty check comes first because size() - 1 would wrap around
    // on an empty string.
    const std::u16string folder = first.empty() ? first : first.substr(0, first.size() - 1) + u"3" + plat::PathSeparator();
    if (folder.empty() || !plat::DirectoryExists(folder)) GTEST_SKIP() << "the telemetry samples are absent";
    // Position, altitude and time describe sample 0 whether or not it has a lock. Three streams
    // have samples but no locked fix, so good is nullopt there while the other columns are still
    // compared.
    const struct {
        const char* file;
        double latitude, longitude, altitude;
        TCivilTime time;                   // UTC
        std::optional<std::size_t> good;  // FirstGoodFix
    } cases[] = {
        {"goprotelemetry__hero5.gpmf", 33.1264969, -117.3273542, -20.184, {2017, 4, 17, 17, 31, 3, 0}, 0},
        {"goprotelemetry__hero6.gpmf", 33.1265542, -117.3271299, -18.172, {2018, 1, 24, 19, 28, 1, 699}, std::nullopt},
        {"goprotelemetry__hero7.gpmf", 42.3425835, -8.7526142, 58.512, {2019, 1, 3, 16, 33, 34, 94}, 0},
        // GPS9's own sample time, 1.4 s before its payload's GPSU (13:29:38.299).
        {"goprotelemetry__hero11.gpmf", 42.4261529, -8.6499795, 34.098, {2022, 9, 20, 13, 29, 36, 899}, 0},
        {"goprotelemetry__Fusion.gpmf", 33.1266299, -117.3274386, -18.524, {2018, 3, 23, 17, 25, 37, 375}, 0},
        {"goprotelemetry__consecutive1.gpmf", 42.1771847, -1.132886, -277.962, {2019, 8, 12, 15, 40, 1, 449}, std::nullopt},
        {"goprotelemetry__consecutive2.gpmf", 42.1771847, -1.132886, -277.962, {2019, 8, 12, 15, 40, 7, 609}, std::nullopt},
    };
    for (const auto& c : cases) {
        const TBytes bytes = ReadFileBytesW(folder + u"files" + plat::PathSeparator() + U16(c.file));
        ASSERT_FALSE(bytes.empty()) << c.file;
        const auto fixes = ParseGpmf(bytes);
        // An ASSERT leaves the whole test, so fixes[0] below is not reached on an empty result,
        // but the remaining streams are not checked either.
        ASSERT_FALSE(fixes.empty()) << c.file;
        EXPECT_NEAR(fixes[0].Latitude, c.latitude, Tolerance) << c.file;
        EXPECT_NEAR(fixes[0].Longitude, c.longitude, Tolerance) << c.file;
        EXPECT_NEAR(fixes[0].Altitude, c.altitude, 1e-3) << c.file;  // metres
        EXPECT_EQ(fixes[0].Time, (TCaptureTime{*CivilToMs(c.time), 0, true, true})) << c.file;
        EXPECT_EQ(FirstGoodFix(fixes), c.good) << c.file;
    }
}
