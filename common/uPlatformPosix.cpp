// POSIX implementation of the platform layer, for native tests, benchmarks,
// fuzzers and tools. It mirrors the Windows behaviour the callers rely on.
#include "uPlatform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include "uStrings.h"
#include "uTextFiles.h"

namespace plat {

namespace {

// Running totals for the whole process. Nothing here resets them, so a test has to compare the
// value before an action with the value after it. They are atomic because file calls may come from
// several threads.
std::atomic<std::uint64_t> gBytesRead{0};
std::atomic<std::uint64_t> gPathLookups{0};
std::atomic<std::uint64_t> gFileOpens{0};
std::atomic<long> gLiveBitmaps{0};

// The conversion to UTF-8 comes first. The replacement can then work byte by byte, since no byte
// of a multi-byte sequence equals a backslash. A file whose real name contains a backslash cannot
// be reached through this layer.
std::string NativePath(const std::u16string& path)
{
    std::string p = Utf16ToUtf8(path);
    for (auto& c : p)
        if (c == '\\') c = '/';
    return p;
}

}  // namespace

// ---- files -------------------------------------------------------------

TReadFile::~TReadFile()
{
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// The source gets -1 so that its destructor does not close the descriptor that now belongs to this
// object.
TReadFile::TReadFile(TReadFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

TReadFile& TReadFile::operator=(TReadFile&& other) noexcept
{
    // Without this test, assigning an object to itself would close its own descriptor and then
    // lose it.
    if (this != &other) {
        if (handle_ >= 0) ::close(static_cast<int>(handle_));
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

bool TReadFile::Open(const std::u16string& path)
{
    // Both counters rise before the attempt, so an Open that fails is counted as well.
    ++gPathLookups;
    ++gFileOpens;
    // An object may be opened again: the former file is closed first, and after a failure handle_
    // is negative, so IsOpen() is false.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (handle_ < 0) return false;
    struct stat st {};
    // open() with O_RDONLY also succeeds on a folder, so the type has to be checked on the open
    // descriptor to refuse folders.
    if (::fstat(static_cast<int>(handle_), &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
    return handle_ >= 0;
}

bool TReadFile::IsOpen() const { return handle_ >= 0; }

std::optional<std::uint64_t> TReadFile::Size() const
{
    struct stat st {};
    // Asked anew on each call, so a file that grows while it is open reports its current size.
    if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

// pread takes the offset as an argument and leaves the descriptor's own position alone, so reads
// do not depend on earlier ones. It may deliver less than asked, hence the loop. In a 100-byte
// file, 20 bytes at offset 90 give 10 from the first call and 0 from the second, so the result is
// 10. An error after some bytes also returns the count so far.
std::size_t TReadFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    if (handle_ < 0) return 0;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(static_cast<int>(handle_), static_cast<char*>(buffer) + done,
                                  count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Adds what was delivered, not what was asked for, so a read past the end adds nothing.
    gBytesRead += done;
    return done;
}

std::uint64_t BytesRead() { return gBytesRead.load(); }

std::uint64_t PathLookups() { return gPathLookups.load(); }

std::uint64_t FileOpens() { return gFileOpens.load(); }

TWriteFile::~TWriteFile()
{
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool TWriteFile::Create(const std::u16string& path)
{
    // O_TRUNC empties an existing file right here, before the first Write. The mode 0644 applies
    // to new files only and is reduced by the umask.
    handle_ = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return handle_ >= 0;
}

bool TWriteFile::Write(const void* data, std::size_t count)
{
    if (handle_ < 0) return false;
    std::size_t done = 0;
    // write() may take only part of the data, so the rest is offered again. A false result can
    // leave the first part in the file, and errno still tells IniWriteString why it failed.
    while (done < count) {
        const ssize_t n = ::write(static_cast<int>(handle_), static_cast<const char*>(data) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FileExists(const std::u16string& path)
{
    ++gPathLookups;
    struct stat st {};
    // stat follows symbolic links, so a link counts as what it points to and a dangling link
    // counts as absent.
    return ::stat(NativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::u16string& path)
{
    ++gPathLookups;
    struct stat st {};
    return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFilePath(const std::u16string& path) { return ::unlink(NativePath(path).c_str()) == 0; }

bool SetFileWriteTime(const std::u16string& path, std::int64_t seconds)
{
    // The first element is the access time, which UTIME_OMIT leaves as it is; the second is the
    // last-write time, set to a whole second.
    timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    return ::utimensat(AT_FDCWD, NativePath(path).c_str(), times, 0) == 0;
}

bool RenameFilePath(const std::u16string& from, const std::u16string& to)
{
    return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool CreateDirectoryPath(const std::u16string& path)
{
    // mkdir also fails when the folder is already there, so DirectoryExists decides in that case
    // and raises the lookup counter. Only the last part of the path is created; a missing parent
    // gives false.
    return ::mkdir(NativePath(path).c_str(), 0755) == 0 || DirectoryExists(path);
}

// Packs local time, not UTC. The date holds years since 1980 from bit 9, the month from bit 5 and
// the day; the time holds hours from bit 11, minutes from bit 5 and seconds halved. 2024-03-15
// 10:30:20 gives date 0x586F and time 0x53CA, together 0x586F53CA.
static std::uint32_t PackFatTime(std::time_t t)
{
    std::tm tm {};
    localtime_r(&t, &tm);
    const int year = tm.tm_year + 1900;
    // An earlier year would make the year field negative and spoil the whole value, so it becomes
    // the first date the format can hold.
    if (year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
    const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    const std::uint32_t time = static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return date << 16 | time;
}

namespace {

// Leaves Name empty, because stat does not know it; EnumerateDirectory and FileEntry each fill it
// in afterwards.
TDirEntry EntryOfStat(const struct stat& st)
{
    TDirEntry entry;
    entry.IsDirectory = S_ISDIR(st.st_mode);
    entry.Size = static_cast<std::uint64_t>(st.st_size);
    entry.LastWriteFat = PackFatTime(st.st_mtime);
    entry.LastWriteSeconds = static_cast<std::int64_t>(st.st_mtime);
    // Seconds are widened to 64 bits before the multiplication. A time of 2 s and 350 ns becomes
    // 20000003; the remainder below 100 ns is dropped.
    entry.LastWriteTime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
    return entry;
}

}  // namespace

bool EnumerateDirectory(const std::u16string& folder, const std::function<bool(const TDirEntry&)>& visit)
{
    ++gPathLookups;
    DIR* dir = ::opendir(NativePath(folder).c_str());
    if (!dir) return false;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        // The 0 passed as flags makes fstatat follow links, so a link to a folder is reported as a
        // folder. An entry that cannot be queried, such as a dangling link, is left out and the
        // listing goes on.
        struct stat st {};
        // Relative to the open folder: no walk of the whole path per entry.
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0) continue;
        TDirEntry entry = EntryOfStat(st);
        entry.Name = Utf8ToUtf16(std::string_view(e->d_name));
        // Stopping early is not a failure: the function still returns true.
        if (!visit(entry)) break;
    }
    ::closedir(dir);
    return true;
}

std::optional<TDirEntry> FileEntry(const std::u16string& path)
{
    ++gPathLookups;
    struct stat st {};
    if (::stat(NativePath(path).c_str(), &st) != 0) return std::nullopt;
    TDirEntry entry = EntryOfStat(st);
    // Both separators count here because path has not been through NativePath: "a\b/c.jpg" gives
    // the name "c.jpg". Without a separator the whole path is the name.
    const std::u16string::size_type slash = path.find_last_of(u"\\/");
    entry.Name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    return entry;
}

std::u16string FoldPathCase(std::u16string_view path) { return std::u16string(path); }

// Works on the text alone, apart from asking for the current directory, so the path need not
// exist. Links are not resolved: ".." simply removes the part before it, even if that part is a
// link to somewhere else. "/a/./b/../c/" becomes "/a/c/".
std::u16string ExpandFullPath(const std::u16string& path)
{
    std::string p = NativePath(path);
    if (p.empty()) return {};
    if (p[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return {};
        p.insert(0, std::string(cwd).append("/"));
    }
    // Noted before the split, because the loop drops empty parts and with them any sign of a
    // closing separator.
    const bool trailing = p.size() > 1 && p.back() == '/';
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= p.size()) {
        // With no further separator find returns npos, which min turns into the end of the text.
        // The last part is then taken and i moves past the size, which ends the loop.
        const std::size_t j = std::min(p.find('/', i), p.size());
        const std::string part = p.substr(i, j - i);
        if (part == "..") {
            // At the root there is nothing to remove, so "/../a" becomes "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& part : parts) out += "/" + part;
    if (out.empty()) out.push_back('/');  // out = "/" trips a false -Wrestrict of GCC 12 at -O3
    else if (trailing) out += "/";
    return Utf8ToUtf16(out);
}

std::u16string TempFolder()
{
    const char* t = std::getenv("TMPDIR");
    // An empty variable is treated like an unset one, which also guarantees that dir.back() has a
    // character to read.
    std::string dir = (t && *t) ? t : "/tmp";
    if (dir.back() != '/') dir += '/';
    return Utf8ToUtf16(dir);
}

std::u16string LocalAppDataFolder()
{
    const char* t = std::getenv("LOCALAPPDATA");
    if (!t || !*t) return {};
    std::string dir = t;
    if (dir.back() != '/') dir += '/';
    return Utf8ToUtf16(dir);
}

std::u16string ModulePath()
{
    // Asking for the address of this very function finds the shared library it was linked into, if
    // there is one. For a main program the name can be the one it was started with, possibly
    // relative, so only an absolute name is accepted; otherwise the link in /proc answers.
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) && info.dli_fname && info.dli_fname[0] == '/')
        return Utf8ToUtf16(std::string_view(info.dli_fname));
    char buf[4096];
    // readlink writes no terminating zero, so the text is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? Utf8ToUtf16(std::string_view(buf, static_cast<std::size_t>(n))) : std::u16string();
}

bool IsLocalDrive(const std::u16string& /*root*/) { return true; }

char16_t PathSeparator() { return u'/'; }

// Windows-1252; the five unassigned bytes map to the same code points, as
// the Windows converter does.
std::u16string AnsiToUtf16(const std::uint8_t* bytes, std::size_t count)
{
    static constexpr char16_t High[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::u16string text(count, u'\0');
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        // Only 0x80 to 0x9F go through the table: 0x85 reads High[5], which is 0x2026. Other bytes
        // equal their code points, so 0xE9 becomes U+00E9.
        text[i] = (b >= 0x80 && b < 0xA0) ? High[b - 0x80] : static_cast<char16_t>(b);
    }
    return text;
}

namespace {

// The simple upper-case letter of one UTF-16 unit for the scripts file names
// commonly use; every other unit maps to itself.
char16_t SimpleUpper(char16_t c)
{
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c < 0xB5) return c;
    if (c == 0xB5) return 0x39C;  // micro sign -> Greek capital mu
    // 0xF7 is the division sign, which sits among the small letters but has no capital.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    // In these blocks capitals and small letters alternate. Here the small one is odd (0x101 to
    // 0x100); in the ranges of the next line it is even (0x13A to 0x139).
    const bool oddIsLower = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool evenIsLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddIsLower && c % 2 == 1) return static_cast<char16_t>(c - 1);
    if (evenIsLower && c % 2 == 0) return static_cast<char16_t>(c - 1);
    // The final sigma is left out because subtracting 0x20 would give 0x3A2, which is no letter;
    // it shares the capital of the ordinary sigma.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    // 0x482 to 0x489 are a sign and combining marks between the letter pairs, so they stay
    // unchanged.
    if (c >= 0x460 && c <= 0x4BF && c % 2 == 1 && !(c >= 0x482 && c <= 0x489)) return static_cast<char16_t>(c - 1);
    return c;
}

}  // namespace

int CompareOrdinalIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    // The first differing unit decides, and if there is none the shorter text comes first: "ab"
    // against "ABC" gives -1. Since units are compared as capitals, "_" (0x5F) sorts after the
    // letters A to Z.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = SimpleUpper(a[i]);
        const char16_t y = SimpleUpper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// ---- INI files ---------------------------------------------------------
// Follows the private-profile rules: section and key names ignore ASCII case,
// values are trimmed and lose one pair of surrounding quotes, the first
// matching key wins, lines starting with ';' are comments.

namespace {

std::u16string_view IniKeyOf(std::u16string_view line)
{
    // An empty result can mean no "=" at all or nothing in front of it; FindIniValue therefore
    // tests for "=" separately.
    const auto eq = line.find(u'=');
    return eq == std::u16string_view::npos ? std::u16string_view() : TrimBlanks(line.substr(0, eq));
}

// The name ends at the first "]" and anything after it is ignored; without "]" the rest of the
// line is the name. The result is a view into the line, so it is valid only as long as that line
// is.
bool IsSectionLine(std::u16string_view line, std::u16string_view* name)
{
    line = TrimBlanks(line);
    if (line.empty() || line[0] != u'[') return false;
    const auto close = line.find(u']');
    if (name) *name = TrimBlanks(line.substr(1, close == std::u16string_view::npos ? line.size() - 1 : close - 1));
    return true;
}

// Value text of key in section, nullopt when absent.
std::optional<std::u16string> FindIniValue(const TLines& lines, std::u16string_view section, std::u16string_view key)
{
    // Set anew at each header, so lines before the first header belong to no section, and a
    // section that appears twice is searched in both places.
    bool inSection = false;
    for (const auto& raw : lines) {
        std::u16string_view name;
        if (IsSectionLine(raw, &name)) {
            inSection = SameTextAscii(name, section);
            continue;
        }
        if (!inSection) continue;
        const std::u16string_view line = TrimBlanks(raw);
        if (line.empty() || line[0] == u';') continue;
        if (!SameTextAscii(IniKeyOf(line), key) || line.find(u'=') == std::u16string_view::npos) continue;
        std::u16string_view value = TrimBlanks(line.substr(line.find(u'=') + 1));
        // The size test keeps a lone quote as a value. Blanks inside the quotes survive, since
        // trimming was done before.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::u16string(value);
    }
    return std::nullopt;
}

// RtlUnicodeStringToInteger with base 0: blanks, sign, 0x/0o/0b prefixes,
// digits up to the first character that is not one; wraps at 32 bits.
std::int32_t ProfileInteger(std::u16string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] <= u' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    unsigned base = 10;
    // A leading zero alone does not change the base: "012" is 12, while "0x1F" is 31.
    if (i + 1 < s.size() && s[i] == u'0') {
        const char16_t p = AsciiLower(s[i + 1]);
        if (p == u'x') base = 16;
        else if (p == u'o') base = 8;
        else if (p == u'b') base = 2;
        if (base != 10) i += 2;
    }
    std::uint32_t value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = AsciiLower(s[i]);
        unsigned digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else break;
        // Ends the number at a digit the base does not have, so "0b12" gives 1. Text without a
        // leading number gives 0.
        if (digit >= base) break;
        value = value * base + digit;
    }
    // Negating as unsigned avoids signed overflow: "-5" becomes 0xFFFFFFFB, which converts to -5.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

}  // namespace

std::int32_t IniReadInt(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                        std::int32_t def)
{
    // The empty default makes a missing key look like an empty one, so both yield def. Text that
    // is not a number yields 0 instead. At most 29 characters of the value are looked at.
    const std::u16string text = IniReadString(file, section, key, u"", 30);
    return text.empty() ? def : ProfileInteger(text);
}

std::u16string IniReadString(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                             const std::u16string& def, std::size_t bufferChars)
{
    TLines lines;
    LoadTextLinesAuto(file, lines);
    std::u16string value = FindIniValue(lines, section, key).value_or(def);
    // Must come before the next line, where bufferChars - 1 would wrap around. The cut applies to
    // def as well as to a value found.
    if (bufferChars == 0) return {};
    if (value.size() > bufferChars - 1) value.resize(bufferChars - 1);
    return value;
}

// Loads all lines, changes one, and writes the whole file again with CRLF line ends. An existing
// key is replaced in place; a new one goes to the end of its section, or into a new section at the
// end of the file.
TWriteResult IniWriteString(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                            const std::optional<std::u16string>& value)
{
    TLines lines;
    LoadTextLinesAuto(file, lines);
    // The value is written as given. Reading trims it and removes a pair of quotes, so a caller
    // who needs blanks at the ends kept has to include quotes.
    const std::u16string entry = value ? key + u"=" + *value : std::u16string();
    std::optional<std::size_t> sectionEnd;  // index after the last line of the section
    bool inSection = false;
    bool done = false;
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        std::u16string_view name;
        if (IsSectionLine(lines[i], &name)) {
            // Only the first section of that name is edited. A key added there still takes effect
            // if a later section of the same name has it too, since reading takes the first match.
            if (inSection) break;
            inSection = SameTextAscii(name, section);
            if (inSection) sectionEnd = i + 1;
            continue;
        }
        if (!inSection) continue;
        // Blank lines do not move the insertion point. With "[A]", "x=1", "" and "[B]" it stays at
        // 2, so a new key follows "x=1" directly and the gap before "[B]" remains.
        if (!TrimBlanks(lines[i]).empty()) sectionEnd = i + 1;
        if (SameTextAscii(IniKeyOf(lines[i]), key)) {
            if (value) lines[i] = entry;
            else lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            // Also ends the loop, so i is not used again after an erase has shifted the lines.
            done = true;
        }
    }
    if (!done && value) {
        if (sectionEnd) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), entry);
        } else {
            lines.push_back(u"[" + section + u"]");
            lines.push_back(entry);
        }
    } else if (!done) {
        // Returns before the file is created, so such a deletion leaves the disk untouched.
        return TWriteResult::Written;  // deleting a key that is not there
    }
    std::string out;
    for (const auto& line : lines) out += Utf16ToUtf8(line) + "\r\n";
    TWriteFile f;
    if (f.Create(file) && f.Write(out.data(), out.size())) return TWriteResult::Written;
    // errno still holds the reason of the failed open or write here; f closes its file only after
    // this expression has been evaluated.
    return errno == EACCES || errno == EPERM || errno == EROFS ? TWriteResult::Denied : TWriteResult::Failed;
}

// ---- time and threads --------------------------------------------------

std::uint64_t TickCount()
{
    // The steady clock does not jump when the system time is set, so differences between two calls
    // stay usable.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::int32_t LocalUtcOffsetMinutes()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    // tm_gmtoff is in seconds, positive to the east, and includes daylight saving time: 19800
    // gives 330.
    return static_cast<std::int32_t>(local.tm_gmtoff / 60);
}

// Only borrows the function it runs. For a TThread it is the member body_; for a detached thread
// DetachedThreadEntry owns it.
static void* ThreadEntry(void* arg)
{
    try {
        (*static_cast<std::function<void()>*>(arg))();
    } catch (...) {
        // A thread body that throws ends its thread, never the process.
    }
    return nullptr;
}

static void* DetachedThreadEntry(void* arg)
{
    // Frees the heap copy made by StartDetachedThread once the body has ended, whether it returned
    // or threw.
    const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
    ThreadEntry(body.get());
    return nullptr;
}

// Waits until the body returns, because the thread runs body_ inside this object and must not
// outlive it.
TThread::~TThread() { Join(); }

bool TThread::Start(std::function<void()> body, std::size_t stackSize)
{
    // A thread whose body has already finished still counts as started until Join, so Join has to
    // come before another Start.
    if (started_) return false;
    body_ = std::move(body);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // pthread_attr_setstacksize rejects sizes below PTHREAD_STACK_MIN, so smaller requests are
    // raised to it.
    pthread_attr_setstacksize(&attr, std::max<std::size_t>(stackSize, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
    pthread_t id;
    started_ = pthread_create(&id, &attr, &ThreadEntry, &body_) == 0;
    pthread_attr_destroy(&attr);
    if (started_) handle_ = static_cast<std::intptr_t>(id);
    return started_;
}

void TThread::Join()
{
    if (!started_) return;
    pthread_join(static_cast<pthread_t>(handle_), nullptr);
    // Makes a second Join do nothing and allows Start to be used again.
    started_ = false;
}

bool StartDetachedThread(std::function<void()> body, std::size_t stackSize)
{
    // On the heap because this function returns while the thread may still be running.
    auto* arg = new std::function<void()>(std::move(body));
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::max<std::size_t>(stackSize, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    const bool started = pthread_create(&id, &attr, &DetachedThreadEntry, arg) == 0;
    pthread_attr_destroy(&attr);
    // The new thread takes over arg only if it was created; otherwise it must be freed here.
    if (!started) delete arg;
    return started;
}

// ---- bitmaps -----------------------------------------------------------

namespace {
// The object behind a TBitmapHandle. Pixels holds Width * Height values, row by row.
struct TPosixBitmap {
    int Width;
    int Height;
    std::vector<std::uint32_t> Pixels;
};
}  // namespace

TBitmapHandle CreateBitmap32(int width, int height, const std::uint32_t* pixels)
{
    if (width <= 0 || height <= 0) return 0;
    auto bmp = std::make_unique<TPosixBitmap>();
    bmp->Width = width;
    bmp->Height = height;
    // Each side is widened before multiplying: 50000 x 50000 would not fit an int. The caller's
    // array must hold this many values.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bmp->Pixels.assign(pixels, pixels + count);
    ++gLiveBitmaps;
    // From here the handle owns the bitmap, until DeleteBitmap is called on it once.
    return reinterpret_cast<TBitmapHandle>(bmp.release());
}

void DeleteBitmap(TBitmapHandle bitmap)
{
    // 0 is ignored and leaves the live count alone.
    if (!bitmap) return;
    delete reinterpret_cast<TPosixBitmap*>(bitmap);
    --gLiveBitmaps;
}

bool ReadBitmap32(TBitmapHandle bitmap, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    if (!bitmap) return false;
    // Any handle other than 0 is taken to be a TPosixBitmap, so it must come from CreateBitmap32
    // and not have been deleted.
    const auto* bmp = reinterpret_cast<const TPosixBitmap*>(bitmap);
    width = bmp->Width;
    height = bmp->Height;
    pixels = bmp->Pixels;
    return true;
}

long LiveBitmapCount() { return gLiveBitmaps.load(); }

// ---- windows -----------------------------------------------------------

bool WindowClientSize(TWindowHandle wnd, int& width, int& height)
{
    if (!wnd) return false;
    // The handle is the address of the test's TFakeWindow, which must still exist at this point.
    const auto* w = reinterpret_cast<const TFakeWindow*>(wnd);
    width = w->ClientWidth;
    height = w->ClientHeight;
    return true;
}

bool WindowRectHeight(TWindowHandle wnd, int& height)
{
    if (!wnd) return false;
    height = reinterpret_cast<const TFakeWindow*>(wnd)->WindowHeight;
    return true;
}

bool WindowBelongsToProcessWithClass(TWindowHandle, std::uint32_t, std::u16string_view) { return false; }

void DeleteGdiObject(std::uintptr_t) {}

namespace {
// Guards gPosted, since messages may be posted from one thread and taken by another.
std::mutex gPostedLock;
std::vector<TPostedMessage> gPosted;
}  // namespace

bool PostWindowMessage(TWindowHandle wnd, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Only 0 is refused. The handle is stored without being looked at, so it need not point to a
    // TFakeWindow.
    if (!wnd) return false;
    std::lock_guard<std::mutex> lock(gPostedLock);
    gPosted.push_back({wnd, msg, wParam, lParam});
    return true;
}

std::vector<TPostedMessage> TakePostedMessages()
{
    std::lock_guard<std::mutex> lock(gPostedLock);
    // Hands out the list and leaves an empty one under a single lock, so no message is lost or
    // returned twice.
    return std::exchange(gPosted, {});
}

}  // namespace plat
