/*
 * Runs ReadPhotoMetadata and the file readers around it on generated photos in temporary
 * directories and compares what ends up in TPinshot. The tables of cases pass through
 * ExpectResolved, which writes the photo and its sidecar, presets the fields the read has to
 * replace, and then checks position, source and orientation. The position comes from the first
 * source in the priority list that has a usable one, while orientation is read independently of
 * it. The later tests use plat::BytesRead to show that only the head of a big file is read, and
 * cover far offsets, cancelling and the size limit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "BoxFixtures.h"
#include "Fixtures.h"
#include "metadata/uExif.h"
#include "metadata/uMetadata.h"
#include "TestSupport.h"
#include "uCancel.h"
#include "uPlatform.h"
#include "uTextFiles.h"

namespace {

constexpr double Tolerance = 1e-9;  // degrees and metres

// Fills all three places; MetadataPriorityCount says how many of them are valid, so it has to be
// set together with them.
void SetPriority(TGeoOptions& o, TMetadataSource a, TMetadataSource b, TMetadataSource c)
{
    o.MetadataPriority[0] = a;
    o.MetadataPriority[1] = b;
    o.MetadataPriority[2] = c;
    o.MetadataPriorityCount = 3;
}

TBytes GpsExif(double latitude, double longitude)
{
    return TTiffBuilder().Gps(latitude, longitude).Altitude(520, 1).Build();
}

// EXIF 48.1, 11.5 (altitude 520), then an XMP packet 48.2, 11.6.
TBytes ExifThenXmp()
{
    return TJpegBuilder().Exif(GpsExif(48.1, 11.5)).Xmp(XmpPacket("48.2", "11.6")).Scan(64).Build();
}

// Its coordinates differ from the 48.1 and 48.2 in ExifThenXmp, so the latitude alone tells which
// source was used.
const std::string Sidecar = XmpPacket("48.3", "11.7");

// A HEIC file whose EXIF item (in "idat") holds tiff.
TBytes HeicWithExif(const TBytes& tiff)
{
    const TBytes item = ExifPayload(0, tiff);
    // The id 7 ties the "Exif" entry in iinf to this location in iloc. Construction method 1
    // counts the extent from the start of the idat content, so offset 0 is right wherever the box
    // ends up in the file.
    TIlocItem exif{7, {{0, item.size()}}, 1};
    return Cat({Ftyp("heic"), HeifMeta({Iinf(0, {Infe(2, 7, "Exif")}), Iloc(1, {}, {exif}), Box("idat", item)})});
}

// A JPEG XL container with an "Exif" box (48.1, 11.5, altitude 520, orientation
// 8) and an "xml " box (48.2, 11.6).
TBytes JxlWithExifAndXmp()
{
    const TBytes tiff = TTiffBuilder(false).Orientation(8).Gps(48.1, 11.5).Altitude(520, 1).Build();
    return Cat({JxlSignature(), Ftyp("jxl "), Box("Exif", ExifPayload(0, tiff)),
                Box("xml ", Str(XmpPacket("48.2", "11.6"))), Box("jxlc", Str("\xFF\x0A"))});
}

// Canon's CMT4 as cameras write it without a fix: the GPS IFD holds GPSVersionID only.
TBytes Cr3WithGpsVersionOnly()
{
    // Four values of type 1 (BYTE) fit in the value field; little-endian, 0x00000302 lays down the
    // bytes 2, 3, 0, 0.
    return Cr3File({Box("CMT4", TTiffBuilder().GpsAsIfd0().Raw(TIfd::Gps, 0, 1, 4, 0x00000302).Build())});
}

// The coordinates are compared only when source is not msNone. A source together with hasPosition
// false describes a position that was read and then set aside. Orientation 5 means the read left
// the field alone, while 1 is also what an EXIF block without the tag gives.
struct TExpected {
    bool hasPosition;
    double latitude, longitude, altitude;
    TMetadataSource source;
    bool zeroIsland = false;
    std::int32_t orientation = 5;  // what the photo held before the call
};

// The sidecar is stored as photo.xmp whatever fileName says, so a case with a sidecar needs a file
// name with the stem "photo". An empty configure leaves the default options.
struct TCase {
    const char* name;
    std::u16string fileName;
    std::optional<TBytes> file;        // none: the file does not exist
    std::optional<std::string> sidecar;
    std::function<void(TGeoOptions&)> configure;
    TExpected expected;
};

void ExpectResolved(const TCase& c)
{
    // A directory for each case: in a shared one, the photo.xmp of an earlier case would be found
    // by later ones.
    TTempDir dir;
    TPinshot photo;
    photo.FileName = dir.File(c.fileName);
    // No test file here carries orientation 5, so finding it afterwards proves that nothing was
    // written.
    photo.Orientation = 5;
    photo.HasPosition = true;  // every call starts afresh
    photo.IsZeroIsland = true;
    // A failed ASSERT returns from this helper only; the calling loop goes on with the next case.
    ASSERT_TRUE(!c.file || WriteFileBytes(photo.FileName, *c.file)) << c.name;
    ASSERT_TRUE(!c.sidecar || WriteFileText(dir.File(u"photo.xmp"), *c.sidecar)) << c.name;
    TGeoOptions options = TGeoOptions{};
    if (c.configure) c.configure(options);

    ReadPhotoMetadata(photo, options);

    const TExpected& e = c.expected;
    EXPECT_EQ(photo.HasPosition, e.hasPosition) << c.name;
    EXPECT_EQ(photo.MetadataSource, e.source) << c.name;
    EXPECT_EQ(photo.IsZeroIsland, e.zeroIsland) << c.name;
    EXPECT_EQ(photo.Orientation, e.orientation) << c.name;
    if (e.source != msNone) {
        EXPECT_NEAR(photo.Latitude, e.latitude, Tolerance) << c.name;
        EXPECT_NEAR(photo.Longitude, e.longitude, Tolerance) << c.name;
        EXPECT_NEAR(photo.Altitude, e.altitude, Tolerance) << c.name;
    }
}

TEST(ReadPhotoMetadata, PriorityAndSources)
{
    // By default the sidecar comes before embedded XMP, and that before EXIF. These packets bring
    // no altitude, so an XMP position takes over the one read before it: ExifThenXmp gives 48.2
    // with 520, the reverse order gives 0. EXIF latitude 95 loses to XMP but still lends its
    // altitude. The loci altitude is 16.16 fixed point, -32768 / 65536 = -0.5, and reaches the
    // sidecar position the same way. The altitude in the Xyz string is not used, hence 0 there.
    const TCase cases[] = {
        {"default priority: sidecar first, carrying the EXIF altitude", u"photo.jpg", ExifThenXmp(), Sidecar, {},
         {true, 48.3, 11.7, 520, msSidecarXmp, false, 1}},
        {"exif first", u"photo.jpg", ExifThenXmp(), Sidecar,
         [](TGeoOptions& o) { SetPriority(o, msExif, msEmbeddedXmp, msSidecarXmp); },
         {true, 48.1, 11.5, 520, msExif, false, 1}},
        {"sidecar off: embedded XMP with the EXIF altitude", u"photo.jpg", ExifThenXmp(), Sidecar,
         [](TGeoOptions& o) { o.ReadSidecarXmp = false; }, {true, 48.2, 11.6, 520, msEmbeddedXmp, false, 1}},
        {"embedded XMP off", u"photo.jpg", ExifThenXmp(), std::nullopt,
         [](TGeoOptions& o) { o.ReadEmbeddedXmp = false; }, {true, 48.1, 11.5, 520, msExif, false, 1}},
        {"XMP before EXIF carries altitude 0", u"photo.jpg",
         TJpegBuilder().Xmp(XmpPacket("48.2", "11.6")).Exif(GpsExif(48.1, 11.5)).Build(), std::nullopt, {},
         {true, 48.2, 11.6, 0, msEmbeddedXmp, false, 1}},
        {"EXIF latitude 95 yields to XMP whatever the order", u"photo.jpg",
         TJpegBuilder().Exif(GpsExif(95, 11.5)).Xmp(XmpPacket("48.2", "11.6")).Build(), std::nullopt,
         [](TGeoOptions& o) { SetPriority(o, msExif, msSidecarXmp, msEmbeddedXmp); },
         {true, 48.2, 11.6, 520, msEmbeddedXmp, false, 1}},
        {"APP1 XMP without <x:xmpmeta is ignored", u"photo.jpg",
         TJpegBuilder().Exif(GpsExif(48.1, 11.5)).Xmp("<r exif:GPSLatitude=\"1\" exif:GPSLongitude=\"2\"/>").Build(),
         std::nullopt, {}, {true, 48.1, 11.5, 520, msExif, false, 1}},
        {"later EXIF segment replaces the position, first orientation stays", u"photo.jpg",
         TJpegBuilder()
             .Exif(TTiffBuilder().Orientation(6).Gps(10, 20).Build())
             .Exif(TTiffBuilder().Gps(30, 40).Build())
             .Build(),
         std::nullopt, {}, {true, 30, 40, 0, msExif, false, 6}},
        {"no EXIF segment keeps the orientation", u"photo.jpg", TJpegBuilder().Xmp(XmpPacket("1", "2")).Build(),
         std::nullopt, {}, {true, 1, 2, 0, msEmbeddedXmp, false, 5}},
        {"sidecar without <x:xmpmeta is read", u"photo.jpg", TJpegBuilder().Scan(8).Build(),
         "<r exif:GPSLatitude=\"52,1.2N\" exif:GPSLongitude=\"8.5\"/>", {}, {true, 52.02, 8.5, 0, msSidecarXmp}},
        {"missing file, sidecar position", u"photo.jpg", std::nullopt, Sidecar, {},
         {true, 48.3, 11.7, 0, msSidecarXmp}},
        {"sidecar off, nothing else", u"photo.jpg", std::nullopt, Sidecar,
         [](TGeoOptions& o) { o.ReadSidecarXmp = false; }, {false, 0, 0, 0, msNone}},
        {"HEIC EXIF position and orientation", u"photo.heic", HeicWithExif(TTiffBuilder().Orientation(3).Gps(-1, -2).Build()),
         std::nullopt, {}, {true, -1, -2, 0, msExif, false, 3}},
        {"AVIF is read as HEIF", u"photo.avif", HeicWithExif(TTiffBuilder().Gps(-1, -2).Build()), std::nullopt, {},
         {true, -1, -2, 0, msExif, false, 1}},
        {"HEIC orientation without position", u"photo.HEIC", HeicWithExif(TTiffBuilder().Orientation(6).Build()),
         std::nullopt, {}, {false, 0, 0, 0, msNone, false, 6}},
        {"JPEG XL xml box ranks above its EXIF, with the EXIF altitude", u"photo.jxl", JxlWithExifAndXmp(),
         std::nullopt, {}, {true, 48.2, 11.6, 520, msEmbeddedXmp, false, 8}},
        {"JPEG XL with embedded XMP off", u"photo.jxl", JxlWithExifAndXmp(), std::nullopt,
         [](TGeoOptions& o) { o.ReadEmbeddedXmp = false; }, {true, 48.1, 11.5, 520, msExif, false, 8}},
        {"WebP XMP chunk ranks above its EXIF chunk, with the EXIF altitude", u"photo.webp",
         WebpFile({RiffChunk("EXIF", TTiffBuilder().Orientation(6).Gps(48.1, 11.5).Altitude(520, 1).Build()),
                   RiffChunk("XMP ", Str(XmpPacket("48.2", "11.6")))}),
         std::nullopt, {}, {true, 48.2, 11.6, 520, msEmbeddedXmp, false, 6}},
        {"PNG raw profile EXIF under a sidecar", u"photo.PNG",
         PngFile({PngChunk("zTXt", Cat({Keyword("Raw profile type exif"), Be(0, 1),
                                        Zlib(Str(RawProfile("exif", GpsExif(48.1, 11.5))))}))}),
         Sidecar, {}, {true, 48.3, 11.7, 520, msSidecarXmp, false, 1}},
        {"PNG without an EXIF block keeps the orientation", u"photo.png", PngFile({}), std::nullopt, {},
         {false, 0, 0, 0, msNone, false, 5}},
        {"CR3 position of CMT4 with the orientation of CMT1", u"photo.CR3",
         Cr3File({Box("CMT1", TTiffBuilder().Orientation(8).Build()),
                  Box("CMT4", TTiffBuilder().GpsAsIfd0().Gps(-33.5, 151.25).Altitude(12, 1).Build())}),
         std::nullopt, {}, {true, -33.5, 151.25, 12, msExif, false, 8}},
        {"CR3 GPS IFD with only its version", u"photo.cr3", Cr3WithGpsVersionOnly(), std::nullopt, {},
         {false, 0, 0, 0, msNone, false, 1}},
        {"CR3 without a position takes the sidecar", u"photo.cr3", Cr3WithGpsVersionOnly(), Sidecar, {},
         {true, 48.3, 11.7, 0, msSidecarXmp, false, 1}},
        {"MP4 user-data position", u"photo.mp4",
         Cat({Ftyp("isom"), Box("moov", Box("udta", Xyz("+48.1372+011.5756+520.000/")))}), std::nullopt, {},
         {true, 48.1372, 11.5756, 0, msContainer}},
        {"MP4 sidecar carries the loci altitude", u"photo.MP4",
         Cat({Ftyp("3gp5"), Box("moov", Box("udta", Loci(0x000B8000, 0x00304000, -0x8000)))}), Sidecar, {},
         {true, 48.3, 11.7, -0.5, msSidecarXmp}},
        {"MOV user-data position", u"clip.MOV",
         Cat({Ftyp("qt  "), Box("moov", Box("udta", Xyz("+48.1372+011.5756+520.000/")))}), std::nullopt, {},
         {true, 48.1372, 11.5756, 0, msContainer}},
        {"3GP with only a sidecar position", u"photo.3gp", TBytes(64, 0), Sidecar, {},
         {true, 48.3, 11.7, 0, msSidecarXmp}},
        {"camera RAW: its TIFF structure's position and orientation", u"photo.NEF",
         TTiffBuilder(false).Orientation(8).Gps(-1, -2).Build(), std::nullopt, {}, {true, -1, -2, 0, msExif, false, 8}},
        {"GoPro raw (.GPR) is a TIFF structure with a GPS IFD", u"GOPR0001.GPR",
         TTiffBuilder().Orientation(1).Gps(33.5, -117.25).Build(), std::nullopt, {}, {true, 33.5, -117.25, 0, msExif, false, 1}},
        {"camera RAW with a sidecar position; no orientation tag means 1", u"photo.cr2",
         TTiffBuilder().Gps(-1, -2).Build(), Sidecar, {}, {true, 48.3, 11.7, 0, msSidecarXmp, false, 1}},
        {"JPEG bytes in a .dng file are not read as JPEG", u"photo.dng", ExifThenXmp(), std::nullopt, {},
         {false, 0, 0, 0, msNone}},
        {"MP4 with only a sidecar position", u"photo.mp4", TBytes(64, 0), Sidecar, {},
         {true, 48.3, 11.7, 0, msSidecarXmp}},
        {"JPEG bytes in an .mp4 file are not read as JPEG", u"photo.mp4", ExifThenXmp(), std::nullopt, {},
         {false, 0, 0, 0, msNone}},
        {"PHOTO.JXL is JPEG XL: orientation 1 even without an EXIF block", u"photo.JXL", ExifThenXmp(),
         std::nullopt, {}, {false, 0, 0, 0, msNone, false, 1}},
        {"priority list with unknown and missing entries", u"photo.jpg", ExifThenXmp(), std::nullopt,
         [](TGeoOptions& o) {
             // 9 names no source and is passed over, and EXIF is not among the two entries that
             // count.
             o.MetadataPriority[0] = 9;
             o.MetadataPriority[1] = msEmbeddedXmp;
             o.MetadataPriorityCount = 2;
         },
         {true, 48.2, 11.6, 520, msEmbeddedXmp, false, 1}},
        {"empty priority list", u"photo.jpg", ExifThenXmp(), std::nullopt,
         [](TGeoOptions& o) { o.MetadataPriorityCount = 0; }, {false, 0, 0, 0, msNone, false, 1}},
    };
    // The file name's extension picks the reader, not the content: the bytes of ExifThenXmp yield
    // nothing as .dng or .mp4. A JPEG or PNG without an EXIF block leaves the orientation at 5,
    // whereas JPEG XL writes 1 even then.
    for (const auto& c : cases) ExpectResolved(c);
}

TEST(ReadPhotoMetadata, ZeroIsland)
{
    auto exifOnly = [](double latitude, double longitude) {
        return TJpegBuilder().Exif(TTiffBuilder().Gps(latitude, longitude).Build()).Build();
    };
    // A 0, 0 that was set aside still reports its source, which tells it from a photo without any
    // position. Negative zero compares equal to 0, so "-0.0" and "0S" are caught too. A step of
    // 0.000001 degrees, about 11 cm, is enough to count as a real place.
    const TCase cases[] = {
        {"0, 0 is set aside", u"photo.jpg", exifOnly(0, 0), std::nullopt, {}, {false, 0, 0, 0, msExif, true, 1}},
        {"0, 0 kept when the setting is off", u"photo.jpg", exifOnly(0, 0), std::nullopt,
         [](TGeoOptions& o) { o.IgnoreZeroIsland = false; }, {true, 0, 0, 0, msExif, false, 1}},
        {"-0, -0 counts as 0, 0", u"photo.jpg", TJpegBuilder().Xmp(XmpPacket("-0.0", "0S")).Build(), std::nullopt,
         {}, {false, 0, 0, 0, msEmbeddedXmp, true}},
        {"longitude 0.000001 is a position", u"photo.jpg", exifOnly(0, 0.000001), std::nullopt, {},
         {true, 0, 0.000001, 0, msExif, false, 1}},
    };
    for (const auto& c : cases) ExpectResolved(c);
}

TEST(ReadPhotoMetadata, KeepsOldValuesWhereNothingIsWritten)
{
    TTempDir dir;
    TPinshot photo;
    photo.FileName = dir.File(u"none.jpg");
    photo.Latitude = 1;
    photo.Longitude = 2;
    photo.Altitude = 3;
    ASSERT_TRUE(WriteFileBytes(photo.FileName, TJpegBuilder().Scan(10).Build()));
    // The flag and the source are reset, but the coordinates stay as they were, so code that uses
    // them must look at HasPosition first.
    ReadPhotoMetadata(photo, TGeoOptions{});
    EXPECT_FALSE(photo.HasPosition);
    EXPECT_EQ(photo.MetadataSource, msNone);
    EXPECT_EQ(photo.Latitude, 1);
    EXPECT_EQ(photo.Longitude, 2);
    EXPECT_EQ(photo.Altitude, 3);
}

// ---- reading only the head of big files ---------------------------------

constexpr std::size_t PhoneJpegScanBytes = 4 * 1024 * 1024;

// What the big-file tests compare: the position found and how much of the file was read to find
// it.
struct TReadResult {
    bool hasPosition;
    double latitude, longitude;
    std::uint64_t bytesRead;
};

TReadResult ResolveFile(const std::u16string& path)
{
    TPinshot photo;
    photo.FileName = path;
    // BytesRead is a running count, so only the difference belongs to this call.
    const std::uint64_t before = plat::BytesRead();
    ReadPhotoMetadata(photo, TGeoOptions{});
    return {photo.HasPosition, photo.Latitude, photo.Longitude, plat::BytesRead() - before};
}

TEST(ReadPhotoMetadata, PhoneSizedJpegReadsOnlyItsHead)
{
    TTempDir dir;
    const auto path = dir.File(u"phone.jpg");
    // The XMP repeats the EXIF coordinates, so the expected position is the same whichever source
    // wins.
    const TBytes file = TJpegBuilder()
                            .Exif(TTiffBuilder().Orientation(6).Gps(-33.8688, 151.2093).Thumbnail(TinyJpeg(6000)).Build())
                            .Xmp(XmpPacket("-33.8688", "151.2093"))
                            .Segment(0xE2, TBytes(3000, 7))  // ICC profile
                            .Scan(PhoneJpegScanBytes)
                            .Build();
    ASSERT_TRUE(WriteFileBytes(path, file));

    const TReadResult r = ResolveFile(path);
    EXPECT_TRUE(r.hasPosition);
    EXPECT_NEAR(r.latitude, -33.8688, Tolerance);
    EXPECT_NEAR(r.longitude, 151.2093, Tolerance);
    // One percent of a little over 4 MiB is about 42 KB: enough for the 6000-byte thumbnail and
    // the 3000-byte ICC segment, far too little for the image data.
    EXPECT_LT(r.bytesRead, file.size() / 100) << "bytes read of " << file.size();

    std::vector<std::uint8_t> thumbnail;
    const std::uint64_t before = plat::BytesRead();
    EXPECT_TRUE(LoadExifThumbnail(path, thumbnail));
    EXPECT_EQ(thumbnail, TinyJpeg(6000));
    EXPECT_LT(plat::BytesRead() - before, file.size() / 100);
}

// A JPEG whose EXIF block keeps IFD0 in its segment but whose GPS IFD pointer
// leads to gpsAt, an index in the file; a copy of the GPS IFD is placed there
// when it lies inside the file, and the copy in the segment is emptied.
TBytes JpegWithFarGpsIfd(std::int64_t gpsAt, std::size_t fileSize)
{
    TBytes tiff = TTiffBuilder().Gps(48.5, 11.25).Build();  // little-endian
    // IFD0 starts at index 8, so this is the low byte of its entry count.
    const std::size_t ifd0Entries = tiff[8];                  // the GPS pointer is the last one
    // Header 8, count 2, the entries before the last, then 8 bytes into the last one to its value.
    // With one entry this is 18, and the GPS IFD below starts at 8 + 2 + 12 + 4 = 26.
    const std::size_t pointerField = 8 + 2 + 12 * (ifd0Entries - 1) + 8;
    const std::size_t gpsIfd = 8 + 2 + 12 * ifd0Entries + 4;
    const std::size_t gpsIfdSize = 2 + 12 * std::size_t{tiff[gpsIfd]} + 4;
    // Only the table is copied. The degree values stay in the segment, and since entry offsets
    // count from the TIFF header and not from the IFD, the moved table still leads to them.
    const TBytes gpsCopy(tiff.begin() + static_cast<std::ptrdiff_t>(gpsIfd),
                         tiff.begin() + static_cast<std::ptrdiff_t>(gpsIfd + gpsIfdSize));
    tiff[gpsIfd] = 0;  // the in-segment GPS IFD has no entries

    constexpr std::int64_t tiffAt = 2 + 4 + 6;  // SOI, APP1 header, "Exif" NUL NUL
    // Pointers in the block count from the TIFF header, at index 12 of the file, so the file index
    // gpsAt is stored as gpsAt - 12.
    const auto pointer = static_cast<std::uint32_t>(gpsAt - tiffAt);
    for (int i = 0; i < 4; ++i) tiff[pointerField + i] = static_cast<std::uint8_t>(pointer >> (8 * i));
    // The scan alone is as long as the wanted file, so the resize below shortens it to exactly
    // fileSize.
    TBytes file = TJpegBuilder().Exif(tiff).Scan(fileSize).Build();
    file.resize(fileSize, 0);
    // A table that begins inside the file but does not fit is copied up to the end; one that
    // begins past the end is not copied at all.
    if (gpsAt >= 0 && gpsAt < static_cast<std::int64_t>(fileSize))
        std::copy(gpsCopy.begin(),
                  gpsCopy.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(gpsCopy.size(), fileSize - gpsAt)),
                  file.begin() + gpsAt);
    return file;
}

TEST(ReadPhotoMetadata, OffsetsBeyondTheSegmentFollowTheWholeFile)
{
    constexpr std::size_t size = 3 * 1024 * 1024;
    // The last 100 bytes leave room for a table of seven entries (2 + 84 + 4 = 90). The last 20
    // hold the count and one whole entry, but latitude and longitude need two.
    struct Case {
        const char* name;
        std::int64_t gpsAt;
        bool hasPosition;
    } cases[] = {
        {"GPS IFD near the end of the file", size - 100, true},
        {"GPS IFD cut by the end of the file", size - 20, false},
        {"GPS IFD pointer one byte past the end", size + 1, false},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        const auto path = dir.File(u"far.jpg");
        ASSERT_TRUE(WriteFileBytes(path, JpegWithFarGpsIfd(c.gpsAt, size))) << c.name;
        const TReadResult r = ResolveFile(path);
        EXPECT_EQ(r.hasPosition, c.hasPosition) << c.name;
        if (c.hasPosition) {
            EXPECT_NEAR(r.latitude, 48.5, Tolerance) << c.name;
            EXPECT_NEAR(r.longitude, 11.25, Tolerance) << c.name;
        }
    }
}

// A worker being stopped keeps no position, whatever its readers gave.
TEST(ReadPhotoMetadata, CancelledReadGivesNoPosition)
{
    TTempDir dir;
    const auto path = dir.File(u"gps.jpg");
    ASSERT_TRUE(WriteFileBytes(path, TJpegBuilder().Exif(GpsExif(48.1, 11.5)).Build()));
    // The same file first gives its position, so the false below can only come from the cancel
    // flag.
    EXPECT_TRUE(ResolveFile(path).hasPosition);
    const std::atomic<bool> cancelled{true};
    // Has to live through the call below. Declared after the flag, it is destroyed before it.
    const TCancelScope scope(cancelled);
    EXPECT_FALSE(ResolveFile(path).hasPosition);
}

// The IFD1 thumbnail must lie inside its APP1 segment: an offset into the
// rest of the file would let a small file's thumbnail be a huge image.
TEST(LoadExifThumbnail, ThumbnailMustLieInsideItsSegment)
{
    const TBytes jpeg = TinyJpeg(32);
    const TBytes tiff = TTiffBuilder().Thumbnail(jpeg).Build();
    // Backwards from the end: the JPEG, the next-IFD pointer, the whole 12-byte entry 514, then
    // the 4-byte value of 513.
    const std::size_t offsetField = tiff.size() - jpeg.size() - 4 - 12 - 4;  // value of tag 513
    const std::size_t lengthField = offsetField + 12;                          // value of tag 514
    constexpr std::size_t tiffAt = 2 + 4 + 6;                                  // SOI, APP1 header, "Exif" NUL NUL

    // The thumbnail offset pointing past the segment to a copy at the end of a 2 MiB file.
    constexpr std::size_t size = 2 * 1024 * 1024;
    // The JPEG is taken out of the block, so its only copy is the one at the end of the file.
    TBytes far(tiff.begin(), tiff.end() - static_cast<std::ptrdiff_t>(jpeg.size()));
    // Counted from the TIFF header: 2097152 - 32 - 12 = 2097108.
    const auto offset = static_cast<std::uint32_t>(size - jpeg.size() - tiffAt);
    for (int i = 0; i < 4; ++i) far[offsetField + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    TBytes farFile = TJpegBuilder().Exif(far).Scan(size).Build();
    // Cut first, so that the JPEG added next begins where the offset points and ends at exactly 2
    // MiB.
    farFile.resize(size - jpeg.size());
    farFile.insert(farFile.end(), jpeg.begin(), jpeg.end());

    TBytes longer = tiff;
    // The length goes from 32 to 33. The extra byte exists, as the scan follows in the file, so
    // only the segment's end can be the reason for refusing it.
    ++longer[lengthField];
    struct Case {
        const char* name;
        TBytes file;
        bool found;
    } cases[] = {
        {"ending at the segment's end", TJpegBuilder().Exif(tiff).Scan(100).Build(), true},
        {"one byte past the segment", TJpegBuilder().Exif(longer).Scan(100).Build(), false},
        {"at the end of the file", farFile, false},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileBytes(dir.File(u"t.jpg"), c.file)) << c.name;
        std::vector<std::uint8_t> thumbnail;
        EXPECT_EQ(LoadExifThumbnail(dir.File(u"t.jpg"), thumbnail), c.found) << c.name;
        EXPECT_EQ(thumbnail, c.found ? jpeg : TBytes{}) << c.name;
    }
}

TEST(ReadFilePrefix, FilesOverTheLimitReadAsEmpty)
{
    TTempDir dir;
    const auto path = dir.File(u"big.jpg");
    const std::filesystem::path fsPath(path);
    {
        // A file exactly at the limit, with a valid EXIF JPEG at its start. The
        // size is reached by writing its last byte, not by resizing: MinGW's
        // resize checks free space per volume, which fails in some Wine prefixes.
        ASSERT_TRUE(WriteFileBytes(path, TJpegBuilder().Exif(GpsExif(1, 2)).Build()));
        // Opening with in and out together keeps the existing content; out alone would empty the
        // file and lose the EXIF block at its start.
        std::ofstream file(fsPath, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(MaxReadableFileSize - 1));
        file.put('\0');
        ASSERT_TRUE(file.good());
    }
    // The stream was closed at the end of its block, so its buffered byte has been written before
    // the size is asked for.
    ASSERT_EQ(std::filesystem::file_size(fsPath), MaxReadableFileSize);
    EXPECT_TRUE(ResolveFile(path).hasPosition);

    {
        std::ofstream file(fsPath, std::ios::binary | std::ios::app);
        file.put('\0');
    }
    ASSERT_EQ(std::filesystem::file_size(fsPath), MaxReadableFileSize + 1);
    std::vector<std::int64_t> lengths;
    // A file over the limit is not skipped silently: the callback still runs, exactly once, with
    // an empty view, so a callback must cope with length 0.
    ReadFilePrefix(path, [&](const TByteView& b) { lengths.push_back(b.Length()); });
    EXPECT_EQ(lengths, std::vector<std::int64_t>{0});
    EXPECT_TRUE(ReadAllBytes(path).empty());
    EXPECT_FALSE(ResolveFile(path).hasPosition);
}

}  // namespace
