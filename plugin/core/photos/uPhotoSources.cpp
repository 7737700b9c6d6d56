#include "uPhotoSources.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "uStrings.h"
#include "uTextFiles.h"

namespace {

bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The part after the last path separator.
std::u16string LastComponent(const std::u16string& path)
{
    const auto folder = path.find_last_of(u"\\/");
    return folder == std::u16string::npos ? path : path.substr(folder + 1);
}

// A plain decimal number (digits only) not above max.
bool ParseDecimal(std::u16string_view text, std::uint64_t max, std::uint64_t& value)
{
    value = 0;
    if (text.empty()) return false;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        const unsigned digit = c - u'0';
        if (digit > max || value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

}  // namespace

bool HasManifestExtension(const std::u16string& path) { return EndsWithAscii(path, ManifestExtension); }

// ---- adding photos ---------------------------------------------------------

TPhotoCollector::TPhotoCollector(TPinshotList& photos) : photos_(photos)
{
    index_.reserve(static_cast<std::size_t>(photos.Count()));
    for (int i = 0; i < photos.Count(); ++i) index_.emplace(AsciiLowerCase(photos.GetPhoto(i).FileName), i);
}

bool TPhotoCollector::AlreadyAdded(const std::u16string& path) const
{
    return index_.count(AsciiLowerCase(plat::ExpandFullPath(path))) != 0;
}

void TPhotoCollector::AddPhoto(const std::u16string& path, bool initiallySelected)
{
    if (!IsJpeg(path) || !plat::FileExists(path)) return;
    const std::u16string fullPath = plat::ExpandFullPath(path);
    if (!fullPath.empty()) AddExpanded(fullPath, initiallySelected);
}

void TPhotoCollector::AddExpanded(const std::u16string& fullPath, bool initiallySelected)
{
    std::u16string key = AsciiLowerCase(fullPath);
    const auto [first, last] = index_.equal_range(key);
    if (first != last) {
        if (initiallySelected)
            for (auto it = first; it != last; ++it) photos_.GetPhoto(it->second).Selected = true;
        return;
    }
    auto photo = std::make_unique<TPinshot>();
    photo->FileName = fullPath;
    // From the expanded name, so that a drive-relative "C:a.jpg" shows as
    // "a.jpg"; for every other path it is the last component of the path.
    photo->DisplayName = LastComponent(fullPath);
    photo->Selected = initiallySelected;
    index_.emplace(std::move(key), photos_.Add(std::move(photo)));
}

void TPhotoCollector::AddDirectory(const std::u16string& path)
{
    // The entries are existing files already, and expanding the folder once
    // gives what expanding folder + name would give for each of them. The
    // expanded folder is also the one enumerated, so that a drive-relative
    // "C:" lists and names the same folder.
    std::u16string folder = plat::ExpandFullPath(path);
    if (folder.empty()) return;
    if (!IsSeparator(folder.back())) folder += plat::PathSeparator();
    plat::EnumerateDirectory(folder, [&](const plat::TDirEntry& entry) {
        if (!entry.IsDirectory && IsJpeg(entry.Name)) AddExpanded(folder + entry.Name, false);
        return true;
    });
}

void TPhotoCollector::AddManifest(const std::u16string& path)
{
    TLines lines;
    LoadTextLinesAuto(path, lines);
    for (const auto& line : lines) {
        const std::u16string entry(TrimBlanks(line));
        if (entry.empty() || StartsWith(entry, ManifestLinePrefix)) continue;
        if (plat::DirectoryExists(entry))
            AddDirectory(entry);
        else
            AddPhoto(entry, true);
    }
}

bool AlreadyAdded(const std::u16string& path, const TPinshotList& photos)
{
    const std::u16string fullPath = plat::ExpandFullPath(path);
    for (int i = 0; i < photos.Count(); ++i)
        if (SameTextAscii(photos.GetPhoto(i).FileName, fullPath)) return true;
    return false;
}

void AddPhoto(const std::u16string& path, TPinshotList& photos, bool initiallySelected)
{
    TPhotoCollector(photos).AddPhoto(path, initiallySelected);
}

void AddDirectory(const std::u16string& path, TPinshotList& photos) { TPhotoCollector(photos).AddDirectory(path); }

void AddManifest(const std::u16string& path, TPinshotList& photos) { TPhotoCollector(photos).AddManifest(path); }

bool PhotoSourceIsFolder(const std::u16string& path)
{
    if (plat::DirectoryExists(path)) return true;
    if (!HasManifestExtension(path)) return false;
    TLines lines;
    LoadTextLinesAuto(path, lines);
    for (const auto& line : lines) {
        const std::u16string_view entry = TrimBlanks(line);
        if (SameTextAscii(entry, ManifestFolderHeader)) return true;
        if (StartsWith(entry, ManifestLinePrefix)) return false;
    }
    return false;
}

// ---- loading -----------------------------------------------------------------

bool LoadPhotoSource(const std::u16string& path, TPinshotList& photos, const TGeoOptions& options)
{
    photos.Clear();
    TPhotoCollector collector(photos);
    if (plat::DirectoryExists(path))
        collector.AddDirectory(path);
    else if (HasManifestExtension(path))
        collector.AddManifest(path);
    else
        collector.AddPhoto(path, false);

    if (photos.Count() > 0) {
        TMetadataWork work(photos, options);
        ReadMetadataInParallel(work);
    }
    return photos.Count() > 0;
}

bool LoadPhotoDirectory(const std::u16string& path, TPinshotList& photos, const TGeoOptions& options)
{
    return LoadPhotoSource(path, photos, options);
}

// ---- metadata workers --------------------------------------------------------

TMetadataWorker::TMetadataWorker(TMetadataWork& work) : FWork(work)
{
    thread_.Start([this] { Execute(); }, MetadataWorkerStackSize);
}

void TMetadataWorker::Execute()
{
    for (;;) {
        const std::int32_t index = FWork.NextIndex.fetch_add(1);
        if (index >= FWork.Photos.Count()) return;
        TPinshot& photo = FWork.Photos.GetPhoto(index);
        try {
            FWork.Reader(photo, FWork.Options);
        } catch (...) {
            photo.HasPosition = false;
        }
    }
}

int ReadMetadataInParallel(TMetadataWork& work)
{
    const int count = std::min(std::max(work.Options.Workers, 1), work.Photos.Count());
    std::vector<std::unique_ptr<TMetadataWorker>> workers;
    int started = 0;
    for (int i = 0; i < count; ++i) {
        workers.push_back(std::make_unique<TMetadataWorker>(work));
        if (workers.back()->Started()) ++started;
    }
    if (started == 0 && count > 0) workers.front()->Execute();
    for (auto& worker : workers) worker->WaitFor();
    return started;
}

// ---- manifest origin -----------------------------------------------------------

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
    if (parts.size() != 3 || !ParseDecimal(parts[0], std::numeric_limits<plat::TWindowHandle>::max(), window) ||
        !ParseDecimal(parts[1], 0xFFFFFFFFu, pid) || !ParseDecimal(parts[2], 2, panel) || panel < 1)
        return false;
    tcWindow = static_cast<plat::TWindowHandle>(window);
    tcPid = static_cast<std::uint32_t>(pid);
    side = static_cast<std::int32_t>(panel);
    return true;
}

bool ManifestTCOrigin(const std::u16string& path, plat::TWindowHandle& tcWindow, std::uint32_t& tcPid,
                      std::int32_t& side)
{
    tcWindow = 0;
    tcPid = 0;
    side = 0;
    if (!HasManifestExtension(path)) return false;
    TLines lines;
    LoadTextLinesAuto(path, lines);
    const auto origin = std::find_if(lines.begin(), lines.end(),
                                     [](const std::u16string& line) { return StartsWith(line, ManifestOriginPrefix); });
    if (origin == lines.end()) return false;

    plat::TWindowHandle window = 0;
    std::uint32_t pid = 0;
    std::int32_t panel = 0;
    const std::u16string_view fields = std::u16string_view(*origin).substr(std::size(ManifestOriginPrefix) - 1);
    if (!ParseTCOrigin(fields, window, pid, panel) ||
        !plat::WindowBelongsToProcessWithClass(window, pid, TCWindowClass))
        return false;
    tcWindow = window;
    tcPid = pid;
    side = panel;
    return true;
}
