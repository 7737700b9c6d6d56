// The narrow operating-system layer shared by the plug-in, the launcher, the
// tests and the tools. Two implementations: uPlatformWin32.cpp (the real one)
// and uPlatformPosix.cpp (native tests, benchmarks, fuzzers). Paths are UTF-16;
// the POSIX side converts them to UTF-8 and accepts both separators.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- files -------------------------------------------------------------

// A file opened for reading with read and write sharing. Move-only; closes in
// its destructor. Every read adds to BytesRead() so tests can show how much of
// a file a reader touched.
class TReadFile {
public:
    TReadFile() = default;
    ~TReadFile();
    TReadFile(TReadFile&& other) noexcept;
    TReadFile& operator=(TReadFile&& other) noexcept;
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;

    // Opens an existing file; false when it cannot be opened.
    bool Open(const std::u16string& path);
    bool IsOpen() const;
    // 64-bit size; nullopt when the query fails.
    std::optional<std::uint64_t> Size() const;
    // Reads up to count bytes at offset; returns the number read (0 on failure
    // or at the end of the file).
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count);

private:
    std::intptr_t handle_ = -1;
};

// A file created (replacing an existing one) for writing with no sharing.
class TWriteFile {
public:
    TWriteFile() = default;
    ~TWriteFile();
    TWriteFile(const TWriteFile&) = delete;
    TWriteFile& operator=(const TWriteFile&) = delete;

    bool Create(const std::u16string& path);
    bool Write(const void* data, std::size_t count);

private:
    std::intptr_t handle_ = -1;
};

// Total bytes delivered by TReadFile::ReadAt in this process.
std::uint64_t BytesRead();
// Lookups by path in this process (TReadFile::Open, FileExists,
// DirectoryExists, FileEntry, EnumerateDirectory), so tests can show which
// checks touch the file system.
std::uint64_t PathLookups();
// Files opened by TReadFile::Open in this process, so tests can show that a
// load took its answers from elsewhere.
std::uint64_t FileOpens();

bool FileExists(const std::u16string& path);       // an existing file, not a folder
bool DirectoryExists(const std::u16string& path);
bool DeleteFilePath(const std::u16string& path);
bool RenameFilePath(const std::u16string& from, const std::u16string& to);  // replaces `to`
bool CreateDirectoryPath(const std::u16string& path);  // true when it exists afterwards
// Sets the file's last-write time to seconds since 1970-01-01 UTC.
bool SetFileWriteTime(const std::u16string& path, std::int64_t seconds);

struct TDirEntry {
    std::u16string Name;           // name only, no folder
    bool IsDirectory = false;
    std::uint64_t Size = 0;
    std::uint32_t LastWriteFat = 0;  // packed FAT date (high 16 bits) and time (low 16 bits)
    std::int64_t LastWriteSeconds = 0;  // seconds since 1970-01-01 UTC
    std::int64_t LastWriteTime = 0;     // 100-ns units since 1970-01-01 UTC, as fine as the file system keeps it
};
// Calls visit for each entry of folder (without "." and ".."), in the order the
// system enumerates them; visit returns false to stop. False when the folder
// cannot be enumerated.
bool EnumerateDirectory(const std::u16string& folder,
                        const std::function<bool(const TDirEntry&)>& visit);
// The entry of one file or folder by its path, as a listing would give it;
// nullopt when there is none. Opens nothing.
std::optional<TDirEntry> FileEntry(const std::u16string& path);
// path as the file system compares names, for keys that must match when the
// system would open the same file: upper-cased on Windows (the mapping of
// CompareOrdinalIgnoreCase), unchanged elsewhere (case-sensitive names).
std::u16string FoldPathCase(std::u16string_view path);

// Full path of path (relative names against the current directory, "." and
// ".." folded). Empty on failure.
std::u16string ExpandFullPath(const std::u16string& path);
// The user's temporary folder with a trailing separator.
std::u16string TempFolder();
// The user's local application data folder ("LOCALAPPDATA") with a trailing
// separator; empty when the environment does not name one.
std::u16string LocalAppDataFolder();
// Full file name of the module (DLL or program) that contains this code.
std::u16string ModulePath();
// Folder separator of the platform: '\\' on Windows, '/' elsewhere.
char16_t PathSeparator();
// True when the drive of root ("c:\\") is a fixed, removable, optical or RAM
// disk (Windows: GetDriveTypeW); elsewhere always.
bool IsLocalDrive(const std::u16string& root);

// ---- text --------------------------------------------------------------

// Bytes in the system's ANSI code page as UTF-16 (Windows: CP_ACP; elsewhere
// Windows-1252). Empty when the conversion fails.
std::u16string AnsiToUtf16(const std::uint8_t* bytes, std::size_t count);
// Ordinal comparison ignoring case: UTF-16 units compared after a simple
// upper-case mapping, without locale rules or normalisation. -1, 0 or +1;
// -2 when the comparison itself fails. Windows: CompareStringOrdinal; elsewhere
// a fixed mapping of the Latin, Greek and Cyrillic letters.
int CompareOrdinalIgnoreCase(std::u16string_view a, std::u16string_view b);

// ---- INI files (Windows private-profile semantics) ----------------------

// Integer read: a missing or empty key yields def; otherwise the number in the
// platform's profile reader's reading of the text.
std::int32_t IniReadInt(const std::u16string& file, const std::u16string& section,
                        const std::u16string& key, std::int32_t def);
// String read with a buffer of bufferChars characters (so at most
// bufferChars - 1 characters come back); a missing key yields def.
std::u16string IniReadString(const std::u16string& file, const std::u16string& section,
                             const std::u16string& key, const std::u16string& def,
                             std::size_t bufferChars);
// How a write ended: written; denied for good (access denied or
// write-protected: the file, folder or medium does not let this user write);
// or failed otherwise (for example another program holds the file a moment).
enum class TWriteResult { Written, Denied, Failed };
// Writes key = value; a nullopt value deletes the key. Creates the file when
// needed.
TWriteResult IniWriteString(const std::u16string& file, const std::u16string& section,
                            const std::u16string& key, const std::optional<std::u16string>& value);

// ---- time and threads --------------------------------------------------

std::uint64_t TickCount();  // milliseconds since an arbitrary start
// The system's current offset of local time from UTC, minutes (east positive).
std::int32_t LocalUtcOffsetMinutes();

// A thread with a chosen stack size. Move-only; the destructor joins.
class TThread {
public:
    TThread() = default;
    ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts body on a new thread; false when the thread cannot be created.
    bool Start(std::function<void()> body, std::size_t stackSize);
    void Join();
    bool Running() const { return started_; }

private:
    std::function<void()> body_;
    std::intptr_t handle_ = 0;
    bool started_ = false;
};

// Starts body on a thread nobody joins. On Windows the thread holds a
// reference to the module that contains this code and releases it as it ends
// (FreeLibraryAndExitThread), so the DLL stays mapped while the thread runs.
// Exceptions end the thread, never the process. False when it cannot start.
bool StartDetachedThread(std::function<void()> body, std::size_t stackSize);

// ---- bitmaps -----------------------------------------------------------

// An opaque 32-bit bitmap handle: an HBITMAP (DIB section) on Windows, a heap
// pixel buffer elsewhere. 0 means none.
using TBitmapHandle = std::uintptr_t;

// Creates a 32-bit top-down BGRA bitmap of width x height and copies pixels
// (width * height values, row by row from the top) into it; 0 on failure.
TBitmapHandle CreateBitmap32(int width, int height, const std::uint32_t* pixels);
void DeleteBitmap(TBitmapHandle bitmap);
// Size and a copy of the pixels of a bitmap made by CreateBitmap32; false when
// the handle is not such a bitmap.
bool ReadBitmap32(TBitmapHandle bitmap, int& width, int& height, std::vector<std::uint32_t>& pixels);
// Bitmaps created and not yet deleted in this process.
long LiveBitmapCount();

// ---- windows -----------------------------------------------------------

// An opaque window handle: an HWND on Windows; elsewhere the address of a
// TFakeWindow that tests create. 0 means none.
using TWindowHandle = std::uintptr_t;
// Stand-in window of the POSIX build: the sizes the geometry code reads.
struct TFakeWindow {
    int ClientWidth = 0;
    int ClientHeight = 0;
    int WindowHeight = 0;  // height of the window rectangle
};

// Client-area size of a window; false when it cannot be read.
bool WindowClientSize(TWindowHandle wnd, int& width, int& height);
// Height of the window rectangle; false when it cannot be read.
bool WindowRectHeight(TWindowHandle wnd, int& height);
// True when wnd names an existing window owned by process pid whose class name
// (read into 64 characters) equals className ignoring ASCII case; always false
// on POSIX.
bool WindowBelongsToProcessWithClass(TWindowHandle wnd, std::uint32_t pid, std::u16string_view className);
// Deletes a GDI object (brush, pen, font); nothing on POSIX.
void DeleteGdiObject(std::uintptr_t object);

// Puts a message into a window's queue without waiting for it to be handled;
// false when it cannot be posted (for example, the window is gone). The POSIX
// build records it for TakePostedMessages instead.
bool PostWindowMessage(TWindowHandle wnd, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

struct TPostedMessage {
    TWindowHandle Wnd = 0;
    unsigned Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
};
#ifndef _WIN32
// The messages posted since the last call, oldest first; clears the record.
std::vector<TPostedMessage> TakePostedMessages();
#endif

}  // namespace plat
