#include "photos/uManifest.h"

#include <algorithm>
#include <limits>

#include "model/uSeams.h"
#include "settings/uOptions.h"
#include "uDecimal.h"
#include "uReaderLimits.h"
#include "uStrings.h"
#include "uTCProtocol.h"

namespace {

bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::u16string Decimal(std::uint64_t value) { return U16(std::to_string(value)); }

bool IsSlash(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsDosDeviceName(std::u16string_view component)
{
    // Windows opens the device for these names, whatever extension follows.
    std::u16string_view base = component.substr(0, component.find_first_of(u".:"));
    while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
    for (const char16_t* name : {u"con", u"prn", u"aux", u"nul", u"conin$", u"conout$"})
        if (SameTextAscii(base, name)) return true;
    if (base.size() != 4) return false;
    const char16_t n = base[3];
    const bool digit = (n >= u'0' && n <= u'9') || n == u'\u00B9' || n == u'\u00B2' || n == u'\u00B3';
    return digit && (SameTextAscii(base.substr(0, 3), u"com") || SameTextAscii(base.substr(0, 3), u"lpt"));
}

// The components of path between separators.
std::vector<std::u16string_view> Components(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !IsSlash(path[i])) continue;
        if (i > start) parts.push_back(path.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

bool NamesADevice(std::u16string_view path)
{
    for (const auto part : Components(path))
        if (IsDosDeviceName(part)) return true;
    return false;
}

// "\\server\share" of "server\share\rest" (the part after the two leading
// separators), lower-cased; empty when server or share is missing or the path
// has a "." or ".." component (a share must not be left by its path).
std::u16string ShareKey(std::u16string_view afterSlashes)
{
    const std::size_t serverEnd = std::min(afterSlashes.find_first_of(u"\\/"), afterSlashes.size());
    const std::u16string_view server = afterSlashes.substr(0, serverEnd);
    const std::u16string_view rest = afterSlashes.substr(std::min(serverEnd + 1, afterSlashes.size()));
    const std::u16string_view share = rest.substr(0, rest.find_first_of(u"\\/"));
    if (server.empty() || share.empty()) return {};
    for (const auto part : Components(afterSlashes))
        if (part == u"." || part == u"..") return {};
    return AsciiLowerCase(u"\\\\" + std::u16string(server) + u"\\" + std::u16string(share));
}

TPathRoot DriveRoot(char16_t letter)
{
    return {TPathPlace::Drive, AsciiLowerCase(std::u16string{letter, u':', u'\\'})};
}

bool IsDrivePath(std::u16string_view path)
{
    return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == u':' && IsSlash(path[2]);
}

}  // namespace

TPathRoot PathRoot(std::u16string_view path)
{
    if (path.empty() || NamesADevice(path)) return {};
    if (IsDrivePath(path)) return DriveRoot(path[0]);
    const bool posixAbsolute = plat::PathSeparator() == u'/' && path[0] == u'/' && (path.size() == 1 || path[1] != u'/');
    if (posixAbsolute) return {TPathPlace::Drive, u"/"};
    if (path.size() < 3 || !IsSlash(path[0]) || !IsSlash(path[1])) return {};  // relative, or \??\...
    if (path[2] != u'?' && path[2] != u'.') {
        std::u16string key = ShareKey(path.substr(2));
        return key.empty() ? TPathRoot{} : TPathRoot{TPathPlace::Share, std::move(key)};
    }
    // \\?\ long-path forms of a drive or a share; every other \\?\ and \\.\ path is a device.
    if (path[2] != u'?' || path.size() < 4 || !IsSlash(path[3])) return {};
    const std::u16string_view rest = path.substr(4);
    if (IsDrivePath(rest)) return DriveRoot(rest[0]);
    if (rest.size() >= 4 && SameTextAscii(rest.substr(0, 3), u"UNC") && IsSlash(rest[3])) {
        std::u16string key = ShareKey(rest.substr(4));
        return key.empty() ? TPathRoot{} : TPathRoot{TPathPlace::Share, std::move(key)};
    }
    return {};
}

TEntryFilter::TEntryFilter(const std::u16string& manifestPath, bool anyVolume)
    : ownKey_(PathRoot(manifestPath).Key), anyVolume_(anyVolume)
{
}

bool TEntryFilter::Allows(std::u16string_view entry)
{
    const TPathRoot root = PathRoot(entry);
    if (root.Place == TPathPlace::None) return false;
    if (anyVolume_ || (!ownKey_.empty() && root.Key == ownKey_)) return true;
    if (root.Place != TPathPlace::Drive) return false;
    const auto [known, added] = localDrives_.try_emplace(root.Key, false);
    if (added) known->second = Seams().IsLocalDrive(root.Key);
    return known->second;
}

bool HasManifestExtension(const std::u16string& path) { return EndsWithAscii(path, ManifestExtension); }

namespace {

// The value of a clock-offset line: an optional sign and decimal digits.
std::optional<std::int32_t> ClockOffsetValue(std::u16string_view line)
{
    const std::size_t prefixLength = std::size(ManifestClockOffsetPrefix) - 1;
    if (line.size() < prefixLength || !SameTextAscii(line.substr(0, prefixLength), ManifestClockOffsetPrefix))
        return std::nullopt;
    std::u16string_view digits = line.substr(prefixLength);
    const bool negative = !digits.empty() && digits[0] == u'-';
    if (!digits.empty() && (digits[0] == u'-' || digits[0] == u'+')) digits.remove_prefix(1);
    std::uint64_t value = 0;
    if (!ParseUnsignedDecimal(digits, MaxCameraClockOffsetS, value)) return std::nullopt;
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

}  // namespace

TManifest ParseManifest(const TLines& lines)
{
    TManifest m;
    bool originSeen = false;
    for (const auto& line : lines) {
        // Only the first origin line counts; it is taken as written, untrimmed.
        if (!originSeen && StartsWith(line, ManifestOriginPrefix)) {
            originSeen = true;
            const std::u16string_view fields = std::u16string_view(line).substr(std::size(ManifestOriginPrefix) - 1);
            ParseTCOrigin(fields, m.Origin.TCWindow, m.Origin.TCPid, m.Origin.Side);
        }
        const std::u16string_view entry = TrimBlanks(line);
        if (!m.CameraClockOffsetS && StartsWith(entry, ManifestLinePrefix)) m.CameraClockOffsetS = ClockOffsetValue(entry);
        if (m.Header == TManifestHeader::None) {
            if (SameTextAscii(entry, ManifestFolderHeader))
                m.Header = TManifestHeader::Folder;
            else if (StartsWith(entry, ManifestLinePrefix))
                m.Header = TManifestHeader::Other;
        }
        if (!entry.empty() && !StartsWith(entry, ManifestLinePrefix)) m.Entries.emplace_back(entry);
    }
    return m;
}

TManifest ReadManifest(const std::u16string& path)
{
    TLines lines;
    LoadTextLinesAuto(path, lines);
    return ParseManifest(lines);
}

TManifest ReadManifestHead(const std::u16string& path)
{
    plat::TReadFile file;
    const auto size = file.Open(path) ? file.Size() : std::nullopt;
    if (!size) return {};
    TByteArray head(static_cast<std::size_t>(std::min<std::uint64_t>(*size, MaxManifestHeadBytes)));
    head.resize(head.empty() ? 0 : file.ReadAt(0, head.data(), head.size()));
    TLines lines;
    DecodeTextLines(head, lines);
    if (*size > head.size() && !lines.empty()) lines.pop_back();  // it may be cut off
    return ParseManifest(lines);
}

bool ParseTCOrigin(std::u16string_view fields, plat::TWindowHandle& tcWindow, std::uint32_t& tcPid,
                   std::int32_t& side)
{
    tcWindow = 0;
    tcPid = 0;
    side = 0;
    std::vector<std::u16string_view> parts;
    for (;;) {
        const auto semicolon = fields.find(u';');
        parts.push_back(fields.substr(0, semicolon));
        if (semicolon == std::u16string_view::npos) break;
        fields.remove_prefix(semicolon + 1);
    }
    std::uint64_t window = 0, pid = 0, panel = 0;
    if (parts.size() != 3 || !ParseUnsignedDecimal(parts[0], std::numeric_limits<plat::TWindowHandle>::max(), window) ||
        !ParseUnsignedDecimal(parts[1], 0xFFFFFFFFu, pid) || !ParseUnsignedDecimal(parts[2], TCSideRight, panel) ||
        panel < TCSideLeft)
        return false;
    tcWindow = static_cast<plat::TWindowHandle>(window);
    tcPid = static_cast<std::uint32_t>(pid);
    side = static_cast<std::int32_t>(panel);
    return true;
}

TManifestOrigin LiveTCOrigin(const TManifest& manifest)
{
    const TManifestOrigin& o = manifest.Origin;
    if (o.Side == 0 || !plat::WindowBelongsToProcessWithClass(o.TCWindow, o.TCPid, TCWindowClass)) return {};
    return o;
}

bool ManifestTCOrigin(const std::u16string& path, plat::TWindowHandle& tcWindow, std::uint32_t& tcPid,
                      std::int32_t& side)
{
    const TManifestOrigin origin = HasManifestExtension(path) ? LiveTCOrigin(ReadManifestHead(path)) : TManifestOrigin{};
    tcWindow = origin.TCWindow;
    tcPid = origin.TCPid;
    side = origin.Side;
    return origin.Side != 0;
}

std::u16string ManifestHeaderLine(bool folder) { return folder ? ManifestFolderHeader : ManifestFileHeader; }

std::u16string ManifestOriginLine(const TManifestOrigin& origin)
{
    return ManifestOriginPrefix + Decimal(origin.TCWindow) + u";" + Decimal(origin.TCPid) + u";" +
           Decimal(static_cast<std::uint32_t>(origin.Side));
}
