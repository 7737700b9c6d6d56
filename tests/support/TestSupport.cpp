/*
 * Gives tests their surroundings: source and sample paths, temporary folders, file writes,
 * windows, message queues and timed waits. On Windows the windows and messages are real ones owned
 * by the calling thread; elsewhere a fake window and the platform layer's list of posted messages
 * stand in. The wait helpers differ in one point that matters to callers: WaitUntil dispatches
 * pending Windows messages, while WaitLeavingMessages keeps them queued for TakePostedMessages.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <tlhelp32.h>
#endif

#include "uPlatform.h"
#include "uStrings.h"

// With a backslash separator, "/src/a" becomes "Z:\src\a", while "C:/src/a" has no leading slash
// and becomes just "C:\src\a". Otherwise only the encoding changes.
static std::u16string PlatformPath(std::string path)
{
    std::u16string out = Utf8ToUtf16(path);
    if (plat::PathSeparator() == u'\\') {
        for (auto& c : out)
            if (c == u'/') c = u'\\';
        if (!out.empty() && out[0] == u'\\') out = u"Z:" + out;  // Wine maps Z: to the Unix root
    }
    return out;
}

std::u16string SourcePath(std::string_view relative)
{
    return PlatformPath(std::string(PINSHOT_SOURCE_DIR) + "/" + std::string(relative));
}

std::u16string RealworldFolder()
{
    // Beside the main checkout, or two levels up from a worktree under wt/.
    for (const char* relative : {"../shared/realworld/", "../../shared/realworld/"}) {
        const std::u16string folder = SourcePath(relative);
        if (plat::DirectoryExists(folder)) return folder;
    }
    return std::u16string();
}

std::u16string GoProSamplesFolder()
{
    const std::u16string first = RealworldFolder();
    if (first.empty()) return first;
    // Drops the trailing separator to reach a sibling folder: ".../realworld/" becomes
    // ".../realworld3/files/".
    const auto folder = first.substr(0, first.size() - 1) + u"3" + plat::PathSeparator() + u"files" + plat::PathSeparator();
    return plat::DirectoryExists(folder) ? folder : std::u16string();
}

static std::filesystem::path FsPath(const std::u16string& p) { return std::filesystem::path(p); }

// After 100 failed attempts path_ stays empty, and File() then returns the bare name.
TTempDir::TTempDir()
{
    static std::atomic<int> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string candidate = plat::TempFolder() + u"pinshot-test-" +
                                         U16(std::to_string(rd() % 1000000)) + u"-" +
                                         U16(std::to_string(counter++));
        std::error_code ec;
        // create_directory returns true only when it made the folder, so a name that already
        // exists leads to another attempt and the destructor never removes a folder this object
        // did not create.
        if (std::filesystem::create_directory(FsPath(candidate), ec)) {
            path_ = candidate + plat::PathSeparator();
            return;
        }
    }
}

TTempDir::~TTempDir()
{
    // The error code overload keeps a failed removal, such as a file still open, from throwing out
    // of the destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(FsPath(path_), ec);
}

bool WriteFileBytes(const std::u16string& path, const std::vector<std::uint8_t>& bytes)
{
    plat::TWriteFile f;
    return f.Create(path) && f.Write(bytes.data(), bytes.size());
}

bool WriteFileText(const std::u16string& path, std::string_view text) { return WriteFileBytes(path, Bytes(text)); }

std::vector<std::uint8_t> Bytes(std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

std::string Show(std::u16string_view text) { return Utf16ToUtf8(text); }

#ifdef _WIN32
// The snapshot lists the threads of the whole system, so they are filtered by owning process.
int ThreadCount()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

TTestWindow::TTestWindow(int clientWidth, int clientHeight)
{
    // The static initializer registers the class once per process, however many windows are made.
    static const ATOM atom = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PinshotTestWindow";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    // WS_POPUP without a border makes the window size equal the client size, and without
    // WS_VISIBLE it stays hidden.
    handle_ = reinterpret_cast<plat::TWindowHandle>(CreateWindowExW(0, L"PinshotTestWindow", L"", WS_POPUP, 0, 0,
                                                                    clientWidth, clientHeight, nullptr, nullptr,
                                                                    GetModuleHandleW(nullptr), nullptr));
}

TTestWindow::~TTestWindow()
{
    if (handle_) DestroyWindow(reinterpret_cast<HWND>(handle_));
}

std::vector<plat::TPostedMessage> TakePostedMessages(plat::TWindowHandle wnd)
{
    std::vector<plat::TPostedMessage> taken;
    MSG msg;
    // Messages are removed without being dispatched, so the window procedure does not see them;
    // those below WM_APP stay queued.
    while (PeekMessageW(&msg, reinterpret_cast<HWND>(wnd), WM_APP, 0xBFFF, PM_REMOVE))
        taken.push_back({wnd, msg.message, msg.wParam, msg.lParam});
    return taken;
}

namespace {

void PumpPendingMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

void PumpMessagesFor(int ms)
{
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    // Pumps at least once, even when ms is 0.
    do {
        PumpPendingMessages();
        Sleep(1);
    } while (GetTickCount64() < end);
}

int RunWithOutput(const std::u16string& commandLine, const std::u16string& outputFile)
{
    // The output handle must be inheritable, and CreateProcessW must be told to inherit handles,
    // for the child to write to it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(reinterpret_cast<const wchar_t*>(outputFile.c_str()), GENERIC_WRITE, FILE_SHARE_READ,
                             &inherit, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return -1;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may modify the command line in place, so it gets a writable copy.
    std::wstring cmd(commandLine.begin(), commandLine.end());
    const BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The child holds its own inherited handle, so this one can go whether or not the start
    // succeeded.
    CloseHandle(out);
    if (!started) return -1;
    DWORD code = static_cast<DWORD>(-1);
    // On a timeout code keeps its initial -1; 99 is only the exit code given to the terminated
    // process.
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    else GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}
#else
TTestWindow::TTestWindow(int clientWidth, int clientHeight)
{
    fake_.ClientWidth = clientWidth;
    fake_.ClientHeight = clientHeight;
    fake_.WindowHeight = clientHeight;
    // The handle is the address of the member fake_, so it is valid only as long as this object;
    // copying is deleted.
    handle_ = reinterpret_cast<plat::TWindowHandle>(&fake_);
}

TTestWindow::~TTestWindow() = default;

std::vector<plat::TPostedMessage> TakePostedMessages(plat::TWindowHandle wnd)
{
    std::vector<plat::TPostedMessage> taken;
    for (const auto& m : plat::TakePostedMessages())  // messages for other windows are dropped
        if (m.Wnd == wnd) taken.push_back(m);
    return taken;
}
#endif

bool WaitLeavingMessages(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
#ifdef _WIN32
        // Dispatching between checks lets done() depend on work that a window procedure of this
        // thread performs.
        PumpPendingMessages();
#endif
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
