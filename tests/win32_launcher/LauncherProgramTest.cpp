// The launcher program end to end under Windows: exit codes, messages, the
// manifest it hands to a stand-in for Total Commander that records its
// command line, and that manifest shown by the plug-in library.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "PhotoFixtures.h"
#include "photos/uPhotoSources.h"
#include "TestSupport.h"
#include "uHostMainWindow.h"
#include "uHostSim.h"
#include "uStrings.h"
#include "uTextFiles.h"
#include "viewer/uViewerMessages.h"
#include "viewer/uViewerState.h"

namespace {

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// build/<preset>/<folder>/<name> beside build/<preset>/tests/.
std::u16string BuiltProgram(const char16_t* relative)
{
    std::u16string path = plat::ModulePath();
    for (int i = 0; i < 2; ++i) path.erase(path.find_last_of(u"\\/"));
    return path + u"\\" + relative;
}

std::u16string LauncherPath()
{
    return BuiltProgram(sizeof(void*) == 8 ? u"launcher\\PinshotListerLauncher.exe"
                                           : u"launcher\\PinshotListerLauncher32.exe");
}

// Sets (or, for nullptr, removes) an environment variable of this process,
// which the launcher inherits, for the lifetime of the object.
class TEnvironment {
public:
    TEnvironment(const wchar_t* name, const std::u16string* value) : name_(name)
    {
        wchar_t buf[32768];
        const DWORD n = GetEnvironmentVariableW(name, buf, 32768);
        had_ = n > 0 && n < 32768;
        if (had_) old_.assign(buf, n);
        SetEnvironmentVariableW(name, value ? W(*value) : nullptr);
    }
    ~TEnvironment() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }

private:
    const wchar_t* name_;
    std::wstring old_;
    bool had_ = false;
};

// Runs commandLine and returns its exit code (-1 when it could not run or did
// not end within 30 s). With pump set, this thread dispatches its window
// messages meanwhile, so that its windows answer the launcher.
int RunProcess(const std::u16string& commandLine, bool pump)
{
    STARTUPINFOW si {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi {};
    std::wstring cmd(commandLine.begin(), commandLine.end());
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    const ULONGLONG end = GetTickCount64() + 30000;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD wait = now >= end ? 0 : static_cast<DWORD>(end - now);
        const DWORD r = pump ? MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, wait, QS_ALLINPUT)
                             : WaitForSingleObject(pi.hProcess, wait);
        if (r != WAIT_OBJECT_0 + 1) break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    else GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

// s in double quotes, as the file manager writes a path (a folder keeps its
// trailing backslash in front of the closing quote).
std::u16string Quoted(const std::u16string& s) { return u"\"" + s + u"\""; }

LRESULT CALLBACK TotalCommanderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER + 50 && wParam == 1000) return 2;  // the right panel is active
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A visible top-level window brought to the foreground; its class goes with
// it, so that a later window may register the same class name.
class TForegroundWindow {
public:
    TForegroundWindow(const wchar_t* className, WNDPROC proc) : className_(className)
    {
        WNDCLASSW wc {};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
        hwnd_ = CreateWindowW(className, L"test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                              nullptr, wc.hInstance, nullptr);
        SetForegroundWindow(hwnd_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    ~TForegroundWindow()
    {
        DestroyWindow(hwnd_);
        UnregisterClassW(className_, GetModuleHandleW(nullptr));
    }
    HWND Handle() const { return hwnd_; }
    bool IsForeground() const { return GetForegroundWindow() == hwnd_; }

private:
    const wchar_t* className_;
    HWND hwnd_ = nullptr;
};

// One launcher run with its messages and the recorded start of "Total
// Commander" in a temporary folder.
struct TLauncherRun {
    TTempDir dir;
    std::u16string messages = dir.File(u"messages.txt");
    std::u16string recorded = dir.File(u"commandline.txt");
    std::u16string recorder = BuiltProgram(u"launcher\\pinshot-command-recorder.exe");
    int exitCode = -1;

    int Run(const std::vector<std::u16string>& args, bool pump = true, const std::u16string* commander = nullptr,
            bool viaCmd = false)
    {
        DeleteFileW(W(messages));
        DeleteFileW(W(recorded));
        TEnvironment m(L"PINSHOTLISTER_LAUNCHER_MESSAGES", &messages);
        TEnvironment r(L"PINSHOT_RECORDER_FILE", &recorded);
        TEnvironment c(L"COMMANDER_EXE", commander ? commander : &recorder);
        std::u16string commandLine = Quoted(LauncherPath());
        for (const auto& a : args) commandLine += u" " + Quoted(a);
        if (viaCmd) commandLine = u"cmd.exe /c \"" + commandLine + u"\"";
        exitCode = RunProcess(commandLine, pump);
        return exitCode;
    }

    // caption, icon and the message's lines; empty when none was shown.
    TLines Message() const
    {
        TLines lines;
        LoadTextLinesAuto(messages, lines);
        return lines;
    }

    // The manifest path that the recorder received after "/S=L"; waits for
    // the recorder, which the launcher does not wait for.
    std::u16string RecordedManifest() const
    {
        TLines lines;
        const auto recordedLines = [&] {
            LoadTextLinesAuto(recorded, lines);
            return !lines.empty();
        };
        if (!WaitUntil(recordedLines)) return {};
        const std::u16string& line = lines[0];
        const auto at = line.find(u"/S=L \"");
        if (at == std::u16string::npos || line.back() != u'"') return {};
        return line.substr(at + 6, line.size() - at - 7);
    }
};

std::string ManifestText(const std::u16string& manifest)
{
    const auto bytes = ReadFileBytesW(manifest);
    return std::string(bytes.begin(), bytes.end());
}

std::string Utf8(const std::u16string& s) { return Utf16ToUtf8(s); }

}  // namespace

TEST(LauncherProgram, NothingUsableShowsTheDiagnosticsAndExitsWith1)
{
    TLauncherRun run;
    EXPECT_EQ(run.Run({run.dir.File(u"missing.jpg"), u"/FALLBACK=" + run.dir.File(u"nofolder")}), 1);
    const TLines m = run.Message();
    ASSERT_GE(m.size(), 12u);
    EXPECT_EQ(Show(m[0]), "PinshotListerLauncher");
    EXPECT_EQ(Show(m[1]), "information");
    EXPECT_EQ(Show(m[2]), "No supported media files or directories were found.");
    EXPECT_EQ(Show(m[3]), "");
    EXPECT_EQ(Show(m[4]), "Received arguments:");
    EXPECT_EQ(m[5], u"  " + run.dir.File(u"missing.jpg"));
    EXPECT_EQ(Show(m[6]), "Fallback directory:");
    EXPECT_EQ(m[7], u"  " + run.dir.File(u"nofolder"));
    EXPECT_EQ(Show(m[8]), "Working directory:");
    EXPECT_EQ(Show(m[10]), "Recognized paths:");
    EXPECT_EQ(Show(m[11]), "  <none>");
}

TEST(LauncherProgram, MissingOrUnstartableCommanderExitsWith2And3)
{
    TLauncherRun run;
    const std::u16string empty;
    EXPECT_EQ(run.Run({run.dir.Path()}, true, &empty), 2);
    TLines m = run.Message();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(Show(m[1]), "error");
    EXPECT_EQ(Show(m[2]), "COMMANDER_EXE is not set.");

    const std::u16string missing = run.dir.File(u"missing.exe");
    EXPECT_EQ(run.Run({run.dir.Path()}, true, &missing), 3);
    m = run.Message();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(Show(m[0]), "PinshotListerLauncher");
    EXPECT_EQ(Show(m[1]), "error");
    EXPECT_EQ(Show(m[2]), "Total Commander could not be started.");
}

TEST(LauncherProgram, ManifestThatCannotBeCreatedExitsWith4)
{
    TLauncherRun run;
    const std::u16string noTemp = run.dir.File(u"no-such-temp") + u"\\";
    TEnvironment tmp(L"TMP", &noTemp);
    TEnvironment temp(L"TEMP", &noTemp);
    EXPECT_EQ(run.Run({run.dir.Path()}), 4);
    const TLines m = run.Message();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(Show(m[1]), "error");
    EXPECT_EQ(m[2].rfind(u"Cannot create " + noTemp, 0), 0u) << Show(m[2]);
}

TEST(LauncherProgram, StartsCommanderWithAManifestOfThePaths)
{
    TLauncherRun run;
    TForegroundWindow other(L"PinshotNotCommander", DefWindowProcW);
    const std::u16string folder = run.dir.File(u"\u65C5\u884C");  // outside the ANSI code page
    CreateDirectoryW(W(folder), nullptr);
    const std::u16string a = folder + u"\\b.jpg", b = folder + u"\\a.JPG";
    WriteFileBytes(a, Bytes("x"));
    WriteFileBytes(b, Bytes("x"));

    ASSERT_EQ(run.Run({a, b}), 0);
    const std::u16string manifest = run.RecordedManifest();
    ASSERT_FALSE(manifest.empty());
    EXPECT_EQ(Show(manifest.substr(manifest.find_last_of(u"\\") + 1, 3)), "psl");
    EXPECT_TRUE(EndsWithAscii(manifest, u".pinshotlist")) << Show(manifest);
    EXPECT_EQ(ManifestText(manifest), "\xEF\xBB\xBFPINSHOTLIST/1;SOURCE=FILE\r\n" + Utf8(a) + "\r\n" + Utf8(b) + "\r\n");
    EXPECT_TRUE(run.Message().empty());

    // A fallback folder alone, switch in capitals: the FOLDER header.
    ASSERT_EQ(run.Run({u"/FALLBACK=" + folder + u"\\"}), 0);
    EXPECT_EQ(ManifestText(run.RecordedManifest()), "\xEF\xBB\xBFPINSHOTLIST/1;SOURCE=FOLDER\r\n" + Utf8(folder) + "\r\n");
}

TEST(LauncherProgram, OriginLineOnlyForTheForegroundCommanderThatStartedIt)
{
    TLauncherRun run;
    TForegroundWindow tc(L"TTOTAL_CMD", TotalCommanderProc);
    if (!tc.IsForeground()) GTEST_SKIP() << "this display gives the test window no foreground";
    const std::u16string folder = plat::ExpandFullPath(run.dir.File(u"F"));
    CreateDirectoryW(W(folder), nullptr);
    const std::string body = "\r\n" + Utf8(folder) + "\r\n";

    // This process owns the foreground window and starts the launcher.
    ASSERT_EQ(run.Run({folder}), 0);
    const std::string origin = "PINSHOTLIST/TC=" + std::to_string(reinterpret_cast<std::uintptr_t>(tc.Handle())) +
                               ";" + std::to_string(GetCurrentProcessId()) + ";2";
    EXPECT_EQ(ManifestText(run.RecordedManifest()), "\xEF\xBB\xBFPINSHOTLIST/1;SOURCE=FOLDER\r\n" + origin + body);

    // The window does not answer within 1000 ms: no panel, no origin line.
    ASSERT_EQ(run.Run({folder}, false), 0);
    EXPECT_EQ(ManifestText(run.RecordedManifest()), "\xEF\xBB\xBFPINSHOTLIST/1;SOURCE=FOLDER" + body);

    // Started by another process (cmd.exe) than the foreground one.
    ASSERT_EQ(run.Run({folder}, true, nullptr, true), 0);
    EXPECT_EQ(ManifestText(run.RecordedManifest()), "\xEF\xBB\xBFPINSHOTLIST/1;SOURCE=FOLDER" + body);
}

// The whole way of a selection: the launcher started from the file manager's
// window, its manifest opened by the plug-in library in Lister, and the map's
// Ctrl+Shift+S answered in the panel the launcher was started from.
TEST(LauncherProgram, PluginShowsTheManifestAndTransfersToThePanelItCameFrom)
{
    TLauncherRun run;
    THostMainWindow tc;
    ASSERT_TRUE(tc.Create(400, 300, true));
    SetForegroundWindow(tc.Main());
    if (GetForegroundWindow() != tc.Main()) GTEST_SKIP() << "this display gives the test window no foreground";
    const std::u16string folder = plat::ExpandFullPath(run.dir.File(u"photos"));
    CreateDirectoryW(W(folder), nullptr);
    WritePhotoFiles(folder + u"\\", {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}, {u"c.jpg", 48.3, 11.7}});
    tc.SetFolder(2, folder, {u"a.jpg", u"b.jpg", u"c.jpg"});
    tc.ActiveSide = 2;

    ASSERT_EQ(run.Run({folder + u"\\a.jpg", folder + u"\\c.jpg"}), 0);
    const std::u16string manifest = run.RecordedManifest();
    ASSERT_FALSE(manifest.empty());

    const std::u16string plugin = Utf8ToUtf16(std::string_view(PINSHOT_PLUGIN_FILE));
    // Settings next to the library for this test only: no tile downloads.
    struct TSettings {
        std::u16string Path;
        ~TSettings() { plat::DeleteFilePath(Path); }
    } settings{plugin.substr(0, plugin.find_last_of(u"\\/") + 1) + u"PinshotLister.ini"};
    ASSERT_TRUE(WriteFileText(settings.Path, "[PinshotLister]\r\nuseTiles=0\r\n"));
    THostSim lister;
    ASSERT_TRUE(lister.LoadPlugin(plugin));
    ASSERT_TRUE(lister.CreateLister(600, 400, false));
    ASSERT_TRUE(lister.Open(manifest));
    ASSERT_TRUE(lister.WaitForLoad());
    // The library is built from the same sources: the same state layout.
    const auto* state = reinterpret_cast<const TViewerState*>(GetWindowLongPtrW(lister.Viewer(), GWLP_USERDATA));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->Photos->Count(), 2);
    EXPECT_EQ(state->TCWindow, reinterpret_cast<THandle>(tc.Main()));
    EXPECT_EQ(state->TCSide, 2);
    SendMessageW(lister.Viewer(), WM_TC_TRANSFER, 0, 0);
    EXPECT_EQ(tc.SelectedNames(2), (std::vector<std::u16string>{u"a.jpg", u"c.jpg"}));
}
