// PinshotListerLauncher: started by Total Commander with the user's selection
// (files, folders, list files, "/fallback=FOLDER"). Writes the usable paths
// into a temporary ".pinshotlist" manifest, with the calling Total Commander
// window and panel when that Total Commander started it, and starts the
// executable named by COMMANDER_EXE with "/S=L" so that Lister shows the
// manifest.
//
// Exit codes: 0 started, 1 nothing usable found, 2 COMMANDER_EXE not set,
// 3 Total Commander could not be started, 4 the manifest could not be created,
// 5 an unexpected failure (such as running out of memory).
//
// Messages go to message boxes without owner; when the environment variable
// PINSHOTLISTER_LAUNCHER_MESSAGES names a file, they are written there instead
// (caption, icon and text as UTF-8 lines), so that tests never block.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "photos/uPhotoSources.h"
#include "uLauncherInputs.h"
#include "uStrings.h"
#include "uTCProtocol.h"
#include "uTextFiles.h"
#include "uWinText.h"

namespace {

constexpr int ExitSuccess = 0;
constexpr int ExitNothingFound = 1;
constexpr int ExitCommanderNotSet = 2;
constexpr int ExitCommanderNotStarted = 3;
constexpr int ExitManifestNotCreated = 4;
constexpr int ExitUnexpectedFailure = 5;

constexpr wchar_t Caption[] = L"PinshotListerLauncher";


// The value of an environment variable; empty when it is missing.
std::u16string Environment(const wchar_t* name)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring buf(size, L'\0');
    const DWORD n = GetEnvironmentVariableW(name, buf.data(), size);
    return n == 0 || n >= size ? std::u16string() : U16String(buf.c_str(), n);
}

void ShowMessage(const std::u16string& text, UINT icon)
{
    const std::u16string file = Environment(L"PINSHOTLISTER_LAUNCHER_MESSAGES");
    if (file.empty()) {
        MessageBoxW(nullptr, WideText(text), Caption, MB_OK | icon);
        return;
    }
    try {
        SaveTextLinesUTF8(file, {U16String(Caption), icon == MB_ICONERROR ? u"error" : u"information", text});
    } catch (const ECannotCreate&) {
    }
}

// The launcher's form of the platform's basic process information.
struct TBasicProcessInformation {
    LONG ExitStatus;
    PVOID PebBaseAddress;
    ULONG_PTR AffinityMask;
    LONG BasePriority;
    ULONG_PTR ProcessId;
    ULONG_PTR ParentId;  // InheritedFromUniqueProcessId
};
using TNtQueryInformationProcess = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// The id of the process that started this one; 0 when it cannot be queried.
DWORD ParentProcessId()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto query = ntdll ? reinterpret_cast<TNtQueryInformationProcess>(
                                   reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")))
                             : nullptr;
    TBasicProcessInformation info {};
    if (!query || query(GetCurrentProcess(), 0, &info, sizeof info, nullptr) < 0) return 0;
    return static_cast<DWORD>(info.ParentId);
}

struct TOrigin {
    HWND TCWindow = nullptr;
    DWORD TCPid = 0;
    DWORD Side = 0;
};

// The foreground Total Commander main window and, when that Total Commander
// started the launcher, its active panel.
TOrigin CallingTotalCommander()
{
    TOrigin o;
    const HWND window = GetForegroundWindow();
    wchar_t className[TCClassNameChars];
    if (!window || GetClassNameW(window, className, TCClassNameChars) == 0 || !SameTextAscii(U16String(className), TCWindowClass))
        return o;
    o.TCWindow = window;
    GetWindowThreadProcessId(window, &o.TCPid);
    if (ParentProcessId() != o.TCPid) return o;
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, WM_TC_QUERY, TCQueryActiveSide, 0, SMTO_ABORTIFHUNG, TCQueryTimeoutMs, &answer) &&
        answer <= 0xFFFFFFFF)
        o.Side = static_cast<DWORD>(answer);
    return o;
}

// A fresh psl*.tmp file of the temporary folder renamed to .pinshotlist; empty
// when no file can be created there.
std::u16string TempManifestName()
{
    wchar_t folder[MAX_PATH];
    wchar_t name[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH || GetTempFileNameW(folder, L"psl", 0, name) == 0) return {};
    const std::u16string temp = U16String(name);
    const std::u16string manifest = temp.substr(0, temp.rfind(u'.')) + ManifestExtension;
    if (!MoveFileExW(WideText(temp), WideText(manifest), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(WideText(temp));
        return {};
    }
    return manifest;
}

std::u16string TempFolderText()
{
    wchar_t folder[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    return n == 0 || n >= MAX_PATH ? std::u16string(u"the temporary folder") : U16String(folder);
}

int RunLauncher()
{
    const TOrigin origin = CallingTotalCommander();

    TStringList arguments;
    std::u16string fallbackDirectory;
    SplitLauncherArguments(SplitCommandLine(U16Text(GetCommandLineW())), arguments, fallbackDirectory);

    TStringList dst;
    CollectLauncherInputsWithFallback(arguments, dst, fallbackDirectory);
    if (dst.empty()) {
        ShowMessage(u"No supported media files or directories were found.\r\n\r\n" +
                        InputDiagnostics(arguments, dst, fallbackDirectory),
                    MB_ICONINFORMATION);
        return ExitNothingFound;
    }

    InsertManifestHeader(dst, reinterpret_cast<plat::TWindowHandle>(origin.TCWindow), origin.TCPid, origin.Side);
    const std::u16string manifest = TempManifestName();
    try {
        if (manifest.empty()) throw ECannotCreate(TempFolderText() + u"psl*" + ManifestExtension);
        SaveTextLinesUTF8(manifest, dst);
    } catch (const ECannotCreate& e) {
        ShowMessage(e.Message, MB_ICONERROR);
        return ExitManifestNotCreated;
    }

    const std::u16string commander = Environment(WideText(TCExecutableVariable));
    if (commander.empty()) {
        ShowMessage(u"COMMANDER_EXE is not set.", MB_ICONERROR);
        return ExitCommanderNotSet;
    }
    const std::u16string params = TCOpenInViewerSwitch + (u" \"" + manifest + u"\"");
    const HINSTANCE started = ShellExecuteW(nullptr, L"open", WideText(commander), WideText(params), nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(started) <= 32) {
        ShowMessage(u"Total Commander could not be started.", MB_ICONERROR);
        return ExitCommanderNotStarted;
    }
    return ExitSuccess;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // ShellExecuteW may hand the start to shell extensions, which want COM.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int code = ExitUnexpectedFailure;
    try {
        code = RunLauncher();
    } catch (...) {
        // Out of memory or a fault of ours: no message box, which could fail the same way.
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return code;
}
