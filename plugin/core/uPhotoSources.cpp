// Stand-in until the photo source loader lands: single files, folders and
// manifests without origin lines, metadata read on the calling thread.
#include "uPhotoSources.h"

#include "uMetadata.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

std::u16string Extension(const std::u16string& path)
{
    const std::size_t dot = path.find_last_of(u'.');
    const std::size_t slash = path.find_last_of(u"\\/");
    // A dot before the last separator belongs to a folder name, so "a.b/c" has no extension.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
    return AsciiLowerCase(path.substr(dot));
}

void AddPhoto(const std::u16string& path, TPinshotList& photos, bool selected)
{
    if (!plat::FileExists(path) || !IsJpeg(path)) return;
    const std::u16string full = plat::ExpandFullPath(path);
    // Duplicates are found by full path, ignoring ASCII case, with a scan of the whole list. A
    // repeated file can gain the selection but never loses it, so the order in which a manifest
    // names a folder and a file in it does not matter.
    for (int i = 0; i < photos.Count(); ++i)
        if (SameTextAscii(photos.GetPhoto(i).FileName, full)) {
            if (selected) photos.GetPhoto(i).Selected = true;
            return;
        }
    auto photo = std::make_unique<TPinshot>();
    photo->FileName = full;
    // Without a separator find_last_of gives npos, and adding 1 wraps to 0, so the whole path
    // becomes the name.
    photo->DisplayName = path.substr(path.find_last_of(u"\\/") + 1);
    photo->Selected = selected;
    photos.Add(std::move(photo));
}

void AddDirectory(const std::u16string& path, TPinshotList& photos)
{
    std::u16string folder = path;
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += plat::PathSeparator();
    plat::EnumerateDirectory(path, [&](const plat::TDirEntry& e) {
        // Subfolders are not entered, and photos found through a folder start unselected.
        if (!e.IsDirectory && IsJpeg(e.Name)) AddPhoto(folder + e.Name, photos, false);
        return true;
    });
}

void AddManifest(const std::u16string& path, TPinshotList& photos)
{
    TLines lines;
    LoadTextLinesAuto(path, lines);
    for (const auto& raw : lines) {
        const std::u16string line(TrimBlanks(raw));
        // Blank lines and header lines are skipped wherever they stand, not just at the top.
        if (line.empty() || line.rfind(u"PINSHOTLIST/", 0) == 0) continue;
        // A file named on its own line is selected, while a folder line adds its photos
        // unselected.
        if (plat::DirectoryExists(line))
            AddDirectory(line, photos);
        else
            AddPhoto(line, photos, true);
    }
}

}  // namespace

// Accepts more than JPEG: the lower-cased extension alone decides, and the file is not opened.
bool IsJpeg(const std::u16string& path)
{
    const std::u16string ext = Extension(path);
    return ext == u".jpg" || ext == u".jpeg" || ext == u".jxl" || ext == u".heic" || ext == u".mp4";
}

bool PhotoSourceIsFolder(const std::u16string& path) { return plat::DirectoryExists(path); }

bool LoadPhotoSource(const std::u16string& path, TPinshotList& photos, const TGeoOptions& options)
{
    // Cleared first, so a path that yields nothing leaves an empty list and not the previous
    // photos.
    photos.Clear();
    if (plat::DirectoryExists(path))
        AddDirectory(path, photos);
    else if (Extension(path) == u".pinshotlist")
        AddManifest(path, photos);
    else
        AddPhoto(path, photos, false);
    // Runs once the list is complete, so a file named twice is read once.
    for (int i = 0; i < photos.Count(); ++i) ReadPhotoMetadata(photos.GetPhoto(i), options);
    return photos.Count() > 0;
}

bool LoadPhotoDirectory(const std::u16string& path, TPinshotList& photos, const TGeoOptions& options)
{
    return LoadPhotoSource(path, photos, options);
}

bool ManifestTCOrigin(const std::u16string& /*path*/, plat::TWindowHandle& tcWindow, std::uint32_t& tcPid,
                      std::int32_t& side)
{
    tcWindow = 0;
    tcPid = 0;
    side = 0;
    return false;
}
