// Win32 implementation of the platform layer.
#include "uPlatform.h"

#include <windows.h>

#include <memory>

#include "uStrings.h"
#include "uWinText.h"

namespace plat {

namespace {

// These counters are process-wide. Being atomic, they can be raised from several threads without a
// lock, and the getters further down return a snapshot.
std::atomic<std::uint64_t> gBytesRead{0};
std::atomic<std::uint64_t> gPathLookups{0};
std::atomic<std::uint64_t> gFileOpens{0};
std::atomic<long> gLiveBitmaps{0};

// Handles are kept as plain integers, so -1 stands for INVALID_HANDLE_VALUE and means "not open"
// in both file classes.
HANDLE H(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Seconds from 1601-01-01 (the FILETIME origin) to 1970-01-01.
constexpr std::int64_t UnixEpochInFileTimeSeconds = 11644473600;

// The division comes before the subtraction, so a time before 1970 rounds down to an earlier
// second, not towards zero. For example, 116444736015000000 ticks give 11644473601 - 11644473600 =
// 1, and one tick before 1970 gives -1.
std::int64_t SecondsFromFileTime(const FILETIME& ft)
{
    const std::uint64_t ticks = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10000000u) - UnixEpochInFileTimeSeconds;
}

// 100-ns units since 1970-01-01 UTC.
std::int64_t UnixTicksFromFileTime(const FILETIME& ft)
{
    const std::uint64_t ticks = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<std::int64_t>(ticks) - UnixEpochInFileTimeSeconds * 10000000;
}

// A listing's or an attribute query's fields, which share their layout.
TDirEntry EntryOf(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& lastWrite)
{
    // The FAT stamp holds local time with the date in the high 16 bits and the time in the low 16.
    // It stays 0 if the conversion to local time fails. The other two stamps come straight from
    // the UTC value, so they don't depend on the time zone.
    TDirEntry e;
    e.IsDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.Size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    FILETIME local;
    WORD date = 0, time = 0;
    if (FileTimeToLocalFileTime(&lastWrite, &local)) FileTimeToDosDateTime(&local, &date, &time);
    e.LastWriteFat = static_cast<std::uint32_t>(date) << 16 | time;
    e.LastWriteSeconds = SecondsFromFileTime(lastWrite);
    e.LastWriteTime = UnixTicksFromFileTime(lastWrite);
    return e;
}

}  // namespace

// ---- files -------------------------------------------------------------

TReadFile::~TReadFile()
{
    if (handle_ != -1) CloseHandle(H(handle_));
}

// The source is set to -1 so that its destructor doesn't close the handle that now belongs to this
// object.
TReadFile::TReadFile(TReadFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

TReadFile& TReadFile::operator=(TReadFile&& other) noexcept
{
    // Without the self-assignment check, the object would close its own handle and then lose it.
    if (this != &other) {
        if (handle_ != -1) CloseHandle(H(handle_));
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

// Opening again replaces the file held before. A failed open leaves the object closed, since the
// old handle is already gone by then. Both counters go up even if the open fails.
bool TReadFile::Open(const std::u16string& path)
{
    ++gPathLookups;
    ++gFileOpens;
    if (handle_ != -1) CloseHandle(H(handle_));
    // Sharing read and write lets the open succeed while another program has the file open for
    // writing, so the size and contents may change between calls.
    HANDLE h = CreateFileW(WideText(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    handle_ = reinterpret_cast<std::intptr_t>(h);  // INVALID_HANDLE_VALUE is -1
    return h != INVALID_HANDLE_VALUE;
}

bool TReadFile::IsOpen() const { return handle_ != -1; }

// An empty file gives 0, while a closed file or a failed query gives no value.
std::optional<std::uint64_t> TReadFile::Size() const
{
    LARGE_INTEGER size;
    if (handle_ == -1 || !GetFileSizeEx(H(handle_), &size)) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

// Returns the number of bytes actually read. A result below count means the end of the file or an
// error, and the two aren't told apart. Bytes read before a failure stay in the buffer and are
// counted.
std::size_t TReadFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    if (handle_ == -1) return 0;
    std::size_t done = 0;
    while (done < count) {
        // The position travels with each read in the OVERLAPPED, so no separate seek is needed.
        // Offset 0x100000010 splits into Offset 0x10 and OffsetHigh 1.
        OVERLAPPED ov {};
        const std::uint64_t at = offset + done;
        ov.Offset = static_cast<DWORD>(at);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        // ReadFile takes a 32-bit count, so larger requests are cut into pieces of at most 1 GiB.
        // A request for 2.5 GiB takes three full reads.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 0x40000000));
        DWORD got = 0;
        if (!ReadFile(H(handle_), static_cast<char*>(buffer) + done, chunk, &got, &ov) || got == 0) break;
        done += got;
    }
    gBytesRead += done;
    return done;
}

std::uint64_t BytesRead() { return gBytesRead.load(); }

std::uint64_t PathLookups() { return gPathLookups.load(); }

std::uint64_t FileOpens() { return gFileOpens.load(); }

TWriteFile::~TWriteFile()
{
    if (handle_ != -1) CloseHandle(H(handle_));
}

bool TWriteFile::Create(const std::u16string& path)
{
    // The share mode of 0 keeps others from opening the file until this handle is closed.
    // CREATE_ALWAYS empties a file that already exists.
    HANDLE h = CreateFileW(WideText(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return h != INVALID_HANDLE_VALUE;
}

bool TWriteFile::Write(const void* data, std::size_t count)
{
    // Data is appended at the handle's current position, so successive calls follow one another.
    // Writing zero bytes succeeds without a system call, but only on an open file.
    if (handle_ == -1) return false;
    DWORD written = 0;
    return count == 0 ||
           (WriteFile(H(handle_), data, static_cast<DWORD>(count), &written, nullptr) && written == count);
}

// A directory of that name gives false, and so does a path whose attributes can't be read for
// whatever reason.
bool FileExists(const std::u16string& path)
{
    ++gPathLookups;
    const DWORD a = GetFileAttributesW(WideText(path));
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::u16string& path)
{
    ++gPathLookups;
    const DWORD a = GetFileAttributesW(WideText(path));
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFilePath(const std::u16string& path) { return DeleteFileW(WideText(path)) != 0; }

bool SetFileWriteTime(const std::u16string& path, std::int64_t seconds)
{
    // Asks just for the right to change attributes and shares everything, delete included, so that
    // the open gets along with other users of the file.
    const HANDLE file = CreateFileW(WideText(path), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Reverses SecondsFromFileTime: 0 seconds becomes 116444736000000000 ticks. The time must not
    // lie before 1601, as the tick count is unsigned.
    const std::uint64_t ticks = static_cast<std::uint64_t>(seconds + UnixEpochInFileTimeSeconds) * 10000000u;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    // The two null arguments leave the creation and last access times as they are.
    const bool set = SetFileTime(file, nullptr, nullptr, &ft) != 0;
    CloseHandle(file);
    return set;
}

bool RenameFilePath(const std::u16string& from, const std::u16string& to)
{
    // An existing target file is replaced. Without MOVEFILE_COPY_ALLOWED, a move to another volume
    // fails and isn't turned into a copy.
    return MoveFileExW(WideText(from), WideText(to), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool CreateDirectoryPath(const std::u16string& path)
{
    // A directory that already exists counts as success, while a file of that name doesn't.
    // Missing parent folders aren't created, so callers must go from the top down.
    return CreateDirectoryW(WideText(path), nullptr) != 0 || DirectoryExists(path);
}

namespace {
// Closes the search on each way out of the listing, including an exception thrown by the visitor.
// Search handles need FindClose, not CloseHandle.
struct TFindHandle {
    HANDLE h;
    ~TFindHandle()
    {
        if (h != INVALID_HANDLE_VALUE) FindClose(h);
    }
};
}  // namespace

// Calls visit for each entry except "." and "..", in the order the file system delivers them. The
// visitor ends the listing early by returning false, and that still counts as success. Subfolders
// are reported but not entered.
bool EnumerateDirectory(const std::u16string& folder, const std::function<bool(const TDirEntry&)>& visit)
{
    ++gPathLookups;
    std::u16string pattern = folder;
    // The separator is added just when it is missing: "C:\a" becomes "C:\a\*". An empty folder
    // gets none, so its pattern "*" lists the current directory and not the root.
    if (!pattern.empty() && pattern.back() != u'\\' && pattern.back() != u'/') pattern += u'\\';
    pattern += u'*';
    WIN32_FIND_DATAW fd;
    // Without the short names, and in larger batches: fewer round trips to a share.
    TFindHandle find{FindFirstFileExW(WideText(pattern), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                      FIND_FIRST_EX_LARGE_FETCH)};
    // "File not found" means that the folder is there but nothing matched, as in the root of an
    // empty drive, so the listing succeeds with no entries. A missing folder reports another error
    // and gives false.
    if (find.h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        // In a do-while loop, continue jumps to the condition, so FindNextFileW still moves on to
        // the next entry.
        if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
        TDirEntry e = EntryOf(fd.dwFileAttributes, fd.nFileSizeHigh, fd.nFileSizeLow, fd.ftLastWriteTime);
        e.Name = U16String(fd.cFileName);
        if (!visit(e)) break;
    } while (FindNextFileW(find.h, &fd));
    return true;
}

std::optional<TDirEntry> FileEntry(const std::u16string& path)
{
    ++gPathLookups;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WideText(path), GetFileExInfoStandard, &data)) return std::nullopt;
    TDirEntry e = EntryOf(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
    // The name is taken from the path as the caller spelled it, not from the disk, so its case may
    // differ from what EnumerateDirectory reports. A path ending in a separator gives an empty
    // name.
    const std::u16string::size_type slash = path.find_last_of(u"\\/");
    e.Name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    return e;
}

// Gives paths that differ just in case the same text. The invariant locale keeps the result
// independent of the user's language. If the mapping fails, the path comes back unchanged.
std::u16string FoldPathCase(std::u16string_view path)
{
    if (path.empty() || path.size() > 0x7FFFFFFF) return std::u16string(path);
    std::wstring out(path.size(), L'\0');
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, WideText(path), static_cast<int>(path.size()),
                                out.data(), static_cast<int>(out.size()), nullptr, nullptr, 0);
    return n > 0 ? U16String(out.c_str(), static_cast<std::size_t>(n)) : std::u16string(path);
}

std::u16string ExpandFullPath(const std::u16string& path)
{
    if (path.empty()) return {};
    // The first call returns the size with the terminator, the second the length without it:
    // "C:\a" gives 5, then 4. A second result that doesn't fit means that the full path grew in
    // between, for instance because the current directory changed, and gives an empty string.
    DWORD n = GetFullPathNameW(WideText(path), 0, nullptr, nullptr);
    if (n == 0) return {};
    std::wstring buf(n, L'\0');
    n = GetFullPathNameW(WideText(path), n, buf.data(), nullptr);
    if (n == 0 || n >= buf.size()) return {};
    return U16String(buf.c_str(), n);
}

std::u16string TempFolder()
{
    // A TMP longer than a buffer makes GetTempPathW return the size it needs
    // and write nothing; ask again with that size.
    std::wstring buf(MAX_PATH + 1, L'\0');
    // The variable can change between two calls, so one retry may not be enough. The fixed number
    // of attempts keeps the loop from running on.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD n = GetTempPathW(static_cast<DWORD>(buf.size()), buf.data());
        if (n == 0) return {};
        if (n < buf.size()) return U16String(buf.c_str(), n);
        buf.assign(n + 1, L'\0');
    }
    return {};
}

std::u16string LocalAppDataFolder()
{
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    // The size includes the terminator, so 1 means an empty value and 0 a missing one.
    if (n <= 1 || n > 32767) return {};
    std::wstring buf(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(L"LOCALAPPDATA", buf.data(), n);
    if (got == 0 || got >= n) return {};
    std::u16string dir = U16String(buf.c_str(), got);
    // The string can't be empty here, since got is at least 1, so back() is valid. Callers can
    // append a name directly.
    if (dir.back() != u'\\' && dir.back() != u'/') dir += u'\\';
    return dir;
}

std::u16string ModulePath()
{
    HMODULE module = nullptr;
    // Looking the module up by an address inside it finds the DLL that holds this code, where a
    // null module would name the host's executable. The reference count stays unchanged, so there
    // is nothing to release.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModulePath), &module);
    // A buffer that fills up may have cut the name off: try a larger one.
    for (DWORD size = MAX_PATH; size <= 65536; size *= 2) {
        std::wstring buf(size, L'\0');
        const DWORD n = GetModuleFileNameW(module, buf.data(), size);
        if (n == 0) return {};
        if (n < size) return U16String(buf.c_str(), n);
    }
    return {};
}

// Network drives, unknown types and roots that don't exist all fall to the default and give false.
bool IsLocalDrive(const std::u16string& root)
{
    switch (GetDriveTypeW(WideText(root))) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK: return true;
    default: return false;
    }
}

char16_t PathSeparator() { return u'\\'; }

std::u16string AnsiToUtf16(const std::uint8_t* bytes, std::size_t count)
{
    if (count == 0 || count > 0x7FFFFFFF) return {};
    const char* source = reinterpret_cast<const char*>(bytes);
    const int length = static_cast<int>(count);
    // The first call just measures. With an explicit length the input needs no terminator and none
    // is written, so the string has exactly the converted size. That can be less than count, as
    // some code pages use two bytes for one character. CP_ACP depends on the system's settings, so
    // the same bytes can read differently on another machine.
    const int units = MultiByteToWideChar(CP_ACP, 0, source, length, nullptr, 0);
    if (units <= 0) return {};
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, source, length, WideBuffer(text), units);
    return text;
}

// Returns -1, 0 or 1 for less, equal or greater, and -2 if the comparison couldn't be made. Test
// for -2 before using the sign, or a failure looks like "less".
int CompareOrdinalIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() > 0x7FFFFFFF || b.size() > 0x7FFFFFFF) return -2;
    const int result = CompareStringOrdinal(WideText(a), static_cast<int>(a.size()),
                                            WideText(b), static_cast<int>(b.size()),
                                            TRUE);
    return result == 0 ? -2 : result - 2;  // CSTR_LESS_THAN 1, CSTR_EQUAL 2, CSTR_GREATER_THAN 3
}

// ---- INI files ---------------------------------------------------------

std::int32_t IniReadInt(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                        std::int32_t def)
{
    return static_cast<std::int32_t>(GetPrivateProfileIntW(WideText(section), WideText(key), def, WideText(file)));
}

std::u16string IniReadString(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                             const std::u16string& def, std::size_t bufferChars)
{
    std::wstring buf(bufferChars + 1, L'\0');
    // A value that doesn't fit is cut to bufferChars - 1 characters, as the API keeps one for the
    // terminator. The default is returned if the key is missing.
    const DWORD n = GetPrivateProfileStringW(WideText(section), WideText(key), WideText(def), buf.data(), static_cast<DWORD>(bufferChars),
                                             WideText(file));
    return U16String(buf.c_str(), n);
}

// No value passes a null pointer, which deletes the key, whereas an empty string keeps the key
// with an empty value. Denied lets the caller tell a write-protected place from other failures.
TWriteResult IniWriteString(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                            const std::optional<std::u16string>& value)
{
    if (WritePrivateProfileStringW(WideText(section), WideText(key), value ? WideText(*value) : nullptr,
                                   WideText(file)))
        return TWriteResult::Written;
    // The error code has to be fetched before another API call can overwrite it.
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? TWriteResult::Denied : TWriteResult::Failed;
}

// ---- time and threads --------------------------------------------------

std::uint64_t TickCount() { return GetTickCount64(); }

std::int32_t LocalUtcOffsetMinutes()
{
    TIME_ZONE_INFORMATION zone{};
    const DWORD which = GetTimeZoneInformation(&zone);
    if (which == TIME_ZONE_ID_INVALID) return 0;
    // Windows defines the bias as UTC minus local time, hence the change of sign. With Bias -60
    // and DaylightBias -60 in summer, the result is 120. This is the offset in force now, not the
    // one for some other date.
    const LONG extra = which == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : which == TIME_ZONE_ID_STANDARD ? zone.StandardBias : 0;
    return static_cast<std::int32_t>(-(zone.Bias + extra));
}

// The argument points to the body_ member of the TThread, which must therefore stay in place until
// the thread ends. The destructor sees to that by joining.
static DWORD WINAPI ThreadEntry(LPVOID arg)
{
    try {
        (*static_cast<std::function<void()>*>(arg))();
    } catch (...) {
        // A thread body that throws ends its thread, never the process.
    }
    return 0;
}

TThread::~TThread() { Join(); }

// Refuses to start while a thread hasn't been joined, even if its body has already finished,
// because body_ and handle_ are still in use. After Join the object can be started again.
bool TThread::Start(std::function<void()> body, std::size_t stackSize)
{
    if (started_) return false;
    body_ = std::move(body);
    // The flag makes stackSize the reserved address space. Without it, the value would be the
    // amount committed at once.
    HANDLE h = CreateThread(nullptr, stackSize, &ThreadEntry, &body_, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    started_ = h != nullptr;
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return started_;
}

void TThread::Join()
{
    if (!started_) return;
    // Waits without a time limit, so a body that calls Join on its own thread would never return.
    WaitForSingleObject(H(handle_), INFINITE);
    CloseHandle(H(handle_));
    started_ = false;
}

namespace {
// Lives on the heap, because no object outlasts the call to hold the body. Module is the reference
// that keeps this code loaded while the thread runs.
struct TDetachedThread {
    std::function<void()> Body;
    HMODULE Module = nullptr;
};

DWORD WINAPI DetachedThreadEntry(LPVOID arg)
{
    HMODULE module = nullptr;
    try {
        // The inner scope destroys the body and its captures before the last line, which never
        // returns and so would run no destructors. The module handle is copied out first because
        // its holder is gone by then.
        std::unique_ptr<TDetachedThread> thread(static_cast<TDetachedThread*>(arg));
        module = thread->Module;
        thread->Body();
    } catch (...) {
        // A thread body that throws ends its thread, never the process.
    }
    // Dropping the reference and ending the thread must be one call: after a plain FreeLibrary the
    // code to return to might already be unloaded.
    FreeLibraryAndExitThread(module, 0);
}
}  // namespace

bool StartDetachedThread(std::function<void()> body, std::size_t stackSize)
{
    auto thread = std::make_unique<TDetachedThread>();
    thread->Body = std::move(body);
    // Here the reference count does go up, and it has to before the thread starts. Otherwise the
    // DLL could be unloaded under the running thread.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&DetachedThreadEntry), &thread->Module))
        return false;
    const HMODULE module = thread->Module;
    HANDLE h = CreateThread(nullptr, stackSize, &DetachedThreadEntry, thread.get(), STACK_SIZE_PARAM_IS_A_RESERVATION,
                            nullptr);
    // No thread exists to give the module reference back, so it is released here. The unique_ptr
    // still owns the holder and frees it.
    if (!h) {
        FreeLibrary(module);
        return false;
    }
    thread.release();  // the thread owns it now
    // Closing the handle doesn't stop the thread. It just gives up the means to wait for it.
    CloseHandle(h);
    return true;
}

// ---- bitmaps -----------------------------------------------------------

TBitmapHandle CreateBitmap32(int width, int height, const std::uint32_t* pixels)
{
    if (width <= 0 || height <= 0) return 0;
    BITMAPINFO bi {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp || !bits) return 0;
    // Rows of 32-bit pixels need no padding, so the whole image is one block. The caller must
    // supply width x height pixels, top row first.
    memcpy(bits, pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    ++gLiveBitmaps;
    return reinterpret_cast<TBitmapHandle>(bmp);
}

void DeleteBitmap(TBitmapHandle bitmap)
{
    if (!bitmap) return;
    // The count drops just when the deletion succeeds; a bitmap still selected into a device
    // context isn't deleted. Release bitmaps from CreateBitmap32 here and not with
    // DeleteGdiObject, which leaves the count alone.
    if (DeleteObject(reinterpret_cast<HBITMAP>(bitmap))) --gLiveBitmaps;
}

bool ReadBitmap32(TBitmapHandle bitmap, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    DIBSECTION ds {};
    // GetObjectW fills a whole DIBSECTION just for bitmaps made as DIB sections, so the size test
    // rejects the others, whose pixels can't be reached directly. On failure the output arguments
    // stay untouched.
    if (!bitmap || GetObjectW(reinterpret_cast<HBITMAP>(bitmap), sizeof ds, &ds) != sizeof ds) return false;
    if (ds.dsBm.bmBitsPixel != 32 || !ds.dsBm.bmBits) return false;
    width = ds.dsBm.bmWidth;
    height = ds.dsBm.bmHeight;
    const auto* src = static_cast<const std::uint32_t*>(ds.dsBm.bmBits);
    pixels.assign(src, src + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return true;
}

long LiveBitmapCount() { return gLiveBitmaps.load(); }

// ---- windows -----------------------------------------------------------

bool WindowClientSize(TWindowHandle wnd, int& width, int& height)
{
    RECT r;
    if (!wnd || !GetClientRect(reinterpret_cast<HWND>(wnd), &r)) return false;
    width = r.right - r.left;
    height = r.bottom - r.top;
    return true;
}

// Measures the whole window with its frame and title bar, unlike WindowClientSize.
bool WindowRectHeight(TWindowHandle wnd, int& height)
{
    RECT r;
    if (!wnd || !GetWindowRect(reinterpret_cast<HWND>(wnd), &r)) return false;
    height = r.bottom - r.top;
    return true;
}

// Windows can reuse a handle value once its window is gone, so the owner process and the class are
// both checked before the handle is taken for the expected window.
bool WindowBelongsToProcessWithClass(TWindowHandle wnd, std::uint32_t pid, std::u16string_view className)
{
    const HWND window = reinterpret_cast<HWND>(wnd);
    if (!wnd || !IsWindow(window)) return false;
    DWORD owner = 0;
    if (GetWindowThreadProcessId(window, &owner) == 0 || owner != pid) return false;
    // Longer class names are cut to 63 characters and so can't match their full name. The
    // comparison ignores ASCII case.
    wchar_t name[64];
    const int n = GetClassNameW(window, name, 64);
    return n > 0 && SameTextAscii(U16String(name, static_cast<std::size_t>(n)), className);
}

void DeleteGdiObject(std::uintptr_t object)
{
    if (object) DeleteObject(reinterpret_cast<HGDIOBJ>(object));
}

// True means that the message was queued, not that the window has handled it.
bool PostWindowMessage(TWindowHandle wnd, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    // A null window would post to the calling thread's own queue.
    return wnd && PostMessageW(reinterpret_cast<HWND>(wnd), msg, wParam, lParam) != 0;
}

}  // namespace plat
