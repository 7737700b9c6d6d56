// Helpers shared by the test programs: paths of the source tree and of the
// real-world sample files, temporary folders, whole-file writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/uOptions.h"
#include "uPlatform.h"

// Path of a file in the source tree, in the platform's form (Z:\... under Wine).
std::u16string SourcePath(std::string_view relative);
// The folder of real camera files beside the project, with a trailing separator;
// empty when it is absent.
std::u16string RealworldFolder();
// The files of the third set (GoPro telemetry), with a trailing separator; empty when absent.
std::u16string GoProSamplesFolder();

// A fresh folder under the temporary folder, removed with its content.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::u16string& Path() const { return path_; }  // with a trailing separator
    std::u16string File(std::u16string_view name) const { return path_ + std::u16string(name); }

private:
    std::u16string path_;
};

// A window with a given client size for geometry code: a hidden real window
// on Windows, a TFakeWindow elsewhere.
class TTestWindow {
public:
    TTestWindow(int clientWidth, int clientHeight);
    ~TTestWindow();
    TTestWindow(const TTestWindow&) = delete;
    TTestWindow& operator=(const TTestWindow&) = delete;

    plat::TWindowHandle Handle() const { return handle_; }

private:
    plat::TFakeWindow fake_;
    plat::TWindowHandle handle_ = 0;
};

// The application messages (WM_APP and up) posted to wnd, a TTestWindow of
// this thread, and not taken yet, oldest first. POSIX drops those posted to
// other windows.
std::vector<plat::TPostedMessage> TakePostedMessages(plat::TWindowHandle wnd);

bool WriteFileBytes(const std::u16string& path, const std::vector<std::uint8_t>& bytes);
bool WriteFileText(const std::u16string& path, std::string_view text);
std::vector<std::uint8_t> Bytes(std::string_view text);
// Readable form of a UTF-16 string for failure messages.
std::string Show(std::u16string_view text);

// Waits until done() holds, at most timeoutMs; on Windows this thread's window
// messages are handled meanwhile. A hang detector, not a timing check: false
// only when the time ran out.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// The same, leaving this thread's messages in its queue (for tests that look
// at what was posted).
bool WaitLeavingMessages(const std::function<bool()>& done, int timeoutMs = 10000);

#ifdef _WIN32
// Threads of this process alive now; -1 when they cannot be counted.
int ThreadCount();
// Handles this thread's window messages for ms milliseconds.
void PumpMessagesFor(int ms);
// Runs commandLine with its standard output and error written to outputFile;
// the exit code, or -1 when it could not start or did not end within 60 s.
int RunWithOutput(const std::u16string& commandLine, const std::u16string& outputFile);
#endif
