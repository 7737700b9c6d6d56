// The ".pinshotlist" manifest: a text file of paths with a header line and an
// optional origin line (the file-manager window, process and panel the
// selection came from). The file is read once into a TManifest; every reader
// works on that record. The launcher writes the lines with ManifestHeaderLine
// and ManifestOriginLine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uPlatform.h"
#include "uTextFiles.h"

inline constexpr char16_t ManifestExtension[] = u".pinshotlist";
// Header, origin and path lines are told apart by this case-sensitive prefix.
inline constexpr char16_t ManifestLinePrefix[] = u"PINSHOTLIST/";
inline constexpr char16_t ManifestFolderHeader[] = u"PINSHOTLIST/1;SOURCE=FOLDER";
inline constexpr char16_t ManifestFileHeader[] = u"PINSHOTLIST/1;SOURCE=FILE";
inline constexpr char16_t ManifestOriginPrefix[] = u"PINSHOTLIST/TC=";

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
    // begin with "PINSHOTLIST/" and names no device (IsDeviceNamespacePath).
    std::vector<std::u16string> Entries;
};

// Paths into the device namespace (\\.\..., \??\..., \\?\GLOBALROOT...) that a
// manifest from elsewhere must not make the viewer open. Shares (\\server\share)
// and the long-path forms \\?\C:\... and \\?\UNC\... are ordinary paths.
bool IsDeviceNamespacePath(std::u16string_view path);

// True when the extension of path is ".pinshotlist" (ASCII case ignored).
bool HasManifestExtension(const std::u16string& path);

// The record of the lines of a manifest.
TManifest ParseManifest(const TLines& lines);
// Reads path (any encoding LoadTextLinesAuto reads) once; an unreadable file
// gives an empty record.
TManifest ReadManifest(const std::u16string& path);

// The fields of an origin line after "PINSHOTLIST/TC=": exactly three plain
// decimal numbers separated by ";" (window handle of the build's pointer size,
// 32-bit process id, side 1 or 2). Outputs are 0 unless it returns true.
bool ParseTCOrigin(std::u16string_view fields, plat::TWindowHandle& tcWindow, std::uint32_t& tcPid,
                   std::int32_t& side);
// The manifest's origin when its window still exists, belongs to that process
// and is the file manager's main window; else all 0.
TManifestOrigin LiveTCOrigin(const TManifest& manifest);
// LiveTCOrigin of the manifest at path (nothing for another extension); true
// when an origin was found. Outputs are 0 unless it returns true.
bool ManifestTCOrigin(const std::u16string& path, plat::TWindowHandle& tcWindow, std::uint32_t& tcPid,
                      std::int32_t& side);

// The writer's first line: the FOLDER or the FILE header.
std::u16string ManifestHeaderLine(bool folder);
// The writer's origin line, "PINSHOTLIST/TC=window;pid;side".
std::u16string ManifestOriginLine(const TManifestOrigin& origin);
