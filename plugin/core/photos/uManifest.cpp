#include "photos/uManifest.h"

#include <limits>

#include "uDecimal.h"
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

}  // namespace

bool IsDeviceNamespacePath(std::u16string_view path)
{
    if (path.size() >= 4 && path[0] == u'\\' && path[1] == u'?' && path[2] == u'?' && path[3] == u'\\') return true;
    if (path.size() < 4 || !IsSlash(path[0]) || !IsSlash(path[1]) || !IsSlash(path[3])) return false;
    if (path[2] == u'.') return true;
    if (path[2] != u'?') return false;
    // \\?\ long-path forms of a drive or a share stay usable.
    const std::u16string_view rest = path.substr(4);
    const bool drive = rest.size() >= 3 && IsAsciiLetter(rest[0]) && rest[1] == u':' && IsSlash(rest[2]);
    const bool share = rest.size() >= 4 && SameTextAscii(rest.substr(0, 3), u"UNC") && IsSlash(rest[3]);
    return !drive && !share;
}

bool HasManifestExtension(const std::u16string& path) { return EndsWithAscii(path, ManifestExtension); }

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
        if (m.Header == TManifestHeader::None) {
            if (SameTextAscii(entry, ManifestFolderHeader))
                m.Header = TManifestHeader::Folder;
            else if (StartsWith(entry, ManifestLinePrefix))
                m.Header = TManifestHeader::Other;
        }
        if (!entry.empty() && !StartsWith(entry, ManifestLinePrefix) && !IsDeviceNamespacePath(entry))
            m.Entries.emplace_back(entry);
    }
    return m;
}

TManifest ReadManifest(const std::u16string& path)
{
    TLines lines;
    LoadTextLinesAuto(path, lines);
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
    const TManifestOrigin origin = HasManifestExtension(path) ? LiveTCOrigin(ReadManifest(path)) : TManifestOrigin{};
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
