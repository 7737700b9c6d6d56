// Capture times from EXIF, XMP and QuickTime, and the one a photo takes.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "BoxFixtures.h"
#include "Fixtures.h"
#include "metadata/uCaptureTimes.h"
#include "metadata/uExif.h"
#include "metadata/uMetadata.h"
#include "metadata/uVideoPosition.h"
#include "metadata/uXmp.h"
#include "model/uCalendar.h"
#include "TestSupport.h"
#include "uStrings.h"

namespace {

// The tags of an EXIF block that carry times.
struct TExifTimes {
    // A null pointer leaves the tag out; an empty string still writes it. The tables fill these
    // fields by position, so their order must not change.
    const char* Original = nullptr;   // DateTimeOriginal
    const char* Digitized = nullptr;  // DateTimeDigitized
    const char* Modified = nullptr;   // IFD0 DateTime
    const char* SubSecOriginal = nullptr;
    const char* OffsetOriginal = nullptr;
    const char* Offset = nullptr;     // OffsetTime
    const char* GpsDate = nullptr;    // GPSDateStamp
    // Whole numbers, written as rationals with denominator 1.
    std::array<std::uint32_t, 3> GpsTime{};  // GPSTimeStamp hours, minutes, seconds (with GpsDate)
};

// Writes the given tags into the directories where EXIF keeps them: DateTime in IFD0, the other
// times and offsets in the Exif IFD, the stamps in the GPS IFD.
TBytes ExifWith(const TExifTimes& t, bool littleEndian = true)
{
    TTiffBuilder b(littleEndian);
    if (t.Modified) b.Ascii(TIfd::Ifd0, TagDateTime, t.Modified);
    if (t.Original) b.Ascii(TIfd::Exif, TagDateTimeOriginal, t.Original);
    if (t.Digitized) b.Ascii(TIfd::Exif, TagDateTimeDigitized, t.Digitized);
    if (t.SubSecOriginal) b.Ascii(TIfd::Exif, TagSubSecTimeOriginal, t.SubSecOriginal);
    if (t.OffsetOriginal) b.Ascii(TIfd::Exif, TagOffsetTimeOriginal, t.OffsetOriginal);
    if (t.Offset) b.Ascii(TIfd::Exif, TagOffsetTime, t.Offset);
    // Date and time of the GPS are written together or not at all.
    if (t.GpsDate) {
        b.Ascii(TIfd::Gps, TagGpsDateStamp, t.GpsDate);
        b.Rationals(TIfd::Gps, TagGpsTimeStamp, {{t.GpsTime[0], 1}, {t.GpsTime[1], 1}, {t.GpsTime[2], 1}});
    }
    return b.Build();
}

// A photo without a valid time gives an empty text, which the tables use for "none".
std::string Iso(const TCaptureTime& time) { return FormatIso8601(time); }

// The smallest file the video reader needs here: a file type box, then one "moov" box with the
// children in the given order.
TBytes Moov(const std::vector<TBytes>& children)
{
    TBytes payload;
    for (const auto& c : children) payload.insert(payload.end(), c.begin(), c.end());
    return Cat({Ftyp("qt  "), Box("moov", payload)});
}
// "mvhd" version 0 (32-bit times) or 1 (64-bit) with the creation time.
TBytes Mvhd(std::uint64_t created, std::uint8_t version = 0)
{
    // Version 1 widens the creation time, modification time and duration to 64 bits, while the
    // time scale, 600 units a second, stays at 32. A reader using the wrong width would pick up
    // the wrong bytes.
    const unsigned size = version == 1 ? 8 : 4;
    return FullBox("mvhd", version, Cat({Be(created, size), Be(created, size), Be(600, 4), Be(0, size)}));
}
// The items refer to the keys by number, counted from 1, so an item's place in the list says
// nothing about its meaning.
TBytes KeyedMeta(const std::vector<std::string_view>& keys, const std::vector<TBytes>& items)
{
    TBytes ilst;
    for (const auto& item : items) ilst.insert(ilst.end(), item.begin(), item.end());
    return FullBox("meta", 0, Cat({Keys(keys), Box("ilst", ilst)}));
}
constexpr std::string_view CreationDateKey = "com.apple.quicktime.creationdate";
constexpr std::string_view LocationKey = "com.apple.quicktime.location.ISO6709";
// 2,082,844,800 seconds lie between 1904 and 1970, which leaves 1,555,089,889 as the Unix time.
constexpr std::uint64_t Mvhd2019 = 3637934689;  // 2019-04-12T17:24:49Z in seconds since 1904

}  // namespace

TEST(CaptureTime, ExifForms)
{
    // The GPS cases take local time minus GPS time, rounded to a quarter of an hour. 14:03:22 -
    // 12:03:40 is 1:59:42 and gives +02:00; 17:40 - 12:03 is 5:37, nearer to 5:30 than to 5:45.
    // 20:10 against 01:09 of the next day is -4:59, so -05:00. With two days between them the
    // result is no offset at all.
    const struct {
        const char* name;
        TExifTimes tags;
        // A date that is zero or impossible is passed over for the next tag, and without another
        // tag there is no time. An unreadable offset costs only the offset.
        std::string expected;  // ISO 8601, empty for none
    } cases[] = {
        {"original only: local time, no offset", {"2023:05:01 14:03:22"}, "2023-05-01T14:03:22"},
        {"sub-seconds", {"2023:05:01 14:03:22", nullptr, nullptr, "25"}, "2023-05-01T14:03:22.250"},
        {"sub-seconds beyond milliseconds", {"2023:05:01 14:03:22", nullptr, nullptr, "123456"},
         "2023-05-01T14:03:22.123"},
        {"OffsetTimeOriginal", {"2023:05:01 14:03:22", nullptr, nullptr, nullptr, "+02:00"},
         "2023-05-01T14:03:22+02:00"},
        {"OffsetTime when the original's is missing", {"2023:05:01 14:03:22", nullptr, nullptr, nullptr, nullptr, "-05:30"},
         "2023-05-01T14:03:22-05:30"},
        {"OffsetTimeOriginal over OffsetTime", {"2023:05:01 14:03:22", nullptr, nullptr, nullptr, "+09:00", "-05:30"},
         "2023-05-01T14:03:22+09:00"},
        {"unreadable offset: the time without it", {"2023:05:01 14:03:22", nullptr, nullptr, nullptr, "2 hours"},
         "2023-05-01T14:03:22"},
        {"DateTimeDigitized without the original", {nullptr, "2023:05:01 14:03:23"}, "2023-05-01T14:03:23"},
        {"DateTime without the other two", {nullptr, nullptr, "2023:05:01 14:03:24"}, "2023-05-01T14:03:24"},
        {"original over digitized over DateTime", {"2023:05:01 14:03:22", "2023:05:01 14:03:23", "2023:05:01 14:03:24"},
         "2023-05-01T14:03:22"},
        {"zero date: the next tag", {"0000:00:00 00:00:00", "2023:05:01 14:03:23"}, "2023-05-01T14:03:23"},
        {"blank date", {"    :  :     :  :  "}, ""},
        {"month 13", {"2023:13:01 14:03:22"}, ""},
        {"29 February of a common year", {"2023:02:29 12:00:00"}, ""},
        {"29 February of a leap year", {"2024:02:29 12:00:00"}, "2024-02-29T12:00:00"},
        {"hour 24", {"2023:05:01 24:00:00"}, ""},
        {"dashes in the date", {"2023-05-01 14:03:22"}, "2023-05-01T14:03:22"},
        {"GPS time gives the offset", {"2023:05:01 14:03:22", nullptr, nullptr, nullptr, nullptr, nullptr, "2023:05:01", {12, 3, 40}},
         "2023-05-01T14:03:22+02:00"},
        {"GPS offset across midnight, west", {"2023:04:30 20:10:00", nullptr, nullptr, nullptr, nullptr, nullptr, "2023:05:01", {1, 9, 0}},
         "2023-04-30T20:10:00-05:00"},
        {"GPS offset rounded to 15 minutes", {"2023:05:01 17:40:00", nullptr, nullptr, nullptr, nullptr, nullptr, "2023:05:01", {12, 3, 0}},
         "2023-05-01T17:40:00+05:30"},
        {"GPS two days off: no offset", {"2023:05:03 14:03:22", nullptr, nullptr, nullptr, nullptr, nullptr, "2023:05:01", {12, 0, 0}},
         "2023-05-03T14:03:22"},
        {"written offset over the GPS one", {"2023:05:01 14:03:22", nullptr, nullptr, nullptr, "+01:00", nullptr, "2023:05:01", {12, 3, 40}},
         "2023-05-01T14:03:22+01:00"},
        {"GPS without a date stamp: no offset", {"2023:05:01 14:03:22", nullptr, nullptr, nullptr, nullptr, nullptr, "", {12, 3, 40}},
         "2023-05-01T14:03:22"},
    };
    for (const auto& c : cases) {
        // Each case runs in both byte orders, since the result must not depend on how the camera
        // wrote its numbers.
        for (bool le : {true, false}) {
            const TBytes tiff = ExifWith(c.tags, le);
            EXPECT_EQ(Iso(ReadExifCaptureTime(tiff, 0)), c.expected) << c.name << (le ? " (II)" : " (MM)");
        }
    }
}

TEST(CaptureTime, TextForms)
{
    // Missing seconds count as zero, and offsets may be written as +05:30, +0530 or -08. "Z" is a
    // known offset of zero and prints as +00:00, unlike a time with no offset. Here an offset out
    // of range or any trailing text rejects the whole time, stricter than for the EXIF tags above.
    const struct {
        std::string_view text;
        std::string expected;
    } iso[] = {
        {"2023-05-01T14:03:22.5+02:00", "2023-05-01T14:03:22.500+02:00"},
        {"2023-05-01T14:03:22Z", "2023-05-01T14:03:22+00:00"},
        {"2023-05-01T14:03", "2023-05-01T14:03:00"},
        {"2023-05-01T14:03:22+0530", "2023-05-01T14:03:22+05:30"},
        {"2023-05-01T14:03:22-08", "2023-05-01T14:03:22-08:00"},
        {"2019-04-12T19:24:49+0200", "2019-04-12T19:24:49+02:00"},
        {"2023-05-01", ""},  // a day without a time
        {"2023-13-01T00:00:00", ""},
        {"2023-05-01T14:03:22+15:00", ""},
        {"2023-05-01T14:03:22 and more", ""},
        {"", ""},
    };
    for (const auto& c : iso) EXPECT_EQ(Iso(ParseIso8601(c.text)), c.expected) << c.text;

    // In each pair the other date lies in 2020, so the year shows which property was taken. This
    // one uses attributes, the next one elements.
    EXPECT_EQ(Iso(ParseXmpTime(u"<r exif:DateTimeOriginal=\"2023-05-01T14:03:22+02:00\" "
                               u"xmp:CreateDate=\"2020-01-01T00:00:00\"/>")),
              "2023-05-01T14:03:22+02:00");
    EXPECT_EQ(Iso(ParseXmpTime(u"<photoshop:DateCreated>2023-05-01T14:03:22</photoshop:DateCreated>"
                               u"<xmp:CreateDate>2020-01-01T00:00:00</xmp:CreateDate>")),
              "2023-05-01T14:03:22");
    // A day without a time of day is not usable, so the next property is tried.
    EXPECT_EQ(Iso(ParseXmpTime(u"<r photoshop:DateCreated=\"2023-05-01\" xmp:CreateDate=\"2020-01-01T08:00:00Z\"/>")),
              "2020-01-01T08:00:00+00:00");
    // With no other property to turn to, a zero date leaves the time invalid.
    EXPECT_FALSE(ParseXmpTime(u"<r exif:DateTimeOriginal=\"0000-00-00T00:00:00\"/>").Valid);
}

TEST(CaptureTime, QuickTimeForms)
{
    // The date is item 2 although no item for key 1 is present, so the reader has to go by the
    // item's number and not by its position.
    const auto keyed = [](std::string_view date) {
        return KeyedMeta({LocationKey, CreationDateKey}, {IlstItem(2, Data(date))});
    };
    // The key is preferred to "mvhd" because it carries the local time with its offset, while
    // "mvhd" is UTC: 19:24:49+02:00 and 17:24:49 are the same moment. A zero "mvhd" time is
    // treated as unset, not as the year 1904.
    const struct {
        const char* name;
        TBytes file;
        std::string expected;
    } cases[] = {
        {"mvhd version 0 is UTC", Moov({Mvhd(Mvhd2019)}), "2019-04-12T17:24:49+00:00"},
        {"mvhd version 1", Moov({Mvhd(Mvhd2019, 1)}), "2019-04-12T17:24:49+00:00"},
        {"mvhd zero is no time", Moov({Mvhd(0)}), ""},
        {"the creation date key over mvhd", Moov({Mvhd(Mvhd2019), keyed("2019-04-12T19:24:49+0200")}),
         "2019-04-12T19:24:49+02:00"},
        {"an unreadable key leaves mvhd", Moov({Mvhd(Mvhd2019), keyed("yesterday")}), "2019-04-12T17:24:49+00:00"},
        {"the key after the location item",
         Moov({KeyedMeta({LocationKey, CreationDateKey},
                         {IlstItem(1, Data("+48.1+011.5/")), IlstItem(2, Data("2019-04-12T19:24:49+0200"))})}),
         "2019-04-12T19:24:49+02:00"},
        {"no moov time", Moov({Box("udta", Xyz("+48.1+011.5/"))}), ""},
    };
    for (const auto& c : cases) {
        // A new photo for each case, so that a time read before cannot stand in for one that is
        // missing.
        TPinshot photo;
        TMemoryByteSource source(c.file);
        // Time and position come from the same pass over the boxes; only the time is checked here.
        ReadVideoPosition(source, photo);
        EXPECT_EQ(Iso(photo.CaptureTime), c.expected) << c.name;
    }
}

// Which source's time a photo takes: the first in the position priority that
// has one, whichever gave the position.
TEST(CaptureTime, PhotoTakesTheTimeByPriority)
{
    // Embedded XMP says 2021, the sidecar 2022 and EXIF 2023, so the year in the result names the
    // source it came from.
    const std::string xmpTime = "<x:xmpmeta><r exif:DateTimeOriginal=\"2021-01-01T10:00:00\"/></x:xmpmeta>";
    const std::string sidecarTime = "<x:xmpmeta><r xmp:CreateDate=\"2022-02-02T11:00:00\"/></x:xmpmeta>";
    const TBytes exifTime = ExifWith({"2023:05:01 14:03:22", nullptr, nullptr, nullptr, "+02:00"});
    // Sets the three places in order, first choice first.
    const auto setPriority = [](TGeoOptions& o, TMetadataSource a, TMetadataSource b, TMetadataSource c) {
        o.MetadataPriority[0] = a;
        o.MetadataPriority[1] = b;
        o.MetadataPriority[2] = c;
    };
    // An XMP time without an offset borrows the one from EXIF only if both mean the same moment:
    // 14:03:22.5 matches 14:03:22 and keeps its own fraction, while the 2021 time gets nothing.
    // With the priority count cut to 1 only the sidecar is asked, so the EXIF time goes unused.
    const struct {
        const char* name;
        std::u16string fileName;
        TBytes file;
        // Without a value no sidecar file is written, which differs from one without a time.
        std::optional<std::string> sidecar;
        std::function<void(TGeoOptions&)> configure;
        std::string expected;
    } cases[] = {
        {"default priority: the sidecar", u"p.jpg", TJpegBuilder().Exif(exifTime).Xmp(xmpTime).Build(), sidecarTime, {},
         "2022-02-02T11:00:00"},
        {"sidecar off: embedded XMP", u"p.jpg", TJpegBuilder().Exif(exifTime).Xmp(xmpTime).Build(), sidecarTime,
         [](TGeoOptions& o) { o.ReadSidecarXmp = false; }, "2021-01-01T10:00:00"},
        {"both XMP off: EXIF", u"p.jpg", TJpegBuilder().Exif(exifTime).Xmp(xmpTime).Build(), sidecarTime,
         [](TGeoOptions& o) { o.ReadSidecarXmp = o.ReadEmbeddedXmp = false; }, "2023-05-01T14:03:22+02:00"},
        {"EXIF first", u"p.jpg", TJpegBuilder().Exif(exifTime).Xmp(xmpTime).Build(), sidecarTime,
         [&](TGeoOptions& o) { setPriority(o, msExif, msEmbeddedXmp, msSidecarXmp); }, "2023-05-01T14:03:22+02:00"},
        {"a source without a time is passed over", u"p.jpg",
         TJpegBuilder().Exif(TTiffBuilder().Gps(48, 11).Build()).Xmp(xmpTime).Build(), std::nullopt,
         [&](TGeoOptions& o) { setPriority(o, msExif, msEmbeddedXmp, msSidecarXmp); }, "2021-01-01T10:00:00"},
        {"an XMP copy without the offset takes EXIF's", u"p.jpg",
         TJpegBuilder().Exif(exifTime).Xmp("<x:xmpmeta><r photoshop:DateCreated=\"2023-05-01T14:03:22.5\"/></x:xmpmeta>").Build(),
         std::nullopt, {}, "2023-05-01T14:03:22.500+02:00"},
        {"but not from another time", u"p.jpg", TJpegBuilder().Exif(exifTime).Xmp(xmpTime).Build(), std::nullopt, {},
         "2021-01-01T10:00:00"},
        {"a source left out of the list gives none", u"p.jpg", TJpegBuilder().Exif(exifTime).Build(), std::nullopt,
         [](TGeoOptions& o) { o.MetadataPriorityCount = 1; }, ""},
        {"video: the container time in the EXIF slot", u"v.mov", Moov({Mvhd(Mvhd2019)}), std::nullopt, {},
         "2019-04-12T17:24:49+00:00"},
        {"CR3: CMT2's original over CMT1's DateTime", u"p.cr3",
         Cr3File({Box("CMT1", TTiffBuilder().Ascii(TIfd::Ifd0, TagDateTime, "2023:05:02 09:00:00").Build()),
                  Box("CMT2", TTiffBuilder().Ascii(TIfd::Ifd0, TagDateTimeOriginal, "2023:05:01 14:03:22")
                                  .Ascii(TIfd::Ifd0, TagOffsetTimeOriginal, "+02:00").Build())}),
         std::nullopt, {}, "2023-05-01T14:03:22+02:00"},
        {"camera RAW: the TIFF structure's EXIF IFD", u"p.nef", exifTime, std::nullopt, {}, "2023-05-01T14:03:22+02:00"},
    };
    for (const auto& c : cases) {
        // A folder of its own for each case: most use the name p.jpg, and a sidecar left by an
        // earlier one would be found again.
        TTempDir dir;
        TPinshot photo;
        photo.FileName = dir.File(c.fileName);
        // The 1999 time would show up in the result if a read left it standing, above all in the
        // case that expects none.
        photo.CaptureTime = ParseIso8601("1999-01-01T00:00:00");  // every read starts afresh
        ASSERT_TRUE(WriteFileBytes(photo.FileName, c.file)) << c.name;
        // The sidecar has to lie beside the photo before the metadata is read.
        ASSERT_TRUE(!c.sidecar || WriteFileText(SidecarPath(photo.FileName), *c.sidecar)) << c.name;
        TGeoOptions options;
        // An empty std::function throws when called; cases without one run on the default options.
        if (c.configure) c.configure(options);
        ReadPhotoMetadata(photo, options);
        EXPECT_EQ(Iso(photo.CaptureTime), c.expected) << c.name;
    }
}

TEST(CaptureTime, CalendarRoundTrip)
{
    // The edges of the calendar: the epoch, one millisecond before it, which is a negative count,
    // the first and last year of four digits, and the leap day of a century year divisible by 400.
    for (const char* text : {"1970-01-01T00:00:00", "1969-12-31T23:59:59.999", "0001-01-01T00:00:00",
                             "9999-12-31T23:59:59", "2000-02-29T12:00:00-09:30"}) {
        const TCaptureTime time = ParseIso8601(text);
        ASSERT_TRUE(time.Valid) << text;
        // Formatting must give back the very text, so a fraction appears only where there was one
        // and an offset only where it was written.
        EXPECT_EQ(FormatIso8601(time), text);
    }
    // UTC is the local time minus its offset: 14:03:22 less two hours is 12:03:22.
    EXPECT_EQ(ParseIso8601("2023-05-01T14:03:22+02:00").UtcMs(), ParseIso8601("2023-05-01T12:03:22Z").UtcMs());
}
