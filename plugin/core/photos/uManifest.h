// The ".pinshotlist" manifest: a text file of paths with a header line and an
// optional origin line (the file-manager window, process and panel the
// selection came from). The file is read once into a TManifest; every reader
// works on that record. The host's check before opening reads only the
// manifest's beginning (ReadManifestHead); the load reads it whole. Entries
// are opened only where TEntryFilter allows. The launcher writes the lines
// with ManifestHeaderLine and ManifestOriginLine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "uPlatform.h"
#include "uTextFiles.h"

inline constexpr char16_t ManifestExtension[] = u".pinshotlist";
// Header, origin and path lines are told apart by this case-sensitive prefix.
inline constexpr char16_t ManifestLinePrefix[] = u"PINSHOTLIST/";
inline constexpr char16_t ManifestFolderHeader[] = u"PINSHOTLIST/1;SOURCE=FOLDER";
inline constexpr char16_t ManifestFileHeader[] = u"PINSHOTLIST/1;SOURCE=FILE";
inline constexpr char16_t ManifestOriginPrefix[] = u"PINSHOTLIST/TC=";
// "PINSHOTLIST/cameraClockOffsetS=-90": the clock offset of this source's
// camera, seconds, in place of the setting (the key's case is ignored).
inline constexpr char16_t ManifestClockOffsetPrefix[] = u"PINSHOTLIST/cameraClockOffsetS=";

// The first header-like line: none, the FOLDER header (ASCII case ignored), or
// any other "PINSHOTLIST/" line (the FILE header, an origin or unknown line).
enum class TManifestHeader { None, Folder, Other };

// The file manager a selection came from; all 0 when unknown.
struct TManifestOrigin {
    plat::TWindowHandle TCWindow = 0;
    std::uint32_t TCPid = 0;
    std::int32_t Side = 0;  // 1 left, 2 right
};

struct TManifest {
    TManifestHeader Header = TManifestHeader::None;
    // The fields of the first origin line when they are well formed (not yet
    // checked against the live window), else all 0.
    TManifestOrigin Origin;
    // Path lines in file order, trimmed: every non-empty line that does not
    // begin with "PINSHOTLIST/".
    std::vector<std::u16string> Entries;
    // Of the first clock-offset line whose value is a whole number within
    // the setting's range.
    std::optional<std::int32_t> CameraClockOffsetS;
};

// Where a path lies, read from its text alone (no file-system call).
enum class TPathPlace {
    None,   // never opened: relative ("a.jpg", "\a.jpg", "C:a.jpg"), the device namespace
            // (\\.\..., \??\..., \\?\ but for a drive or UNC), a device name (CON, NUL,
            // COM1.jpg ...) as a component, or "." or ".." in a share path
    Drive,  // a drive letter's absolute path, also as \\?\C:\...; on POSIX a path from "/"
    Share,  // \\server\share\..., also as //server/share/... or \\?\UNC\server\share\...
};
struct TPathRoot {
    TPathPlace Place = TPathPlace::None;
    // "c:\", "\\server\share" (ASCII lower case, "\" separators) or "/":
    // two paths lie on one drive or share when their keys are equal.
    std::u16string Key;
};
TPathRoot PathRoot(std::u16string_view path);

// Decides, before any file-system call on it, whether an entry of one
// manifest may be opened: on a local drive (fixed, removable, optical or RAM
// disk: Seams().IsLocalDrive, asked once per drive), or on the drive or share
// the manifest itself lies on. anyVolume allows every drive and share: the
// manifest is the launcher's record of the user's own selection (it names a
// live file-manager window, LiveTCOrigin). Other shares are never contacted, so
// a manifest from elsewhere cannot make the host wait for a server or send it
// the user's login.
class TEntryFilter {
public:
    // manifestPath: full (expanded) path of the manifest.
    TEntryFilter(const std::u16string& manifestPath, bool anyVolume);
    bool Allows(std::u16string_view entry);

private:
    std::u16string ownKey_;
    bool anyVolume_;
    std::unordered_map<std::u16string, bool> localDrives_;  // drive key -> local
};

// True when the extension of path is ".pinshotlist" (ASCII case ignored).
bool HasManifestExtension(const std::u16string& path);

// The record of the lines of a manifest.
TManifest ParseManifest(const TLines& lines);
// Reads path (any encoding LoadTextLinesAuto reads) once; an unreadable file
// gives an empty record.
TManifest ReadManifest(const std::u16string& path);
// The record of the complete lines in the first MaxManifestHeadBytes bytes of
// path: header, origin and the first entries, whatever the file's size.
TManifest ReadManifestHead(const std::u16string& path);

// The fields of an origin line after "PINSHOTLIST/TC=": exactly three plain
// decimal numbers separated by ";" (window handle of the build's pointer size,
// 32-bit process id, side 1 or 2). Outputs are 0 unless it returns true.
bool ParseTCOrigin(std::u16string_view fields, plat::TWindowHandle& tcWindow, std::uint32_t& tcPid,
                   std::int32_t& side);
// The manifest's origin when its window still exists, belongs to that process
// and is the file manager's main window; else all 0.
TManifestOrigin LiveTCOrigin(const TManifest& manifest);
// LiveTCOrigin of the manifest at path (nothing for another extension), read
// from its beginning; true when an origin was found. Outputs are 0 unless it
// returns true.
bool ManifestTCOrigin(const std::u16string& path, plat::TWindowHandle& tcWindow, std::uint32_t& tcPid,
                      std::int32_t& side);

// The writer's first line: the FOLDER or the FILE header.
std::u16string ManifestHeaderLine(bool folder);
// The writer's origin line, "PINSHOTLIST/TC=window;pid;side".
std::u16string ManifestOriginLine(const TManifestOrigin& origin);
