/*
 * Turns the launcher's command line into the full paths of a manifest. SplitCommandLine cuts the
 * text into words, SplitLauncherArguments takes the fallback folder out of them, and
 * CollectLauncherInputsWithFallback resolves the rest, with AddDestination normalizing each path
 * it appends. InsertManifestHeader belongs after the collecting: it judges the list by its size
 * and first entry, and its header line would make an empty list look filled.
 */
#include "uLauncherInputs.h"

#include "photos/uPhotoSources.h"
#include "tracks/uTrackFile.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// "\", "/", "C:\" or "C:/".
bool IsRoot(std::u16string_view path)
{
    // The exact lengths keep "C:" and "C:\a" from counting as roots, and are tested before the
    // characters are read.
    return (path.size() == 1 && IsSeparator(path[0])) ||
           (path.size() == 3 && IsAsciiLetter(path[0]) && path[1] == u':' && IsSeparator(path[2]));
}

// Removes one trailing separator unless the path is a root.
void RemoveTrailingSeparator(std::u16string& path)
{
    if (!path.empty() && IsSeparator(path.back()) && !IsRoot(path)) path.pop_back();
}

}  // namespace

void AddDestination(const std::u16string& path, TStringList& dst)
{
    std::u16string p(TrimBlanks(path));
    RemoveTrailingSeparator(p);
    if (p.empty()) return;

    const auto folderEnd = p.find_last_of(u"\\/");
    const std::u16string_view last = folderEnd == std::u16string::npos ? std::u16string_view(p)
                                                                       : std::u16string_view(p).substr(folderEnd + 1);
    // "C:\Photos\.." becomes "C:\Photos\" and then "C:\Photos"; "C:\.." stays at "C:\" because a
    // root keeps its separator. A bare ".." leaves nothing and falls to ".".
    if (last == u"..") {
        // The folder that holds the ".." entry, not its parent.
        p = folderEnd == std::u16string::npos ? std::u16string() : p.substr(0, folderEnd + 1);
        RemoveTrailingSeparator(p);
        if (p.empty()) p = std::u16string(u".");  // the current directory
    }
    const std::u16string full = plat::ExpandFullPath(p);
    if (!full.empty()) dst.push_back(full);
}

void CollectLauncherInputs(const TStringList& arguments, TStringList& dst)
{
    for (const auto& argument : arguments) {
        const std::u16string a(TrimBlanks(argument));
        if (a.empty()) continue;
        if (plat::DirectoryExists(a) || (plat::FileExists(a) && (IsMediaFile(a) || IsTrackFile(a)))) {
            AddDestination(a, dst);
        } else if (plat::FileExists(a)) {
            // Entries go straight to AddDestination, so a list file named inside a list is
            // appended as a path, not opened in turn.
            for (const auto& entry : ReadManifest(a).Entries) AddDestination(entry, dst);  // a list file
        }
    }
}

void CollectLauncherInputsWithFallback(const TStringList& arguments, TStringList& dst,
                                       const std::u16string& fallbackDirectory)
{
    CollectLauncherInputs(arguments, dst);
    // The test sees the whole list, so entries dst held before the call also keep the fallback
    // out.
    if (dst.empty() && plat::DirectoryExists(std::u16string(TrimBlanks(fallbackDirectory))))
        AddDestination(fallbackDirectory, dst);
}

TStringList SplitCommandLine(std::u16string_view commandLine)
{
    TStringList words;
    std::u16string word;
    bool inWord = false, quoted = false;
    for (const char16_t c : commandLine) {
        if (c == u'"') {
            // Quotes may open in the middle of a word: a"b c"d gives "ab cd". An unclosed quote
            // takes the rest of the line into the word.
            quoted = !quoted;
            inWord = true;  // "" is an empty argument
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is emptied before the next word.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    // Dropped after splitting, so a quoted program path with blanks counts as one word.
    if (!words.empty()) words.erase(words.begin());  // the program
    return words;
}

void SplitLauncherArguments(const TStringList& commandLine, TStringList& arguments, std::u16string& fallbackDirectory)
{
    // The array size includes the terminating zero; 11 - 1 gives the 10 characters of the switch.
    constexpr std::size_t switchLength = std::size(FallbackSwitch) - 1;
    arguments.clear();
    fallbackDirectory.clear();
    for (const auto& a : commandLine) {
        if (a.size() >= switchLength && SameTextAscii(std::u16string_view(a).substr(0, switchLength), FallbackSwitch))
            fallbackDirectory = a.substr(switchLength);
        else
            arguments.push_back(a);
    }
}

void InsertManifestHeader(TStringList& dst, plat::TWindowHandle tcWindow, std::uint32_t tcPid, std::uint32_t side)
{
    // Must be worked out before the insert below, which changes both the size and dst[0]. The size
    // test also guards dst[0] on an empty list.
    const bool folder = dst.size() == 1 && plat::DirectoryExists(dst[0]);
    dst.insert(dst.begin(), ManifestHeaderLine(folder));
    if (tcWindow != 0 && tcPid != 0 && (side == 1 || side == 2))
        dst.insert(dst.begin() + 1, ManifestOriginLine({tcWindow, tcPid, static_cast<std::int32_t>(side)}));
}

std::u16string InputDiagnostics(const TStringList& arguments, const TStringList& destinations,
                                const std::u16string& fallbackDirectory)
{
    const auto section = [](std::u16string& text, const char16_t* title, const TStringList& values, bool lastBreak) {
        text += title;
        text += u"\r\n";
        for (const auto& v : values) text += u"  " + v + u"\r\n";
        // lastBreak matters for an empty list alone; listed values end with a line break either
        // way.
        if (values.empty()) text += lastBreak ? u"  <none>\r\n" : u"  <none>";
    };
    std::u16string text;
    section(text, u"Received arguments:", arguments, true);
    section(text, u"Fallback directory:", fallbackDirectory.empty() ? TStringList{} : TStringList{fallbackDirectory},
            true);
    section(text, u"Working directory:", {plat::ExpandFullPath(u".")}, true);
    section(text, u"Recognized paths:", destinations, false);
    return text;
}
