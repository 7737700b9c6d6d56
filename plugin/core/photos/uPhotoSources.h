// Photo sources: turns the path that Lister hands over (a media file, a folder
// or a ".pinshotlist" manifest) into the photo list, and reads the metadata of
// every photo with a small pool of worker threads. Also the manifest readers:
// folder flag and Total Commander origin.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "uMediaFiles.h"
#include "uMetadata.h"
#include "uOptions.h"
#include "uPinshotTypes.h"
#include "uPlatform.h"

// Manifest lines. Header, origin and path lines are told apart by the
// case-sensitive prefix "PINSHOTLIST/".
inline constexpr char16_t ManifestExtension[] = u".pinshotlist";
inline constexpr char16_t ManifestLinePrefix[] = u"PINSHOTLIST/";
inline constexpr char16_t ManifestFolderHeader[] = u"PINSHOTLIST/1;SOURCE=FOLDER";
inline constexpr char16_t ManifestFileHeader[] = u"PINSHOTLIST/1;SOURCE=FILE";
inline constexpr char16_t ManifestOriginPrefix[] = u"PINSHOTLIST/TC=";
// Window class of Total Commander's main window.
inline constexpr char16_t TCWindowClass[] = u"TTOTAL_CMD";

inline constexpr std::size_t MetadataWorkerStackSize = 0x400000;  // 4 MiB

// True when the extension of path is ".pinshotlist" (ASCII case ignored).
bool HasManifestExtension(const std::u16string& path);

// True when some photo's FileName equals the expanded path, ignoring ASCII case.
bool AlreadyAdded(const std::u16string& path, const TPinshotList& photos);
// Adds an existing media file once; a repeat only selects the photo when
// initiallySelected is true.
void AddPhoto(const std::u16string& path, TPinshotList& photos, bool initiallySelected);
// Adds the media files directly inside a folder, in the order the file system
// returns them, unselected.
void AddDirectory(const std::u16string& path, TPinshotList& photos);
// Adds the folders (unselected) and media files (selected) a manifest lists.
void AddManifest(const std::u16string& path, TPinshotList& photos);

// The same additions for many paths: keeps an index of the ASCII-lower-cased
// names in the list, so that the duplicate test does not walk the list and a
// load of many photos stays linear. The list must change only through the
// collector while it lives.
class TPhotoCollector {
public:
    explicit TPhotoCollector(TPinshotList& photos);
    TPhotoCollector(const TPhotoCollector&) = delete;
    TPhotoCollector& operator=(const TPhotoCollector&) = delete;

    bool AlreadyAdded(const std::u16string& path) const;
    void AddPhoto(const std::u16string& path, bool initiallySelected);
    void AddDirectory(const std::u16string& path);
    void AddManifest(const std::u16string& path);

private:
    void AddExpanded(const std::u16string& fullPath, bool initiallySelected);

    TPinshotList& photos_;
    std::unordered_multimap<std::u16string, int> index_;  // lower-cased FileName -> photo index
};

// True for an existing folder, and for a manifest whose first header line is
// the FOLDER header (ASCII case ignored).
bool PhotoSourceIsFolder(const std::u16string& path);

// Clears photos, fills it from path (folder, manifest or single media file)
// and reads every photo's metadata; returns once all workers have ended. True
// when the list holds at least one photo, with or without position.
bool LoadPhotoSource(const std::u16string& path, TPinshotList& photos, const TGeoOptions& options);
// LoadPhotoSource for the viewer's "load the current folder" command.
bool LoadPhotoDirectory(const std::u16string& path, TPinshotList& photos, const TGeoOptions& options);

// ---- metadata workers ----------------------------------------------------

// Reads one photo's metadata; ReadPhotoMetadata except in tests.
using TMetadataReader = void (*)(TPinshot& photo, const TGeoOptions& options);

// One load's shared work: the list (not owned), a copy of the settings and the
// counter of the next photo to claim. Only NextIndex changes while workers run.
class TMetadataWork {
public:
    TMetadataWork(TPinshotList& photos, const TGeoOptions& options, TMetadataReader reader = ReadPhotoMetadata)
        : Photos(photos), Options(options), Reader(reader) {}

    TPinshotList& Photos;
    const TGeoOptions Options;
    const TMetadataReader Reader;
    std::atomic<std::int32_t> NextIndex{0};
};

// A thread that claims photo indexes from the work until none is left. Starts
// in its constructor (4 MiB stack); the destructor waits for it.
class TMetadataWorker {
public:
    explicit TMetadataWorker(TMetadataWork& work);
    TMetadataWorker(const TMetadataWorker&) = delete;
    TMetadataWorker& operator=(const TMetadataWorker&) = delete;

    bool Started() const { return thread_.Running(); }
    void WaitFor() { thread_.Join(); }
    // The thread body. An error while reading a photo marks only that photo
    // as without position.
    void Execute();

private:
    TMetadataWork& FWork;
    plat::TThread thread_;
};

// Reads the metadata of every photo of work with min(Options.Workers, count)
// threads and returns once all have ended; the number of threads started.
// Should no thread start, the calling thread does the work.
int ReadMetadataInParallel(TMetadataWork& work);

// ---- manifest origin -------------------------------------------------------

// The fields of an origin line after "PINSHOTLIST/TC=": exactly three plain
// decimal numbers separated by ";" (window handle of the build's pointer size,
// 32-bit process id, side 1 or 2). Outputs are 0 unless it returns true.
bool ParseTCOrigin(std::u16string_view fields, plat::TWindowHandle& tcWindow, std::uint32_t& tcPid,
                   std::int32_t& side);
// The Total Commander window, process and panel of a manifest's first origin
// line, true only when the line is well formed and the window still exists,
// belongs to that process and is of class "TTOTAL_CMD". Outputs are 0 unless
// it returns true.
bool ManifestTCOrigin(const std::u16string& path, plat::TWindowHandle& tcWindow, std::uint32_t& tcPid,
                      std::int32_t& side);
