// The host simulator program as ./run.sh starts it: the Lister window beside
// the main window, whose left panel follows the map's Ctrl+Shift+S.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "TestSupport.h"
#include "uStrings.h"
#include "uTextFiles.h"
#include "ViewerFixture.h"

namespace {

// Runs the host simulator as a separate process over a small folder, then checks its exit code,
// its captured output and the two screenshots. The settings file beside the plug-in must exist
// before the start and is removed before the results are examined.
const std::u16string PluginFile = Utf8ToUtf16(std::string_view(PINSHOT_PLUGIN_FILE));

// Keeps the trailing separator, so file names can be appended directly.
std::u16string PluginFolder() { return PluginFile.substr(0, PluginFile.find_last_of(u"\\/") + 1); }

TEST(SimulatorProgram, CtrlShiftSSelectsTheMapsPhotosInTheLeftPanel)
{
    ASSERT_TRUE(WriteFileText(PluginFolder() + u"PinshotLister.ini", "[PinshotLister]\r\nuseTiles=0\r\n"));
    // Results go to a folder of their own, as they would otherwise count as entries of the listed
    // one.
    TTempDir dir, out;
    WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}, {u"none.jpg", 0, 0, false}});
    ASSERT_TRUE(WriteFileText(dir.File(u"notes.txt"), "no media"));
    // Drops the trailing separator: a backslash before the closing quote would escape it on the
    // command line.
    const std::u16string folder = dir.Path().substr(0, dir.Path().size() - 1);
    const std::u16string commandLine = u"\"" + PluginFolder() + u"PinshotHostSim.exe\" --plugin \"" + PluginFile +
                                       u"\" --wait 0 --screenshot \"" + out.File(u"map.png") +
                                       u"\" --host-screenshot \"" + out.File(u"host.png") + u"\" \"" + folder + u"\"";
    const std::u16string output = out.File(u"output.txt");
    EXPECT_EQ(RunWithOutput(commandLine, output), 0);
    plat::DeleteFilePath(PluginFolder() + u"PinshotLister.ini");

    TLines lines;
    LoadTextLinesAuto(output, lines);
    // Three photos and notes.txt make four entries; none.jpg has no position, so two are selected.
    const TLines expected = {folder + u": 3 photos, 2 with position (EXIF 2)",
                             u"left panel " + folder + u": 2 of 4 entries selected by Ctrl+Shift+S"};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(plat::FileExists(out.File(u"map.png")));
    EXPECT_TRUE(plat::FileExists(out.File(u"host.png")));
}

}  // namespace
