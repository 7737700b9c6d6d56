// The launcher's input collection: turns its arguments (folders, media files,
// track files, list files) into the ordered destinations of the manifest, and the portable
// parts of the launcher program (argument splitting, manifest lines,
// diagnostics). IsMediaFile is the plug-in's media-file test (uMediaKinds.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/uMediaKinds.h"
#include "uPlatform.h"

using TStringList = std::vector<std::u16string>;

// Trims blanks and control characters, removes one trailing separator (a
// drive root such as "C:\" or "/" keeps it: the user means the root, not the
// drive's current directory), lets a trailing ".." component stand for the
// folder that holds it, expands to a full path and appends it. An empty
// result appends nothing.
void AddDestination(const std::u16string& path, TStringList& dst);
// Appends the destinations of all arguments: existing folders, media files and
// track files (GPX, KML, GeoJSON) as they are, every other existing file as a list file of paths (any encoding
// LoadTextLinesAuto reads; "PINSHOTLIST/" lines skipped, entries unchecked).
void CollectLauncherInputs(const TStringList& arguments, TStringList& dst);
// CollectLauncherInputs, then the fallback folder when nothing was found and
// it exists.
void CollectLauncherInputsWithFallback(const TStringList& arguments, TStringList& dst,
                                       const std::u16string& fallbackDirectory);

// ---- the launcher program --------------------------------------------------

inline constexpr char16_t FallbackSwitch[] = u"/fallback=";

// The arguments of a command line after the program name: blanks (space, tab)
// separate, double quotes group and are dropped, a backslash is an ordinary
// character (the file manager's "%P" gives "C:\Photos\" for a folder).
TStringList SplitCommandLine(std::u16string_view commandLine);
// Separates the "/fallback=" arguments (ASCII case ignored; the last one wins)
// from the others, which keep their order.
void SplitLauncherArguments(const TStringList& commandLine, TStringList& arguments, std::u16string& fallbackDirectory);
// Puts the header line in front of the destinations (FOLDER for exactly one
// existing folder, else FILE) and, when tcWindow and tcPid are not 0 and side
// is 1 or 2, the origin line behind it.
void InsertManifestHeader(TStringList& dst, plat::TWindowHandle tcWindow, std::uint32_t tcPid, std::uint32_t side);
// The diagnostic text shown when nothing usable was found (CR LF line breaks).
std::u16string InputDiagnostics(const TStringList& arguments, const TStringList& destinations,
                                const std::u16string& fallbackDirectory);
