// The host simulator program as ./run.sh starts it: the Lister window beside
// the main window, whose left panel follows the map's Ctrl+Shift+S.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "TestSupport.h"
#include "ViewerFixture.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

const std::u16string PluginFile = Utf8ToUtf16(std::string_view(PINSHOT_PLUGIN_FILE));

std::u16string PluginFolder() { return PluginFile.substr(0, PluginFile.find_last_of(u"\\/") + 1); }

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Runs commandLine with its standard output written to outputFile; the exit
// code, or -1 when it could not run or did not end within 60 s.
int RunWithOutput(const std::u16string& commandLine, const std::u16string& outputFile)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(W(outputFile), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return -1;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi{};
    std::wstring cmd(commandLine.begin(), commandLine.end());
    const BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(out);
    if (!started) return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    else GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

TEST(SimulatorProgram, CtrlShiftSSelectsTheMapsPhotosInTheLeftPanel)
{
    ASSERT_TRUE(WriteFileText(PluginFolder() + u"PinshotLister.ini", "[PinshotLister]\r\nuseTiles=0\r\n"));
    TTempDir dir, out;
    WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}, {u"none.jpg", 0, 0, false}});
    ASSERT_TRUE(WriteFileText(dir.File(u"notes.txt"), "no media"));
    const std::u16string folder = dir.Path().substr(0, dir.Path().size() - 1);
    const std::u16string commandLine = u"\"" + PluginFolder() + u"PinshotHostSim.exe\" --plugin \"" + PluginFile +
                                       u"\" --wait 0 --screenshot \"" + out.File(u"map.png") +
                                       u"\" --host-screenshot \"" + out.File(u"host.png") + u"\" \"" + folder + u"\"";
    const std::u16string output = out.File(u"output.txt");
    EXPECT_EQ(RunWithOutput(commandLine, output), 0);
    plat::DeleteFilePath(PluginFolder() + u"PinshotLister.ini");

    TLines lines;
    LoadTextLinesAuto(output, lines);
    const TLines expected = {folder + u": 3 photos, 2 with position (EXIF 2)",
                             u"left panel " + folder + u": 2 of 4 entries selected by Ctrl+Shift+S"};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(plat::FileExists(out.File(u"map.png")));
    EXPECT_TRUE(plat::FileExists(out.File(u"host.png")));
}

}  // namespace
