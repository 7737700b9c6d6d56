// Real camera, phone and program files against an independent reader's
// positions (truth.csv beside the files). Where this plug-in's rules decide
// differently on purpose, the file is listed below with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "Fixtures.h"
#include "metadata/uMetadata.h"
#include "metadata/uXmp.h"
#include "model/uMediaKinds.h"
#include "TestSupport.h"
#include "uPlatform.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

constexpr double Tolerance = 1e-6;  // degrees

// One CSV record; fields may be quoted with doubled quotes inside.
std::vector<std::string> SplitCsv(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

struct TTruth {
    std::string File;
    std::optional<double> Latitude, Longitude;  // none when the reader found no position
    std::optional<double> ExifAltitude;         // the unsigned GPSAltitude, when present
};

std::optional<double> Number(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string::npos) return std::nullopt;
    return std::stod(text);
}

// Rows of truth.csv with the raw altitude column of truth_detail.csv.
std::vector<TTruth> ReadTruth(const std::u16string& folder)
{
    auto readCsv = [&](const char16_t* name) {
        TLines lines;
        LoadTextLinesAuto(folder + name, lines);
        std::vector<std::map<std::string, std::string>> records;
        if (lines.empty()) return records;
        const auto header = SplitCsv(Show(lines[0]));
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto fields = SplitCsv(Show(lines[i]));
            auto& record = records.emplace_back();
            for (std::size_t f = 0; f < header.size() && f < fields.size(); ++f) record[header[f]] = fields[f];
        }
        return records;
    };
    std::map<std::string, std::string> altitudes;
    for (auto& record : readCsv(u"truth_detail.csv")) altitudes[record["file"]] = record["exif_gps_alt_raw"];
    std::vector<TTruth> rows;
    for (auto& record : readCsv(u"truth.csv"))
        rows.push_back({record["file"], Number(record["exiftool_lat"]), Number(record["exiftool_lon"]),
                        Number(altitudes[record["file"]])});
    return rows;
}

// What ReadPhotoMetadata gives with default settings where that is not the
// independent reader's position, or not from the usual source.
struct TDeviation {
    const char* File;
    const char* Reason;
    bool HasPosition;
    double Latitude, Longitude;  // when a source gave a position (also a zero island)
    TMetadataSource Source;
    bool ZeroIsland;
};

const TDeviation Deviations[] = {
    // The zero island: 0, 0 is set aside (the independent reader reports it, or
    // nothing where the coordinates are empty rationals).
    {"exiftool__InfiRay.jpg", "empty GPS coordinates read as 0, 0: zero island", false, 0, 0, msExif, true},
    {"photoprism__snow.jpg", "empty GPS coordinates read as 0, 0: zero island", false, 0, 0, msExif, true},
    {"mde__Issue_487.heic", "empty GPS coordinates read as 0, 0: zero island", false, 0, 0, msExif, true},
    {"mde__Issue_308.jpg", "EXIF 0, 0: zero island", false, 0, 0, msExif, true},
    {"mde__FLIR_Vue_Pro_640.jpg", "EXIF 0, 0 as signed rationals: zero island", false, 0, 0, msExif, true},
    {"photoprism__image-2011.jpg", "EXIF 0, 0: zero island", false, 0, 0, msExif, true},
    {"mde__ftyp3gp5.mp4", "user-data text +00.0000+000.0000: zero island", false, 0, 0, msContainer, true},
    // Positions the rules do not read.
    {"mde__FLIR_iPhone_device.jpg", "position only in FLIR maker data", false, 0, 0, msNone, false},
    // Same position, other source: the default priority is sidecar, embedded XMP, EXIF.
    {"kim__new_gps_coordinates.jpg", "embedded XMP ranks above EXIF", true, 53.2193916667, 8.2396616667,
     msEmbeddedXmp, false},
    {"kim__new_gps_coordinates.no_metadata.jxl", "JPEG XL xml box ranks above EXIF", true, 53.2193916667,
     8.2396616667, msEmbeddedXmp, false},
    {"mde__Nokia_Lumia_800.jpg", "embedded XMP ranks above EXIF", true, 53.359465, -6.2582316667, msEmbeddedXmp,
     false},
    {"mde__Olympus_FE230-X790.jpg", "embedded XMP ranks above EXIF", true, 50.9569166667, -118.107275,
     msEmbeddedXmp, false},
    {"photoprism__gps-2000.jpg", "embedded XMP ranks above EXIF", true, -38.4051948, 144.188958, msEmbeddedXmp,
     false},
    {"photoprism__ladybug.jpg", "its sidecar photoprism__ladybug.xmp ranks first", true, 51.2548516667,
     7.3894683333, msSidecarXmp, false},
    {"photoprism__iphone_7.heic", "its sidecar photoprism__iphone_7.xmp ranks first", true, 34.79745, 134.7646333333,
     msSidecarXmp, false},
    // 3GPP loci holds 16.16 fixed-point numbers; the independent reader rounds them to 5 decimals.
    {"mde__FLIR_Thermal.mp4", "loci 2233165 / 65536 and -7749914 / 65536", true, 34.07539367675781,
     -118.25430297851562, msContainer, false},
};

// The usual source of a position. A standalone .xmp file, not a media file,
// is read here anyway and is its own sidecar.
TMetadataSource ExpectedSource(const std::string& file)
{
    if (MediaKindOf(U16(file)) == TMediaKind::Video) return msContainer;
    if (SameTextAscii(FileExtension(U16(file)), u".xmp")) return msSidecarXmp;
    return msExif;
}

TEST(Realworld, PositionsMatchTheIndependentReader)
{
    const std::u16string folder = RealworldFolder();
    if (folder.empty()) GTEST_SKIP() << "no real-world sample folder beside the project";
    const auto rows = ReadTruth(folder);
    ASSERT_GT(rows.size(), 50u);
    const TGeoOptions options = TGeoOptions{};

    for (const auto& row : rows) {
        TPinshot photo;
        photo.FileName = folder + u"files" + plat::PathSeparator() + U16(row.File);
        ReadPhotoMetadata(photo, options);

        const TDeviation* deviation = nullptr;
        for (const auto& d : Deviations)
            if (row.File == d.File) deviation = &d;
        if (deviation) {
            const std::string why = row.File + " (" + deviation->Reason + ")";
            EXPECT_EQ(photo.HasPosition, deviation->HasPosition) << why;
            EXPECT_EQ(photo.IsZeroIsland, deviation->ZeroIsland) << why;
            EXPECT_EQ(photo.MetadataSource, deviation->Source) << why;
            if (deviation->Source != msNone) {
                EXPECT_NEAR(photo.Latitude, deviation->Latitude, Tolerance) << why;
                EXPECT_NEAR(photo.Longitude, deviation->Longitude, Tolerance) << why;
            }
            continue;
        }
        ASSERT_EQ(row.Latitude.has_value(), row.Longitude.has_value()) << row.File;
        EXPECT_EQ(photo.HasPosition, row.Latitude.has_value()) << row.File;
        EXPECT_FALSE(photo.IsZeroIsland) << row.File;
        if (!row.Latitude) {
            EXPECT_EQ(photo.MetadataSource, msNone) << row.File;
            continue;
        }
        EXPECT_EQ(photo.MetadataSource, ExpectedSource(row.File)) << row.File;
        EXPECT_NEAR(photo.Latitude, *row.Latitude, Tolerance) << row.File;
        EXPECT_NEAR(photo.Longitude, *row.Longitude, Tolerance) << row.File;
        // GPSAltitudeRef is ignored: the altitude is the unsigned value.
        if (photo.MetadataSource == msExif && row.ExifAltitude) {
            EXPECT_NEAR(photo.Altitude, *row.ExifAltitude, 1e-6 * std::max(1.0, *row.ExifAltitude)) << row.File;
        }
    }
}

TEST(Realworld, StandaloneSidecarsBesideAPhotoWithoutPosition)
{
    const std::u16string folder = RealworldFolder();
    if (folder.empty()) GTEST_SKIP() << "no real-world sample folder beside the project";
    const std::u16string files = folder + u"files" + plat::PathSeparator();
    const TBytes photoWithoutPosition = ReadFileBytesW(files + u"kim__photo_43.jpg");
    ASSERT_FALSE(photoWithoutPosition.empty());
    const TGeoOptions options = TGeoOptions{};

    int sidecars = 0;
    for (const auto& row : ReadTruth(folder)) {
        const std::u16string name = U16(row.File);
        if (!SameTextAscii(FileExtension(name), u".xmp")) continue;
        ++sidecars;
        TTempDir dir;
        ASSERT_TRUE(WriteFileBytes(dir.File(name), ReadFileBytesW(files + name)));
        TPinshot photo;
        photo.FileName = dir.File(name.substr(0, name.size() - 4) + u".jpg");
        ASSERT_TRUE(WriteFileBytes(photo.FileName, photoWithoutPosition));
        ReadPhotoMetadata(photo, options);

        EXPECT_EQ(photo.HasPosition, row.Latitude.has_value()) << row.File;
        if (row.Latitude) {
            EXPECT_EQ(photo.MetadataSource, msSidecarXmp) << row.File;
            EXPECT_NEAR(photo.Latitude, *row.Latitude, Tolerance) << row.File;
            EXPECT_NEAR(photo.Longitude, *row.Longitude, Tolerance) << row.File;
        }
    }
    EXPECT_GE(sidecars, 5);
}

}  // namespace
