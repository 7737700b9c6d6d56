/*
 * Checks how launcher arguments become the list of paths handed to the viewer. Single paths are
 * normalised first, then whole argument lists are expanded, with folders and media files taken as
 * they are and list files replaced by their lines. Further tests cover the fallback folder,
 * splitting a raw command line, the header lines put before the result and the diagnostic text.
 * Most work on real files in a temporary folder, because the outcome depends on what exists on
 * disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Fixtures.h"
#include "photos/uPhotoSources.h"
#include "TestSupport.h"
#include "uLauncherInputs.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

// A string rather than a character, so the paths below can be joined with + and the same tables
// serve either separator.
const std::u16string Sep(1, plat::PathSeparator());

// Sets the current directory for the lifetime of the object.
class TCurrentDirectory {
public:
    // The old directory is saved in the initialiser, before the body changes it. If the change
    // throws, no destructor runs, and none is needed.
    explicit TCurrentDirectory(const std::u16string& path) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(std::filesystem::path(path));
    }
    ~TCurrentDirectory() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

// Removes one separator at most and leaves an empty path alone.
std::u16string WithoutTrailingSeparator(std::u16string path)
{
    if (!path.empty() && path.back() == plat::PathSeparator()) path.pop_back();
    return path;
}

// "/" here, the drive root of the temporary folder ("C:\") on Windows.
std::u16string RootOf(const std::u16string& path) { return Sep == u"/" ? u"/" : path.substr(0, 3); }

// Turns the list into narrow strings, so that whole lists compare with == and a failure prints
// readable paths.
std::vector<std::string> Shown(const TStringList& list)
{
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(Show(s));
    return out;
}

}  // namespace

TEST(LauncherInputs, AddDestinationNormalisesOnePath)
{
    TTempDir dir;
    // Expected values are built from the expanded path, since results come back in that form.
    const std::u16string base = plat::ExpandFullPath(WithoutTrailingSeparator(dir.Path()));
    const std::u16string photos = base + Sep + u"Photos";
    plat::CreateDirectoryPath(photos);
    // Relative cases such as "a.jpg" resolve against this folder. Declared after dir, it is
    // destroyed first, so the process has left the folder before dir goes.
    TCurrentDirectory cd(photos);
    const std::u16string root = RootOf(base);
    // A ".." at the very end is dropped, not resolved: Photos/sub/.. gives Photos/sub. Inside a
    // path it is resolved, so Photos/./x/../y gives Photos/y. Blanks, tabs and line ends around a
    // path are trimmed and a trailing separator goes, except at the root, which needs it.
    const struct {
        std::u16string path;
        std::u16string expected;  // empty: nothing appended
    } cases[] = {
        {photos + Sep, photos},
        {u"  " + photos + u"\t\r", photos},
        {photos + Sep + u"..", photos},
        {photos + Sep + u".." + Sep, photos},
        {photos + Sep + u"sub" + Sep + u"..", photos + Sep + u"sub"},
        {photos + Sep + u"." + Sep + u"x" + Sep + u".." + Sep + u"y", photos + Sep + u"y"},
        {u"a.jpg", photos + Sep + u"a.jpg"},
        {u"..", photos},
        {u"." + Sep, photos},
        {root, root},
        {root + u"..", root},
        {u" \t ", u""},
        {Sep, root},
        {u"\u6771\u4EAC", photos + Sep + u"\u6771\u4EAC"},
    };
    for (const auto& c : cases) {
        // AddDestination appends, so each case needs a list of its own.
        TStringList dst;
        AddDestination(c.path, dst);
        EXPECT_EQ(Shown(dst), c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{Show(c.expected)})
            << "path " << Show(c.path);
    }
}

TEST(LauncherInputs, ArgumentsGiveFoldersMediaFilesAndListFileLines)
{
    TTempDir dir;
    const std::u16string folder = plat::ExpandFullPath(dir.File(u"Trip"));
    plat::CreateDirectoryPath(folder);
    const std::u16string photo = plat::ExpandFullPath(dir.File(u"\u00C4pfel.JPG"));
    // The content is no image, so the file can pass as a photo only by its name, here with a
    // non-ASCII letter and an upper-case extension.
    WriteFileBytes(photo, Bytes("x"));
    // Track files are viewed themselves, never read as lists of paths.
    TStringList tracks;
    // Each holds a line that looks like a path. Were a track file read as a list, that line would
    // turn up in the result instead of the file.
    for (const char16_t* name : {u"a.gpx", u"b.KML", u"c.GeoJSON"}) {
        SaveTextLinesUTF8(dir.File(name), {u"X:" + Sep + u"not-a-destination"});
        tracks.push_back(plat::ExpandFullPath(dir.File(name)));
    }
    WriteFileBytes(dir.File(u"a.gif"), Bytes("x"));  // neither media nor a useful list
    // Without drive letters these count as relative paths, so the expectation below expands them
    // as well.
    const std::u16string listA = u"X:" + Sep + u"A", listB = u"X:" + Sep + u"B" + Sep + u"x.png";
    // Empty lines, blank lines and the manifest header must yield no entry, leaving the two paths.
    SaveTextLinesUTF8(dir.File(u"list.txt"), {listA, u"", u"  ", std::u16string(ManifestFileHeader), listB});
    SaveTextLinesUTF8(dir.File(u"m.pinshotlist"),
                      {std::u16string(ManifestFolderHeader), u"PINSHOTLIST/TC=1;2;1", folder + Sep});

    TStringList dst;
    CollectLauncherInputs({folder + Sep, u"", photo, dir.File(u"list.txt"), dir.File(u"missing.jpg"), folder,
                           dir.File(u"m.pinshotlist")},
                          dst);
    // Order is kept and duplicates stay: the folder appears three times, twice as an argument and
    // once from the manifest. The empty argument and the missing photo give nothing, while lines
    // of a list are taken without checking that they exist.
    EXPECT_EQ(Shown(dst), Shown({folder, photo, plat::ExpandFullPath(listA), plat::ExpandFullPath(listB), folder,
                                 folder}));
    dst.clear();
    CollectLauncherInputs(tracks, dst);
    EXPECT_EQ(Shown(dst), Shown(tracks));

    // Any other existing file is a list file: its line "x" is a destination.
    dst.clear();
    CollectLauncherInputs({dir.File(u"a.gif")}, dst);
    EXPECT_EQ(dst.size(), 1u);
}

TEST(LauncherInputs, ListFilesOfEveryEncoding)
{
    TTempDir dir;
    const std::u16string entry = plat::ExpandFullPath(dir.File(u"\u5BCC\u58EB.jpg"));
    // The three lists also differ in their line ends: CR LF here, LF and a lone CR below. None may
    // leave a character on the path or add an empty entry.
    std::u16string text = u"\uFEFF" + entry + u"\r\n";
    TBytes utf16;
    for (char16_t c : text) {
        // Low byte first, so U+5BCC is written as CC 5B and the mark at the start as FF FE.
        utf16.push_back(static_cast<std::uint8_t>(c & 0xFF));
        utf16.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    WriteFileBytes(dir.File(u"utf16.lst"), utf16);
    const std::string utf8 = Utf16ToUtf8(entry);
    WriteFileText(dir.File(u"utf8.lst"), utf8 + "\n");
    WriteFileText(dir.File(u"bom.lst"), "\xEF\xBB\xBF" + utf8 + "\r");
    for (const char16_t* list : {u"utf16.lst", u"utf8.lst", u"bom.lst"}) {
        TStringList dst;
        CollectLauncherInputs({dir.File(list)}, dst);
        EXPECT_EQ(Shown(dst), Shown({entry})) << Show(list);
    }
}

TEST(LauncherInputs, FallbackFolderOnlyWhenNothingWasFound)
{
    TTempDir dir;
    const std::u16string folder = plat::ExpandFullPath(dir.File(u"F"));
    plat::CreateDirectoryPath(folder);
    WriteFileBytes(dir.File(u"p.jpg"), Bytes("x"));

    TStringList dst;
    // The fallback is normalised like any argument and loses its trailing separator.
    CollectLauncherInputsWithFallback({}, dst, folder + Sep);
    EXPECT_EQ(Shown(dst), Shown({folder}));
    dst.clear();
    // The argument and the fallback are both missing on disk, so nothing is added.
    CollectLauncherInputsWithFallback({dir.File(u"missing")}, dst, dir.File(u"missing-fallback"));
    EXPECT_TRUE(dst.empty());
    // The list is still empty from the step above; the photo alone fills it, and the existing
    // fallback folder stays out.
    CollectLauncherInputsWithFallback({dir.File(u"p.jpg")}, dst, folder);
    EXPECT_EQ(Shown(dst), Shown({plat::ExpandFullPath(dir.File(u"p.jpg"))}));
}

TEST(LauncherInputs, CommandLineSplitsAtBlanksAndGroupsInQuotes)
{
    // The first word is the program and is left out of the result. A backslash before a quote is
    // an ordinary character here, unlike in the usual C runtime rules, where it would escape the
    // quote. Quotes may open within a word, "" gives an empty argument, and an unclosed quote runs
    // to the end.
    const struct {
        const char16_t* CommandLine;
        std::vector<std::string> Arguments;
    } cases[] = {
        // A folder from "%P" ends in a backslash; it must not swallow the closing quote.
        {u"\"C:\\Tools\\L.exe\" \"C:\\Photos\\\" \"D:\\b.jpg\"", {"C:\\Photos\\", "D:\\b.jpg"}},
        {u"L.exe  a\tb   \"c d\"", {"a", "b", "c d"}},
        {u"L.exe x\"y z\"w \"\" \\\\server\\share\\", {"xy zw", "", "\\\\server\\share\\"}},
        {u"L.exe \"open quote to the end", {"open quote to the end"}},
        {u"L.exe", {}},
        {u"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Shown(SplitCommandLine(c.CommandLine)), c.Arguments) << Show(c.CommandLine);
}

TEST(LauncherInputs, FallbackSwitchInAnyCaseLastOneWins)
{
    TStringList arguments;
    std::u16string fallback;
    // Only "/fallback=" is the switch. The bare word and "/fallbackX=c" stay ordinary arguments,
    // and the value keeps its case and its trailing backslash.
    SplitLauncherArguments({u"a.jpg", u"/fallback=C:\\one", u"/fallback", u"b", u"/FALLBACK=C:\\Two\\", u"/fallbackX=c"},
                           arguments, fallback);
    EXPECT_EQ(Shown(arguments), (std::vector<std::string>{"a.jpg", "/fallback", "b", "/fallbackX=c"}));
    EXPECT_EQ(Show(fallback), "C:\\Two\\");
    // Both outputs still hold the earlier results, so this also shows that they are replaced, not
    // added to.
    SplitLauncherArguments({u"/Fallback="}, arguments, fallback);
    EXPECT_TRUE(arguments.empty());
    EXPECT_TRUE(fallback.empty());
}

TEST(LauncherInputs, HeaderAndOriginLines)
{
    TTempDir dir;
    const std::u16string folder = plat::ExpandFullPath(dir.File(u"F"));
    plat::CreateDirectoryPath(folder);
    const std::u16string file = dir.File(u"p.jpg");
    const std::string folderHeader = "PINSHOTLIST/1;SOURCE=FOLDER", fileHeader = "PINSHOTLIST/1;SOURCE=FILE";
    // The folder header needs exactly one entry that is an existing folder; anything else gets the
    // file header. The origin line appears only with a window, a process and side 1 or 2. The
    // largest 32-bit values must be printed unsigned, not as -1.
    const struct {
        const char* name;
        TStringList dst;
        plat::TWindowHandle window;
        std::uint32_t pid, side;
        std::vector<std::string> head;
    } cases[] = {
        {"one folder", {folder}, 658, 812, 1, {folderHeader, "PINSHOTLIST/TC=658;812;1"}},
        {"one file", {file}, 658, 812, 2, {fileHeader, "PINSHOTLIST/TC=658;812;2"}},
        {"two folders", {folder, folder}, 0, 0, 0, {fileHeader}},
        {"folder and file", {folder, file}, 0, 0, 0, {fileHeader}},
        {"missing folder", {dir.File(u"none")}, 0, 0, 0, {fileHeader}},
        {"no window", {file}, 0, 812, 1, {fileHeader}},
        {"no process", {file}, 658, 0, 1, {fileHeader}},
        {"side 0", {file}, 658, 812, 0, {fileHeader}},
        {"side 3", {file}, 658, 812, 3, {fileHeader}},
        {"large handle", {file}, static_cast<plat::TWindowHandle>(4294967295u), 4294967295u, 2,
         {fileHeader, "PINSHOTLIST/TC=4294967295;4294967295;2"}},
    };
    for (const auto& c : cases) {
        TStringList dst = c.dst;
        InsertManifestHeader(dst, c.window, c.pid, c.side);
        // Stops the test on a wrong size, since the iterators below would otherwise run past the
        // end.
        ASSERT_EQ(dst.size(), c.dst.size() + c.head.size()) << c.name;
        EXPECT_EQ(Shown(TStringList(dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(c.head.size()))), c.head)
            << c.name;
        // Behind the header lines the original entries must follow unchanged.
        EXPECT_EQ(Shown(TStringList(dst.begin() + static_cast<std::ptrdiff_t>(c.head.size()), dst.end())),
                  Shown(c.dst))
            << c.name;
    }
}

TEST(LauncherInputs, DiagnosticsListEverySection)
{
    TTempDir dir;
    TCurrentDirectory cd(dir.Path());
    const std::string cwd = Show(plat::ExpandFullPath(u"."));
    EXPECT_EQ(Show(InputDiagnostics({}, {}, u"")),
              "Received arguments:\r\n  <none>\r\nFallback directory:\r\n  <none>\r\nWorking directory:\r\n  " + cwd +
                  "\r\nRecognized paths:\r\n  <none>");
    EXPECT_EQ(Show(InputDiagnostics({u"a b", u"\u00E4"}, {u"C:\\x"}, u"D:\\f")),
              "Received arguments:\r\n  a b\r\n  \xC3\xA4\r\nFallback directory:\r\n  D:\\f\r\nWorking directory:\r\n  " +
                  cwd + "\r\nRecognized paths:\r\n  C:\\x\r\n");
}
