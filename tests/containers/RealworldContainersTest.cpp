// The container readers on real camera and phone files (HEIF, JPEG XL, MP4,
// MOV, 3GP, WebP, PNG, TIFF, camera RAW and CR3), compared with the container facts and the independent reader's
// values listed beside the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "metadata/uCameraRaw.h"
#include "metadata/uExif.h"
#include "metadata/uHeifJxl.h"
#include "metadata/uMetadata.h"
#include "metadata/uVideoPosition.h"
#include "metadata/uXmp.h"
#include "model/uCalendar.h"
#include "model/uMediaKinds.h"
#include "TestSupport.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

std::string ByteOrder(const std::vector<std::uint8_t>& tiff)
{
    if (tiff.size() >= 4 && tiff[0] == 'I' && tiff[1] == 'I' && tiff[2] == 42 && tiff[3] == 0) return "II";
    if (tiff.size() >= 4 && tiff[0] == 'M' && tiff[1] == 'M' && tiff[2] == 0 && tiff[3] == 42) return "MM";
    return "no TIFF header";
}

bool Contains(const std::vector<std::uint8_t>& bytes, std::string_view text)
{
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find(text) != std::string_view::npos;
}

// Files larger than this are expected to be read only in small part.
constexpr std::uint64_t LargeFile = 200000;

void ExpectReadInPart(std::uint64_t before, const std::u16string& path)
{
    plat::TReadFile f;
    ASSERT_TRUE(f.Open(path));
    const std::uint64_t size = f.Size().value_or(0);
    if (size > LargeFile) {
        EXPECT_LT(plat::BytesRead() - before, size / 4) << Show(path);
    }
}

// Rows of a CSV file with quoted fields, by the name in the first column.
std::map<std::string, std::map<std::string, std::string>> ReadCsv(const std::u16string& path)
{
    const auto bytes = ReadFileBytesW(path);
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') rows.back().back() += text[++i];
            else if (c == '"') quoted = false;
            else rows.back().back() += c;
        } else if (c == '"') quoted = true;
        else if (c == ',') rows.back().emplace_back();
        else if (c == '\n') rows.emplace_back(1);
        else if (c != '\r') rows.back().back() += c;
    }
    std::map<std::string, std::map<std::string, std::string>> out;
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (std::size_t col = 0; col < rows[r].size() && col < rows[0].size(); ++col)
            out[rows[r][0]][rows[0][col]] = rows[r][col];
    return out;
}

// "lat lon [alt]" of a QuickTime or ©xyz column, or "Lat=.. Lon=.." of the loci column.
std::optional<std::pair<double, double>> TruthPosition(const std::map<std::string, std::string>& row)
{
    for (const char* column : {"quicktime_keys_gpscoordinates", "userdata_xyz_gpscoordinates"}) {
        std::istringstream in(row.at(column));
        double lat = 0, lon = 0;
        if (in >> lat >> lon) return std::pair{lat, lon};
    }
    const std::string& loci = row.at("userdata_loci");
    const auto lat = loci.find("Lat="), lon = loci.find("Lon=");
    if (lat == std::string::npos || lon == std::string::npos) return std::nullopt;
    return std::pair{std::strtod(loci.c_str() + lat + 4, nullptr), std::strtod(loci.c_str() + lon + 4, nullptr)};
}

// The second sample set beside the first; empty when it is absent.
std::u16string SecondRealworldFolder()
{
    const auto first = RealworldFolder();
    if (first.empty()) return first;
    const auto folder = first.substr(0, first.size() - 1) + u"2" + plat::PathSeparator();
    return plat::DirectoryExists(folder) ? folder : std::u16string();
}

}  // namespace

TEST(RealworldContainers, HeifExifItems)
{
    const auto folder = RealworldFolder();
    if (folder.empty()) GTEST_SKIP() << "real-world files are absent";
    struct Case {
        const char* file;
        std::string byteOrder;  // empty: no EXIF item
        std::size_t length;     // extent length minus the offset field and "Exif" NUL NUL
    };
    const Case cases[] = {
        {"exiv2__2021-02-13-1929.heic", "MM", 2364 - 10},
        {"immich__IMG_2682.heic", "MM", 2144 - 10},
        {"kim__photo_75.heic", "II", 18040 - 10},
        {"kim__photo_76.heic", "MM", 1046 - 10},
        {"mde__IMG_1034.heic", "MM", 2038 - 10},
        {"mde__Issue_263_dotnet.heic", "MM", 2166 - 10},
        {"mde__Issue_487.heic", "II", 768 - 10},  // meta after mdat, EXIF near the end
        {"photoprism__iphone_7.heic", "MM", 1842 - 10},
        {"exifsamples__IMG_5195.HEIC", "MM", 2468 - 10},
        {"mde__IMG_2927.HEIC", "MM", 2048 - 10},
        {"exifsamples__HMD_Nokia_8.3_5G_hdr.heif", "II", 526 - 4},  // TIFF header right after the field
        {"exifsamples__samplefilehub.heif", "MM", 100 - 10},
        {"exifr__heic-single.heic", "", 0},
        {"exiftool__QuickTime.heic", "", 0},
        {"photoprism__wrong.heic", "", 0},  // a JPEG
    };
    for (const auto& c : cases) {
        const auto path = folder + u"files" + plat::PathSeparator() + U16(c.file);
        const std::uint64_t before = plat::BytesRead();
        std::vector<std::uint8_t> exif;
        const bool found = ReadHeifExif(path, exif);
        ExpectReadInPart(before, path);
        EXPECT_EQ(found, !c.byteOrder.empty()) << c.file;
        if (!found) continue;
        EXPECT_EQ(ByteOrder(exif), c.byteOrder) << c.file;
        EXPECT_EQ(exif.size(), c.length) << c.file;
    }
}

TEST(RealworldContainers, JxlBoxes)
{
    const auto folder = RealworldFolder();
    if (folder.empty()) GTEST_SKIP() << "real-world files are absent";
    struct Case {
        const char* file;
        std::string byteOrder;  // empty: no EXIF
        std::size_t exifLength, xmpLength;  // box sizes minus header (and offset field)
    };
    const Case cases[] = {
        {"exiv2__Reagan.jxl", "MM", 5722 - 12, 5306 - 8},
        {"exiv2__issue_2233_poc1.jxl", "II", 258 - 12, 3699 - 8},
        {"kim__new_gps_coordinates.no_metadata.jxl", "MM", 176 - 12, 441 - 8},
        {"kim__photo_79.jxl", "II", 12188 - 12, 13207 - 8},
        {"exiftool__JXL.jxl", "", 0, 0},   // bare codestream
        {"exiftool__JXL2.jxl", "MM", 90, 424},  // only Brotli-compressed metadata boxes
    };
    for (const auto& c : cases) {
        const auto path = folder + u"files" + plat::PathSeparator() + U16(c.file);
        const std::uint64_t before = plat::BytesRead();
        std::vector<std::uint8_t> exif, xmp;
        ReadJxlMetadata(path, exif, xmp);
        ExpectReadInPart(before, path);
        EXPECT_EQ(exif.size(), c.exifLength) << c.file;
        EXPECT_EQ(xmp.size(), c.xmpLength) << c.file;
        if (!c.byteOrder.empty()) {
            EXPECT_EQ(ByteOrder(exif), c.byteOrder) << c.file;
        }
        if (c.xmpLength) {
            EXPECT_TRUE(Contains(xmp, "x:xmpmeta")) << c.file;
        }
    }
}

TEST(RealworldContainers, VideoPositions)
{
    const auto folder = RealworldFolder();
    if (folder.empty()) GTEST_SKIP() << "real-world files are absent";
    const auto truth = ReadCsv(folder + u"truth_detail.csv");
    int videos = 0;
    for (const auto& [file, row] : truth) {
        if (MediaKindOf(U16(file)) != TMediaKind::Video) continue;
        ++videos;
        const auto expected = TruthPosition(row);
        const auto path = folder + u"files" + plat::PathSeparator() + U16(file);
        const std::uint64_t before = plat::BytesRead();
        TPinshot photo;
        const bool found = ReadVideoPosition(path, photo);
        ExpectReadInPart(before, path);
        ASSERT_EQ(found, expected.has_value()) << file;
        if (!found) continue;
        EXPECT_NEAR(photo.Latitude, expected->first, 1e-4) << file;  // degrees; the texts carry few decimals
        EXPECT_NEAR(photo.Longitude, expected->second, 1e-4) << file;
    }
    EXPECT_GE(videos, 7);
}

// Videos of the second sample set; truth.csv gives the position in "lat" and "lon".
TEST(RealworldContainers, VideoPositionsOfTheSecondSet)
{
    const auto folder = SecondRealworldFolder();
    if (folder.empty()) GTEST_SKIP() << "second real-world set is absent";
    const auto truth = ReadCsv(folder + u"truth.csv");
    int videos = 0;
    for (const auto& [file, row] : truth) {
        if (!row.contains("lon")) continue;  // the empty line at the end
        const std::string& format = row.at("format");
        if (format != "mp4" && format != "mov" && format != "3gp") continue;
        ++videos;
        const auto path = folder + u"files" + plat::PathSeparator() + U16(file);
        TPinshot photo;
        const bool found = ReadVideoPosition(path, photo);
        ASSERT_EQ(found, !row.at("lat").empty()) << file;
        if (!found) continue;
        EXPECT_NEAR(photo.Latitude, std::strtod(row.at("lat").c_str(), nullptr), 1e-6) << file;
        EXPECT_NEAR(photo.Longitude, std::strtod(row.at("lon").c_str(), nullptr), 1e-6) << file;
    }
    EXPECT_GE(videos, 5);
}

// TIFF and camera RAW files of the second sample set, through the full
// metadata resolution: the truth's position and orientation, each read in a
// few KiB however large the file. The preview for a small thumbnail is the
// IFD1 thumbnail where the truth has one, never the 28-byte placeholder text
// that stripped samples carry instead.
TEST(RealworldContainers, CameraRawPositionsOfTheSecondSet)
{
    const auto folder = SecondRealworldFolder();
    if (folder.empty()) GTEST_SKIP() << "second real-world set is absent";
    const auto truth = ReadCsv(folder + u"truth.csv");
    int files = 0;
    for (const auto& [file, row] : truth) {
        if (!row.contains("lon")) continue;  // the empty line at the end
        const std::string& format = row.at("format");
        if (format != "tiff" && format != "dng" && format != "arw" && format != "cr2" && format != "raf" &&
            format != "rw2")
            continue;
        ++files;
        TPinshot photo;
        photo.FileName = folder + u"files" + plat::PathSeparator() + U16(file);
        const std::uint64_t before = plat::BytesRead();
        ReadPhotoMetadata(photo, TGeoOptions());
        EXPECT_LT(plat::BytesRead() - before, 65536u) << file;
        const std::string& orientation = row.at("orientation");
        EXPECT_EQ(photo.Orientation, orientation.empty() ? 1 : std::stoi(orientation)) << file;
        std::vector<std::uint8_t> preview;
        LoadCameraRawPreview(photo.FileName, 64, preview);
        const std::string& thumbnail = row.at("thumbnail_bytes");
        EXPECT_NE(preview.size(), 28u) << file;
        if (!thumbnail.empty() && thumbnail != "28") {
            EXPECT_EQ(preview.size(), std::stoul(thumbnail)) << file;
        }
        ASSERT_EQ(photo.HasPosition, !row.at("lat").empty()) << file;
        if (!photo.HasPosition) continue;
        EXPECT_EQ(photo.MetadataSource, msExif) << file;
        EXPECT_NEAR(photo.Latitude, std::strtod(row.at("lat").c_str(), nullptr), 1e-6) << file;
        EXPECT_NEAR(photo.Longitude, std::strtod(row.at("lon").c_str(), nullptr), 1e-6) << file;
    }
    EXPECT_GE(files, 12);
}

// WebP and PNG files of the second set through the full metadata resolution
// with the default settings: the truth's position, orientation and EXIF
// thumbnail size, except where the project's rules decide otherwise.
TEST(RealworldContainers, WebpPngPositionsOfTheSecondSet)
{
    const auto folder = SecondRealworldFolder();
    if (folder.empty()) GTEST_SKIP() << "second real-world set is absent";
    struct Difference {
        const char* file;
        std::optional<std::pair<double, double>> weGive;
        const char* why;
    };
    const Difference differences[] = {
        {"libavif__paris_icc_exif_xmp.png", std::nullopt, "EXIF GPS of exactly 0,0 is the zero island"},
        {"kim__photo_52.png", std::pair{55.9113166666667, 36.9634816666667},
         "embedded XMP ranks above EXIF by default; its minutes (36,57.8089E) carry four decimals"},
    };
    const auto truth = ReadCsv(folder + u"truth.csv");
    int files = 0;
    for (const auto& [file, row] : truth) {
        if (!row.contains("lon")) continue;  // the empty line at the end
        if (row.at("format") != "png" && row.at("format") != "extended-webp") continue;
        ++files;
        const auto path = folder + u"files" + plat::PathSeparator() + U16(file);
        const std::uint64_t before = plat::BytesRead();
        TPinshot photo;
        photo.FileName = path;
        ReadPhotoMetadata(photo, TGeoOptions());
        ExpectReadInPart(before, path);
        std::optional<std::pair<double, double>> expected;
        if (!row.at("lat").empty())
            expected = {std::strtod(row.at("lat").c_str(), nullptr), std::strtod(row.at("lon").c_str(), nullptr)};
        const auto difference = std::find_if(std::begin(differences), std::end(differences),
                                             [&](const Difference& d) { return file == d.file; });
        if (difference != std::end(differences)) expected = difference->weGive;
        ASSERT_EQ(photo.HasPosition, expected.has_value()) << file;
        if (expected) {
            EXPECT_NEAR(photo.Latitude, expected->first, 1e-6) << file;
            EXPECT_NEAR(photo.Longitude, expected->second, 1e-6) << file;
        }
        EXPECT_EQ(photo.Orientation, std::atoi(row.at("orientation").c_str())) << file;
        std::vector<std::uint8_t> thumbnail;
        LoadExifThumbnail(path, thumbnail);
        EXPECT_EQ(thumbnail.size(), std::strtoul(row.at("thumbnail_bytes").c_str(), nullptr, 10)) << file;
    }
    EXPECT_GE(files, 11);
}

// CR3, AVIF, HEIF, HEIC and JPEG XL files of the second sample set, through the
// full metadata resolution with the default settings.
TEST(RealworldContainers, Cr3HeifJxlPositionsOfTheSecondSet)
{
    const auto folder = SecondRealworldFolder();
    if (folder.empty()) GTEST_SKIP() << "second real-world set is absent";
    // Where the project's rules give something else than the independent reader.
    struct TDifference {
        const char* file;
        const char* weGive;
        const char* why;
    };
    const TDifference differences[] = {
        {"libavif__paris_icc_exif_xmp.avif", "no position, zero island",
         "a position of exactly 0, 0 is the placeholder of a camera without a fix"},
    };
    const auto isDifference = [&](const std::string& file) {
        return std::any_of(std::begin(differences), std::end(differences),
                           [&](const TDifference& d) { return file == d.file; });
    };
    const auto truth = ReadCsv(folder + u"truth.csv");
    int files = 0;
    for (const auto& [file, row] : truth) {
        if (!row.contains("lon")) continue;  // the empty line at the end
        const TMediaKind kind = MediaKindOf(U16(file));
        if (kind != TMediaKind::Cr3 && kind != TMediaKind::Heif && kind != TMediaKind::JpegXl) continue;
        ++files;
        TPinshot photo;
        photo.FileName = folder + u"files" + plat::PathSeparator() + U16(file);
        const std::uint64_t before = plat::BytesRead();
        ReadPhotoMetadata(photo, TGeoOptions{});
        ExpectReadInPart(before, photo.FileName);
        if (isDifference(file)) {
            EXPECT_FALSE(photo.HasPosition) << file;
            EXPECT_TRUE(photo.IsZeroIsland) << file;
            continue;
        }
        ASSERT_EQ(photo.HasPosition, !row.at("lat").empty()) << file;
        if (!photo.HasPosition) continue;
        EXPECT_NEAR(photo.Latitude, std::strtod(row.at("lat").c_str(), nullptr), 1e-6) << file;
        EXPECT_NEAR(photo.Longitude, std::strtod(row.at("lon").c_str(), nullptr), 1e-6) << file;
    }
    EXPECT_GE(files, 20);

    // The Brotli-compressed boxes unpack to the sizes the sample set lists.
    std::vector<std::uint8_t> exif, xmp;
    ReadJxlMetadata(folder + u"files" + plat::PathSeparator() + u"exifreader__test-brotli.jxl", exif, xmp);
    EXPECT_EQ(exif.size(), 112u - 4);  // without the offset field
    EXPECT_EQ(xmp.size(), 655u);
}

// Capture times of real files from every container, as the independent reader
// gives their date, sub-second and offset tags, combined by the viewer's rules:
// XMP before EXIF, the offset from the GPS time when no tag names it (Apple.jpg;
// not Nexus_4.jpg, whose GPS time lies a day off), an XMP copy without offset
// taking EXIF's (sunrise.webp), the video key before "mvhd", "mvhd" zero none.
TEST(RealworldContainers, CaptureTimes)
{
    const auto first = RealworldFolder(), second = SecondRealworldFolder();
    if (second.empty()) GTEST_SKIP() << "real-world files are absent";
    const struct {
        bool secondSet;
        const char* file;
        std::string expected;
    } cases[] = {
        {false, "exiftool__Apple.jpg", "2016-09-28T18:18:05.813+01:00"},
        {false, "mde__Nexus_4.jpg", "2013-01-20T18:54:08"},
        {false, "mde__Nokia_Lumia_800.jpg", "2012-06-09T21:23:38+01:00"},
        {false, "exifsamples__IMG_5195.HEIC", "2021-04-11T15:47:53.054-05:00"},
        {false, "exiv2__Reagan.jxl", "2004-06-21T23:37:53+01:00"},
        {false, "mde__FLIR_Thermal.mp4", "2021-05-16T19:27:55+00:00"},
        {true, "exiv2__Canon-R6-pruned.CR3", "2021-05-12T12:21:21.920+02:00"},
        {true, "exifpy__sony_alpha_a7iii_raw_image.ARW", "2024-09-14T13:54:44+02:00"},
        {true, "exiftool__FujiFilm.raf", "2007-05-22T13:58:30"},
        {true, "kim__photo_51.png", "2020-03-11T17:37:33.360+08:00"},
        {true, "bepim__sunrise.webp", "2017-10-27T08:38:52+02:00"},
        {true, "lychee__train.mov", "2021-04-10T11:43:59+01:00"},
        {true, "exiv2__sample_640x360.mov", ""},
    };
    for (const auto& c : cases) {
        TPinshot photo;
        photo.FileName = (c.secondSet ? second : first) + u"files" + plat::PathSeparator() + U16(c.file);
        ReadPhotoMetadata(photo, TGeoOptions{});
        EXPECT_EQ(FormatIso8601(photo.CaptureTime), c.expected) << c.file;
    }
}
