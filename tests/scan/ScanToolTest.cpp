// Runs the built pinshot-scan on generated photos and checks its output.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "Fixtures.h"
#include "metadata/uExif.h"
#include "photos/uPhotoSources.h"
#include "TestSupport.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

// build/<preset>/tools/pinshot-scan beside build/<preset>/tests/.
std::u16string ToolPath()
{
    // Two cuts at the last separator remove the file name and then the tests folder, which leaves
    // build/<preset>. Both kinds of slash count as separators.
    std::u16string path = plat::ModulePath();
    for (int i = 0; i < 2; ++i) path.erase(path.find_last_of(u"\\/"));
#ifdef _WIN32
    // The pointer size picks the tool of the same bitness as this test: 8 bytes for the 64-bit
    // name, otherwise the 32-bit one.
    path += sizeof(void*) == 8 ? u"\\tools\\pinshot-scan.exe" : u"\\tools\\pinshot-scan32.exe";
#else
    path += u"/tools/pinshot-scan";
#endif
    return path;
}

// An exit code of -1 means that no normal exit was seen, so it cannot be mistaken for one of the
// tool's own codes 0, 1 and 2.
struct TRun {
    int exitCode = -1;
    std::string output;
};

// Runs the tool to its end with its output sent to outputFile, then reads that file back. One file
// name can serve several runs in a row, since the text is copied into the result before the next
// run starts.
TRun RunTool(const std::vector<std::u16string>& args, const std::u16string& outputFile)
{
    TRun run;
#ifdef _WIN32
    // Arguments are wrapped in quotes without any escaping, so they must not contain a quote or
    // end in a backslash. An empty argument still arrives as "", which the empty index name in
    // IndexAnswersForFilesItKnows depends on.
    std::u16string commandLine = u"\"" + ToolPath() + u"\"";
    for (const auto& a : args) commandLine += u" \"" + a + u"\"";
    run.exitCode = RunWithOutput(commandLine, outputFile);
#else
    // Inside single quotes the shell expands nothing, so only the single quote itself needs care:
    // it closes the string, adds an escaped quote and opens the string again. The name it's
    // becomes 'it'\''s'.
    const auto quote = [](const std::u16string& s) {
        std::string q = "'";
        for (char c : Utf16ToUtf8(s)) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    std::string command = quote(ToolPath());
    for (const auto& a : args) command += " " + quote(a);
    // Standard error is joined after standard output has been redirected, so both end up in the
    // file. In the opposite order the error text would go to the test's own output.
    command += " >" + quote(outputFile) + " 2>&1";
    // std::system returns a wait status and not the exit code itself, so it has to be unpacked.
    // Anything but a normal exit becomes -1.
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    const auto bytes = ReadFileBytesW(outputFile);
    run.output.assign(bytes.begin(), bytes.end());
    // Text-mode output on Windows ends lines with CR LF.
    std::string::size_type cr;
    while ((cr = run.output.find('\r')) != std::string::npos) run.output.erase(cr, 1);
    return run;
}

// The path as the tool should print it in JSON: made absolute, with backslashes and quotes
// escaped, so C:\a becomes C:\\a. Control characters are not handled, so test file names must not
// contain them.
std::string JsonPath(const std::u16string& path)
{
    std::string s;
    for (char c : Utf16ToUtf8(plat::ExpandFullPath(path))) s += (c == '\\' || c == '"') ? std::string(1, '\\') + c : std::string(1, c);
    return s;
}

// Three photos listed in a manifest, so the output order is fixed: one with
// an EXIF position and a time with its offset, one at 0°, 0° with a time
// without one, and one without metadata.
struct TScanFolder {
    // Members are initialised in the order of declaration and the paths come from dir, so dir has
    // to stay first.
    TTempDir dir;
    std::u16string manifest = dir.File(u"m.pinshotlist");
    std::u16string a = dir.File(u"a.jpg"), zero = dir.File(u"z\u00E9ro.jpg"), none = dir.File(u"n.jpg");
    TScanFolder()
    {
        // The tags are chosen so that the printed values must be computed: altitude 1041/2 is
        // 520.5, and the subsecond text "5" is half a second, printed as .500 and not as .005.
        WriteFileBytes(a, TJpegBuilder()
                              .Exif(TTiffBuilder()
                                        .Orientation(6)
                                        .Gps(48.5, -11.25)
                                        .Altitude(1041, 2)
                                        .Ascii(TIfd::Exif, TagDateTimeOriginal, "2023:05:01 14:03:22")
                                        .Ascii(TIfd::Exif, TagSubSecTimeOriginal, "5")
                                        .Ascii(TIfd::Exif, TagOffsetTimeOriginal, "-03:30")
                                        .Build())
                              .Scan(16)
                              .Build());
        // The time stands in another tag here, the plain date of the first directory, so this
        // photo also covers the case where no original time exists.
        WriteFileBytes(zero, TJpegBuilder()
                                 .Exif(TTiffBuilder().Gps(0, 0).Ascii(TIfd::Ifd0, TagDateTime, "2001:02:03 04:05:06").Build())
                                 .Scan(16)
                                 .Build());
        WriteFileBytes(none, TJpegBuilder().Scan(16).Build());
        // The header line has to come first; the paths follow in the order that the expected
        // outputs rely on.
        SaveTextLinesUTF8(manifest, {ManifestFileHeader, a, zero, none});
    }
};

}  // namespace

TEST(ScanTool, JsonListsEveryPhotoInListOrder)
{
    TScanFolder f;
    const TRun run = RunTool({u"--json", f.manifest}, f.dir.File(u"out.txt"));
    EXPECT_EQ(run.exitCode, 0);
    // The whole text is compared, so field order and line breaks count too. The photo at 0°, 0°
    // keeps its coordinates although hasPosition is false, while the one without metadata has null
    // in their place. The bytes C3 A9 are é in UTF-8.
    const std::string expected =
        "[\n"
        "{\"file\":\"" + JsonPath(f.a) + "\",\"name\":\"a.jpg\",\"hasPosition\":true,\"zeroIsland\":false,"
        "\"latitude\":48.5,\"longitude\":-11.25,\"altitude\":520.5,\"orientation\":6,\"source\":\"EXIF\","
        "\"time\":\"2023-05-01T14:03:22.500-03:30\",\"selected\":true},\n"
        "{\"file\":\"" + JsonPath(f.zero) + "\",\"name\":\"z\xC3\xA9ro.jpg\","
        "\"hasPosition\":false,\"zeroIsland\":true,\"latitude\":0,\"longitude\":0,\"altitude\":0,"
        "\"orientation\":1,\"source\":\"EXIF\",\"time\":\"2001-02-03T04:05:06\",\"selected\":true},\n"
        "{\"file\":\"" + JsonPath(f.none) + "\",\"name\":\"n.jpg\",\"hasPosition\":false,\"zeroIsland\":false,"
        "\"latitude\":null,\"longitude\":null,\"altitude\":null,\"orientation\":1,\"source\":\"No Position\","
        "\"time\":null,\"selected\":true}\n"
        "]\n";
    EXPECT_EQ(run.output, expected);
}

TEST(ScanTool, TextAndGeoJsonForms)
{
    TScanFolder f;
    TRun run = RunTool({f.manifest}, f.dir.File(u"out.txt"));
    EXPECT_EQ(run.exitCode, 0);
    // The tab-separated columns are name, source, latitude, longitude, altitude, orientation,
    // zero-island mark and time. A dash stands for a missing value, so every row keeps eight
    // columns.
    EXPECT_EQ(run.output,
              "a.jpg\tEXIF\t48.5\t-11.25\t520.5\t6\t-\t2023-05-01T14:03:22.500-03:30\n"
              "z\xC3\xA9ro.jpg\tEXIF\t0\t0\t0\t1\tzero-island\t2001-02-03T04:05:06\n"
              "n.jpg\tNo Position\t-\t-\t-\t1\t-\t-\n");

    run = RunTool({u"--geojson", f.manifest}, f.dir.File(u"out.txt"));
    EXPECT_EQ(run.exitCode, 0);
    // GeoJSON puts longitude before latitude, hence -11.25 first. Of the three photos only a.jpg
    // becomes a feature, since the other two have no position.
    EXPECT_EQ(run.output,
              "{\"type\":\"FeatureCollection\",\"features\":[\n"
              "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[-11.25,48.5]},"
              "\"properties\":{\"name\":\"a.jpg\",\"file\":\"" + JsonPath(f.a) + "\",\"altitude\":520.5,"
              "\"orientation\":6,\"source\":\"EXIF\",\"time\":\"2023-05-01T14:03:22.500-03:30\",\"selected\":true}}\n"
              "]}\n");
}

TEST(ScanTool, SettingsFileIsApplied)
{
    TScanFolder f;
    // Compared with the row for this photo in TextAndGeoJsonForms, only the seventh column
    // changes, from zero-island to a dash.
    WriteFileText(f.dir.File(u"s.ini"), "[PinshotLister]\r\nignoreZeroIsland=0\r\n");
    const TRun run = RunTool({u"--ini", f.dir.File(u"s.ini"), f.zero}, f.dir.File(u"out.txt"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "z\xC3\xA9ro.jpg\tEXIF\t0\t0\t0\t1\t-\t2001-02-03T04:05:06\n");
}

TEST(ScanTool, ExitCodes)
{
    TTempDir dir;
    const std::u16string out = dir.File(u"out.txt");
    plat::CreateDirectoryPath(dir.File(u"empty"));
    // Code 1 means that the command was valid but nothing was found; code 2 is for a command that
    // cannot be run as given.
    EXPECT_EQ(RunTool({dir.File(u"empty")}, out).exitCode, 1);
    EXPECT_EQ(RunTool({u"--json", dir.File(u"missing.jpg")}, out).exitCode, 1);
    // Even with nothing to list, the output is a complete, empty JSON array that a parser accepts.
    EXPECT_EQ(RunTool({u"--json", dir.File(u"missing.jpg")}, out).output, "[\n]\n");
    // The five cases with code 2: no source at all, a form without a source, two forms at once, an
    // unknown option, and a settings file that does not exist.
    EXPECT_EQ(RunTool({}, out).exitCode, 2);
    EXPECT_EQ(RunTool({u"--json"}, out).exitCode, 2);
    EXPECT_EQ(RunTool({u"--json", u"--geojson", dir.Path()}, out).exitCode, 2);
    EXPECT_EQ(RunTool({u"--bogus", dir.Path()}, out).exitCode, 2);
    EXPECT_EQ(RunTool({u"--ini", dir.File(u"absent.ini"), dir.Path()}, out).exitCode, 2);

    const TRun help = RunTool({u"--help"}, out);
    EXPECT_EQ(help.exitCode, 0);
    // PINSHOT_VERSION is joined to the text by the preprocessor, so it has to be defined as a
    // string literal.
    EXPECT_NE(help.output.find("pinshot-scan " PINSHOT_VERSION), std::string::npos);
    EXPECT_NE(help.output.find("usage: pinshot-scan"), std::string::npos);
}

TEST(ScanTool, ListsTrackFilesInEveryForm)
{
    TTempDir dir;
    const std::u16string gpx = dir.File(u"ride.gpx");
    // The waypoint lies outside the track on purpose. It widens the bounds to 47,10 in the
    // south-west, but adds nothing to the two points or to the 58.598 km between them.
    WriteFileText(gpx, R"(<gpx><trk><trkseg><trkpt lat="48" lon="11"/><trkpt lat="48.5" lon="11.25"/></trkseg></trk>
                          <wpt lat="47" lon="10"><name>Start</name></wpt></gpx>)");
    // The elements are never closed. The file still gets its row, with status broken and no
    // points, and the exit code stays 0.
    WriteFileText(dir.File(u"bad.kml"), "<kml><Placemark>");

    TRun run = RunTool({gpx, dir.File(u"bad.kml")}, dir.File(u"out.txt"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output,
              "ride.gpx\tTrack\t2\t47,10,48.5,11.25\t58.598\tok\n"
              "bad.kml\tTrack\t0\t-\t0.000\tbroken\n");

    run = RunTool({u"--json", gpx}, dir.File(u"out.txt"));
    EXPECT_EQ(run.output, "[\n{\"file\":\"" + JsonPath(gpx) +
                              "\",\"name\":\"ride.gpx\",\"track\":true,\"points\":2,\"waypoints\":1,"
                              "\"lengthKm\":58.598,\"bounds\":[47,10,48.5,11.25],\"status\":\"ok\"}\n]\n");

    run = RunTool({u"--geojson", gpx}, dir.File(u"out.txt"));
    // The waypoint is left out here: the line holds just the two track points, each with longitude
    // first.
    EXPECT_EQ(run.output, "{\"type\":\"FeatureCollection\",\"features\":[\n"
                          "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[11,48],"
                          "[11.25,48.5]]},\"properties\":{\"name\":\"ride.gpx\",\"file\":\"" +
                              JsonPath(gpx) + "\",\"points\":2}}\n]}\n");
}

// The same photo with another position of the same length, written with the
// same write time: only a reader that opens the file sees the change.
void ChangeUnseen(const std::u16string& file, double latitude)
{
    // Size and time are taken before the file is overwritten, as they are the values the new file
    // has to match.
    const auto entry = plat::FileEntry(file);
    ASSERT_TRUE(entry);
    const TBytes bytes = TJpegBuilder().Exif(TTiffBuilder().Gps(latitude, 11.5).Build()).Scan(16).Build();
    // With a different size the index would notice the change, and the caller would prove nothing.
    ASSERT_EQ(bytes.size(), entry->Size);
    WriteFileBytes(file, bytes);
    // The time is set last because writing the file changes it.
    plat::SetFileWriteTime(file, entry->LastWriteSeconds);
}

TEST(ScanTool, IndexAnswersForFilesItKnows)
{
    TTempDir dir;
    // The folder without a trailing separator, which would escape the quote around it on Windows.
    const std::u16string folder = dir.File(u"photos"), index = dir.File(u"index.sqlite"), out = dir.File(u"out.txt");
    plat::CreateDirectoryPath(folder);
    const std::u16string photo = folder + plat::PathSeparator() + u"p.jpg";
    WriteFileBytes(photo, TJpegBuilder().Exif(TTiffBuilder().Gps(48.5, 11.5).Build()).Scan(16).Build());
    plat::SetFileWriteTime(photo, 1600000000);
    const std::string indexed = "p.jpg\tEXIF\t48.5\t11.5\t0\t1\t-\t-\n";  // no time
    EXPECT_EQ(RunTool({u"--index", index, folder}, out).output, indexed);
    ChangeUnseen(photo, 47.5);
    // The file now says 47.5, so the old 48.5 can come only from the index. The next run, without
    // the index, shows that the file really changed.
    EXPECT_EQ(RunTool({u"--index", index, folder}, out).output, indexed);
    EXPECT_EQ(RunTool({folder}, out).output, "p.jpg\tEXIF\t47.5\t11.5\t0\t1\t-\t-\n");
    EXPECT_EQ(RunTool({u"--index"}, out).exitCode, 2);
    // An empty index name is refused like a missing one, so it does not silently mean "no index".
    EXPECT_EQ(RunTool({u"--index", u"", folder}, out).exitCode, 2);
}

#ifndef _WIN32
TEST(ScanTool, TwoScannersWritingOneIndexAtOnceLoseNothing)
{
    constexpr int PhotosPerFolder = 600;
    TTempDir dir;
    const std::u16string index = dir.File(u"index.sqlite");
    const TBytes photo = TJpegBuilder().Exif(TTiffBuilder().Gps(48.5, 11.5).Build()).Scan(16).Build();
    std::string command;
    for (const char16_t* folder : {u"one", u"two"}) {
        // Both folders hold the same names, 0.jpg to 599.jpg, with the same bytes. The index must
        // therefore tell the photos apart by their folder, or rows would overwrite each other.
        const std::u16string path = dir.File(folder) + u"/";
        plat::CreateDirectoryPath(path);
        for (int i = 0; i < PhotosPerFolder; ++i) WriteFileBytes(path + U16(std::to_string(i)) + u".jpg", photo);
        // The trailing & puts each scanner in the background, so the second starts while the first
        // may still be writing.
        command += "'" + Utf16ToUtf8(ToolPath()) + "' --index '" + Utf16ToUtf8(index) + "' '" + Utf16ToUtf8(path) +
                   "' >/dev/null & ";
    }
    // The shell's wait without arguments returns 0 whatever the scanners returned, so this checks
    // only that both have ended. The row count below shows whether anything was lost.
    ASSERT_EQ(std::system((command + "wait").c_str()), 0);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Utf16ToUtf8(index).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM facts", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    // One row for each photo: 2 × 600 = 1200.
    EXPECT_EQ(sqlite3_column_int(count, 0), 2 * PhotosPerFolder);
    // The statement has to be finalized first, because sqlite3_close refuses to close a connection
    // that still has one open.
    sqlite3_finalize(count);
    sqlite3_close(db);
}
#endif
