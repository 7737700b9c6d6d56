// Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/ from
// the test suites' byte builders. Run after changing a builder or a target:
//   build/native/tests/write-fuzz-seeds
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BoxFixtures.h"
#include "Fixtures.h"
#include "GpmfFixtures.h"
#include "ImageFixtures.h"
#include "TestSupport.h"

using namespace std::literals;

namespace {

// Set by WriteSeeds and turned into the exit code by main, so one unwritable seed does not keep
// the others from being written.
bool failed = false;

// Names files by list position, so a rerun overwrites seed-0, seed-1 and so on. Nothing is
// deleted: files under other names stay in the folder.
void WriteSeeds(const std::string& target, const std::vector<TBytes>& seeds)
{
    const std::filesystem::path folder = std::filesystem::path(PINSHOT_SOURCE_DIR) / "fuzz" / "corpus" / target;
    std::error_code error;
    // The error_code overload does not throw; a folder that could not be made shows up below, when
    // the stream fails to open.
    std::filesystem::create_directories(folder, error);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s seed %zu\n", target.c_str(), i);
            failed = true;
        }
    }
}

void WriteMetadataSeeds()
{
    // Also embedded in the first JPEG below, so that the segment walk reaches both the position
    // and the thumbnail reader.
    const TBytes little = TTiffBuilder().Orientation(6).Gps(48.1, -11.5).Altitude(1234, 10).Thumbnail(TinyJpeg(8)).Build();
    // The altitude is the fraction 5/0, a zero denominator the reader has to cope with.
    const TBytes big = TTiffBuilder(false).Gps(-33.8688, 151.2093).Rationals(TIfd::Gps, 6, {{5, 0}}).Build();
    WriteSeeds("exif", {little, big});

    // Degrees, decimal minutes and hemisphere: "48,8.5N" is 48 + 8.5 / 60 = 48.1417.
    const std::string packet = XmpPacket("48,8.5N", "11,34.2E");
    WriteSeeds("jpeg_segments", {TJpegBuilder().Exif(little).Xmp(packet).Scan(16).Build(),
                                 TJpegBuilder().Segment(0xE0, Bytes("JFIF")).Xmp(XmpPacket("1", "2", true)).Exif(big).Build()});

    // The last seed is no packet, because the xmp target also hands its whole input to the
    // coordinate parsers as one value.
    WriteSeeds("xmp", {Bytes(packet), Bytes(XmpPacket("48 deg 8' 30\" N", "-11.5", true)), Bytes("48,5")});

    // The first literal is split after BF, or the hex escape would take the "a" as another digit.
    // It decodes to "a", "b", "" and "c?", the lone C3 being a cut sequence. The second has an
    // unpaired surrogate and an odd last byte; the third ends in two bytes of a three-byte
    // character.
    WriteSeeds("text_lines", {Bytes("\xEF\xBB\xBF" "a\r\nb\n\rc\xC3"), TBytes{0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x3D, 0xD8, 'b'},
                              Bytes("plain\rtext\xE2\x82")});
}

void WriteContainerSeeds()
{
    // Just a TIFF header, whose directory offset 8 points at its own end. The sv suffix keeps the
    // embedded zeros, which a plain C string would end at.
    const TBytes tiff = Str("MM\0*\0\0\0\x08"sv);
    // The offset 6 skips the six bytes "Exif\0\0" in front of the TIFF header; payloads below
    // without that prefix use 0.
    const TBytes item = ExifPayload(6, Cat({Str("Exif\0\0"sv), tiff}));
    const TBytes iinf = Iinf(0, {Infe(2, 1, "hvc1"), Infe(2, 7, "Exif")});
    // Three ways to store the EXIF item: in the file body at off + 2, behind the two bytes "im" of
    // item 1; inside "idat"; and inside "idat" split into two extents, under the id 0x12345, which
    // does not fit in 16 bits.
    WriteSeeds("heif_exif",
               {HeifFile([&](std::uint64_t off) { return HeifMeta({iinf, Iloc(0, {}, {{1, {{off, 2}}}, {7, {{off + 2, item.size()}}}})}); },
                         Cat({Str("im"), item})),
                Cat({Ftyp("heic"), HeifMeta({iinf, Iloc(1, {8, 8, 8, 2}, {{7, {{0, item.size(), 1}}, 1}}), Box("idat", item)})}),
                Cat({Ftyp("heic"), HeifMeta({Iinf(1, {Infe(3, 0x12345, "Exif")}),
                                             Iloc(2, {}, {{0x12345, {{0, 6}, {6, item.size() - 6}}, 1}}), Box("idat", item)})})});

    const TBytes head = Cat({JxlSignature(), Ftyp("jxl ")});
    WriteSeeds("jxl_metadata",
               {Cat({head, Box("Exif", ExifPayload(0, tiff)), Box("xml ", Str("<x:xmpmeta/>")), Box("jxlc", Str("\xFF\x0A"))}),
                Cat({head, LargeBox("Exif", item), Box("brob", Str("xml \x1b")), OpenBox("xml ", Str("<x/>"))}),
                Cat({head, Brob("Exif", ExifPayload(0, tiff)), Brob("xml ", Str("<x:xmpmeta/>")), Box("jxlc", Str("\xFF\x0A"))})});

    // The GPS directory is the first directory here, as ParseGpsTiff is given this block at offset
    // 0.
    const TBytes gps = TTiffBuilder().GpsAsIfd0().Gps(-33.8688, 151.2093).Build();
    // CMT2 stops after four bytes, before the directory offset. In the second file a foreign uuid
    // box comes first, so the walk must pass it to find the Canon one.
    WriteSeeds("cr3_metadata",
               {Cr3File({Box("CMT1", TTiffBuilder().Orientation(6).Build()), Box("CMT2", Str("II*\0"sv)), Box("CMT4", gps)}),
                Cat({Ftyp("crx "), Box("moov", Cat({UuidBox(TBytes(16, 1), {}), UuidBox(CanonUuid(), Box("CMT4", gps))}))})});

    const TBytes keys = Keys({"com.apple.quicktime.make", "com.apple.quicktime.location.ISO6709"});
    // Item 2 in "ilst" refers to the second key, the location, as keys count from 1. "meta"
    // appears both with and without a version field. The "loci" numbers are 16.16 fixed point,
    // longitude first: 0x000B8000 is 11.5, 0x00304000 is 48.25 and -0x8000 is -0.5.
    WriteSeeds("video_position",
               {Cat({Ftyp("isom"), Box("mdat", Str("x")), Box("moov", Box("udta", Xyz("+48.1372+011.5756+520.000/")))}),
                Cat({Ftyp("qt  "), Box("moov", FullBox("meta", 0, Cat({keys, Box("ilst", IlstItem(2, Data("-33.8688+151.2093/")))})))}),
                Cat({Ftyp("qt  "), Box("moov", Box("meta", Cat({FullBox("hdlr", 0, Cat({Be(0, 4), Str("mdta"), Be(0, 13)})), keys,
                                                               Box("ilst", IlstItem(2, Data("+35.6895+139.6917/")))})))}),
                Cat({Ftyp("3gp5"), Box("moov", Box("udta", Loci(0x000B8000, 0x00304000, -0x8000, "Home")))})});

    const TBytes packet = Str("<x:xmpmeta exif:GPSLatitude=\"1\"/>");
    const TBytes prefixed = Cat({Str("Exif\0\0"sv), tiff});
    // EXIF appears bare and with the "Exif\0\0" prefix, and also as a text profile, plain and
    // compressed. In the iTXt chunks the bytes after the keyword are the compression flag, the
    // method and two empty strings: Be(0, 4) means uncompressed, Be(1, 1) with Be(0, 3)
    // compressed. One iTXt follows IDAT, so the text also occurs behind image data.
    WriteSeeds("webp_png",
               {WebpFile({RiffChunk("VP8X", TBytes(10, 0)), RiffChunk("VP8 ", Str("abc")), RiffChunk("EXIF", tiff),
                          RiffChunk("XMP ", packet)}),
                WebpFile({RiffChunk("EXIF", prefixed)}),
                PngFile({PngChunk("eXIf", tiff), PngChunk("iTXt", Cat({Keyword("XML:com.adobe.xmp"), Be(0, 4), packet})),
                         PngChunk("IDAT", Str("x"))}),
                PngFile({PngChunk("IDAT", Str("x")), PngChunk("iTXt", Cat({Keyword("XML:com.adobe.xmp"), Be(1, 1), Be(0, 3), Zlib(packet)}))}),
                PngFile({PngChunk("tEXt", Cat({Keyword("Raw profile type exif"), Str(RawProfile("exif", prefixed))}))}),
                PngFile({PngChunk("zTXt", Cat({Keyword("Raw profile type APP1"), Be(0, 1), Zlib(Str(RawProfile("APP1", tiff)))}))})});
}

void WriteImageSeeds()
{
    std::vector<std::uint32_t> pixels = SolidPixels(24, 16, 0xFF4080C0);
    // Pixels run row by row, so the first 24 of 384 are the top row.
    for (int x = 0; x < 24; ++x) pixels[static_cast<std::size_t>(x)] = 0xFF000000;  // a black band to trim
    WriteSeeds("image_decode", {EncodeJpeg(24, 16, pixels, 90), EncodeJpeg(24, 16, pixels, 75, true),
                                EncodePng(24, 16, pixels), EncodePng(24, 16, pixels, true, 16)});
}

void WriteCameraRawSeeds()
{
    const TBytes tiny = EncodeJpeg(16, 8, SolidPixels(16, 8, 0xFF808080), 50);
    const TBytes gps = TTiffBuilder().Orientation(6).Gps(48.1, -11.5).Build();
    TBytes orf = TTiffBuilder(false).Gps(-33.8688, 151.2093).Build();
    // Replaces the TIFF magic number in bytes 2 and 3, giving the header "MMOR"; the rest stays an
    // ordinary big-endian TIFF.
    orf[2] = 'O';
    orf[3] = 'R';
    TBytes rafJpeg = TJpegBuilder().Exif(TTiffBuilder().Gps(1, 2).Thumbnail(tiny).Build()).Build();
    // Leaves out the two-byte start marker of the small JPEG, so that its segments continue the
    // outer one instead of starting a second image.
    rafJpeg.insert(rafJpeg.end(), tiny.begin() + 2, tiny.end());
    // The six-byte entry is a start marker and a lossless frame marker (FF C3) that announces 11
    // bytes, then ends.
    WriteSeeds("camera_raw", {gps, orf, CameraRawFile({tiny, {0xFF, 0xD8, 0xFF, 0xC3, 0, 11}, {tiny, tiny}}),
                              RafFile(rafJpeg)});
}

void WriteTrackSeeds()
{
    // The raw string starts right at the XML declaration, which may have nothing before it.
    WriteSeeds("gpx", {Bytes(R"(<?xml version="1.0"?><gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="48.1" lon="11.5"><name>Start</name></wpt><rte><rtept lat="48.2" lon="11.6"/></rte>
<trk><trkseg><trkpt lat="48.1" lon="11.5"><ele>500</ele><extensions><hr>90</hr></extensions></trkpt>
<trkpt lat="48.11" lon="11.51"/></trkseg></trk></gpx>)")});
    // Coordinates are longitude first, separated by commas in "coordinates" but by blanks in
    // "gx:coord"; altitude is sometimes left out.
    WriteSeeds("kml", {Bytes(R"(<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2">
<Document><Placemark><name>P</name><Point><coordinates>2.29,48.85,0</coordinates></Point></Placemark>
<Placemark><LineString><coordinates>2.29,48.85 2.3,48.86,5</coordinates></LineString></Placemark>
<Placemark><gx:Track><gx:coord>2.35 48.85 35</gx:coord></gx:Track></Placemark></Document></kml>)")});
    // The last feature is a bare LineString without a Feature around it, and [7,8,9] is the one
    // position with an altitude.
    WriteSeeds("geojson", {Bytes(R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"A"},"geometry":{"type":"Point","coordinates":[11.5,48.1]}},
{"type":"Feature","geometry":{"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[[5,6],[7,8,9]]]}},
{"type":"LineString","coordinates":[[8,47],[8.1,47.1]]}]})")});
}

void WriteTelemetrySeeds()
{
    const TGpsSample a{47.1234567, 8.7654321, 430.5}, b{47.1235, 8.7655, 431};
    // The ACCL stream comes first and holds no position, though it is named GPS. The second
    // payload nests one DEVC in another.
    WriteSeeds("gpmf", {Devc({Strm({Klv("STNM", 'c', 1, 3, Str("GPS")), Klv("ACCL", 's', 6, 1, TBytes(6, 1))}),
                              Gps5Stream(3, 150, "170417173103.000", {a, b})}),
                        Devc({Devc({Strm({Gps9({{a, 8298, 48577.923, 1.79, 3}, {b, 8298, 48578.023, 1.8, 2}})})})})});
    // Two log layouts, with CR LF and with LF. HOME and GPS give longitude before latitude, unlike
    // the bracketed fields. "longtitude" is part of the input and must keep this spelling.
    WriteSeeds("srt", {Bytes("1\r\n00:00:00,000 --> 00:00:00,033\r\n<font size=\"28\">FrameCnt: 1\r\n"
                             "2021-05-04 12:34:56,789\r\n[iso: 100] [latitude: 47.123456] [longitude: 8.123456] "
                             "[rel_alt: 1.200 abs_alt: 430.100] </font>\r\n\r\n"),
                       Bytes("1\n00:00:00,000 --> 00:00:01,000\nHOME(8.1,47.1) 2017.08.05 14:11:51\n"
                             "GPS(8.123456,47.123456,19) BAROMETER:1.9\n\n2\n00:00:01,000 --> 00:00:02,000\n"
                             "[latitude : -33.5] [longtitude : -70.25] [altitude: 12.5]\n")});
}

void WriteInputSeeds()
{
    // The second list collects awkward paths: "..", a device, a drive-relative name, a reserved
    // name and long-path prefixes. In the first, the share matches the list folder that the
    // manifest target passes to TEntryFilter.
    WriteSeeds("manifest", {Bytes("\xEF\xBB\xBFPINSHOTLIST/1;SOURCE=FILE\r\nPINSHOTLIST/TC=658;812;1\r\n"
                                  "C:\\Photos\\IMG_0001.JPG\r\n\\\\nas\\photos\\a.jpg\r\n"),
                            Bytes("pinshotlist/1;source=folder\n\\\\?\\UNC\\srv\\s\\..\\x\n\\\\.\\COM1\nC:a.jpg\n"
                                  "D:/x/nul.jpg\n\\\\?\\C:\\long\\b.jpg\n")});
    // Mixes ordinary values with a repeated map type, a negative count, "nan" as a coordinate, and
    // a key in a foreign section.
    WriteSeeds("ini_options", {Bytes("[PinshotLister]\r\nthumbnailSize=300\r\nhome=48.1,11.5\r\n"
                                     "mapTypeOrder=topo, standard,topo\r\nselectedDotColor=16711680\r\n"
                                     "metadataPriority=exif\r\ntileCacheDir=..\\cache\r\n"),
                               Bytes("[pinshotlister]\nworkers = -5\nhome=nan,1\n[Other]\nworkers=9\n")});
    // The explicit lengths keep the zeros: 18 bytes are the eight UTF-16 units of C:\Fotos and a
    // terminator, 2 bytes a terminator alone.
    WriteSeeds("tc_reply", {Bytes(std::string("C\0:\0\\\0F\0o\0t\0o\0s\0\0\0", 18)), Bytes(std::string("\0\0", 2))});
}

}  // namespace

// The groups write to separate folders, so their order does not matter.
int main()
{
    WriteMetadataSeeds();
    WriteContainerSeeds();
    WriteImageSeeds();
    WriteCameraRawSeeds();
    WriteTrackSeeds();
    WriteTelemetrySeeds();
    WriteInputSeeds();
    return failed ? 1 : 0;
}
