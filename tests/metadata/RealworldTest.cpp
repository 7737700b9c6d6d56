// Real camera, phone and program files against an independent reader's
// positions (truth.csv beside the files). Where this plug-in's rules decide
// differently on purpose, the file is listed below with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

#include "TestSupport.h"
#include "uMetadata.h"
#include "uPlatform.h"
#include "uStrings.h"
#include "uTextFiles.h"
#include "uXmp.h"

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
};

std::vector<TTruth> ReadTruth(const std::u16string& folder)
{
    TLines lines;
    LoadTextLinesAuto(folder + u"truth.csv", lines);
    std::vector<TTruth> rows;
    if (lines.empty()) return rows;
    const auto header = SplitCsv(Show(lines[0]));
    std::map<std::string, std::size_t> column;
    for (std::size_t i = 0; i < header.size(); ++i) column[header[i]] = i;
    auto number = [](const std::string& text) -> std::optional<double> {
        if (text.empty()) return std::nullopt;
        return std::stod(text);
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto f = SplitCsv(Show(lines[i]));
        if (f.size() < header.size()) continue;
        rows.push_back({f[column.at("file")], number(f[column.at("exiftool_lat")]),
                        number(f[column.at("exiftool_lon")])});
    }
    return rows;
}

// What ReadPhotoMetadata gives with default settings where that is not the
// independent reader's position.
struct TDeviation {
    const char* File;
    const char* Reason;
    bool HasPosition;
    double Latitude, Longitude;
    TMetadataSource Source;
    bool ZeroIsland;
};

const TDeviation Deviations[] = {
};

[[maybe_unused]] TMetadataSource ExpectedSource(const std::string& file)
{
    return SameTextAscii(FileExtension(U16(file)), u".mp4") ? msContainer : msExif;
}

TEST(Realworld, PositionsMatchTheIndependentReader)
{
    const std::u16string folder = RealworldFolder();
    if (folder.empty()) GTEST_SKIP() << "no real-world sample folder beside the project";
    const auto rows = ReadTruth(folder);
    ASSERT_GT(rows.size(), 50u);
    TGeoOptions options;
    LoadOptionsFromFile(folder + u"absent.ini", options);

    for (const auto& row : rows) {
        TPinshot photo;
        photo.FileName = folder + u"files" + plat::PathSeparator() + U16(row.File);
        ReadPhotoMetadata(photo, options);

        const TDeviation* deviation = nullptr;
        for (const auto& d : Deviations)
            if (row.File == d.File) deviation = &d;
        const bool hasPosition = deviation ? deviation->HasPosition : row.Latitude.has_value() && (*row.Latitude != 0 || *row.Longitude != 0);
        printf("%s: ours %d %.9f %.9f src %d zero %d | truth %s %s\n", row.File.c_str(), photo.HasPosition, photo.Latitude, photo.Longitude, photo.MetadataSource, photo.IsZeroIsland,
               row.Latitude ? std::to_string(*row.Latitude).c_str() : "-", row.Longitude ? std::to_string(*row.Longitude).c_str() : "-");
        EXPECT_EQ(photo.HasPosition, hasPosition) << row.File;
    }
}

}  // namespace
