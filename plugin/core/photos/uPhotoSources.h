// Photo sources: turns the path that Lister hands over (a media file, a track
// file, a folder or a ".pinshotlist" manifest) into the photo list with the
// track files beside it, and reads the metadata of every photo with a small
// pool of worker threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "metadata/uMetadata.h"
#include "model/uMediaKinds.h"
#include "model/uPinshotTypes.h"
#include "photos/uManifest.h"
#include "photos/uMetadataIndex.h"
#include "settings/uOptions.h"
#include "tracks/uTrackTimeMatch.h"
#include "uPlatform.h"

// True when some photo's FileName equals the expanded path, ignoring ASCII case.
bool AlreadyAdded(const std::u16string& path, const TPinshotList& photos);
// Adds an existing media file once; a repeat only selects the photo when
// initiallySelected is true.
void AddPhoto(const std::u16string& path, TPinshotList& photos, bool initiallySelected);
// Adds the media files directly inside a folder, in the order the file system
// returns them, unselected.
void AddDirectory(const std::u16string& path, TPinshotList& photos);
// Adds the folders (unselected) and media files (selected) a manifest lists
// where TEntryFilter allows them, and counts the others in RefusedEntries.
void AddManifest(const std::u16string& path, TPinshotList& photos);

// The path Lister hands over, looked at once: an existing folder, a manifest
// or anything else, taken as a single media file. Of a manifest only the
// beginning is read here (ReadManifestHead); the load reads it whole.
enum class TPhotoSourceKind { Folder, Manifest, File };
struct TPhotoSource {
    std::u16string Path;
    TPhotoSourceKind Kind = TPhotoSourceKind::File;
    TManifest Manifest;  // the manifest's beginning when Kind is Manifest
};
TPhotoSource ReadPhotoSource(const std::u16string& path);

// Whether the source yields at least one photo or track file, decided without
// the full listing: stops at the first one found. The host waits for it, so it
// looks at no more than MaxProbeEntries folder entries and answers no when
// they run out first. A manifest is taken when its beginning holds an entry
// that may lie on a drive or share (PathRoot): no entry is looked up, so
// neither the manifest's size nor a server can make the host wait.
bool PhotoSourceHasPhoto(const TPhotoSource& source);

// What a running load shares with the threads that watch it: a request to
// stop, checked between files, and its progress.
struct TLoadProgress {
    std::atomic<bool> Cancelled{false};
    std::atomic<std::int32_t> Found{0};  // photos listed so far
    std::atomic<std::int32_t> Read{0};   // photos whose metadata is read
    // Photos 0 to Ready-1 are read, and the load's threads no longer touch
    // them (stored with release ordering: load it with acquire ordering).
    std::atomic<std::int32_t> Ready{0};
    // Held while the list grows and while photos are taken out of it.
    std::mutex Growing;
};

// The same additions for many paths: keeps an index of the ASCII-lower-cased
// names in the list, so that the duplicate test does not walk the list and a
// load of many photos stays linear. The list must change only through the
// collector while it lives.
class TPhotoCollector {
public:
    // progress, when given, counts the photos found and stops the listing
    // once cancelled.
    explicit TPhotoCollector(TPinshotList& photos, TLoadProgress* progress = nullptr);
    TPhotoCollector(const TPhotoCollector&) = delete;
    TPhotoCollector& operator=(const TPhotoCollector&) = delete;

    bool AlreadyAdded(const std::u16string& path) const;
    void AddPhoto(const std::u16string& path, bool initiallySelected);
    // Adds an existing track file once (up to MaxTrackFiles), not yet read.
    void AddTrack(const std::u16string& path);
    void AddDirectory(const std::u16string& path);
    // Reads the whole manifest; its entries go through a TEntryFilter first.
    void AddManifest(const std::u16string& path);
    // The camera clock offset of the first manifest added that states one.
    std::optional<std::int32_t> ManifestClockOffsetS() const { return clockOffsetS_; }
    // From now on the listings also note the stamps of the media files and
    // sidecars in stamps, which must outlive the collector.
    void KeepStamps(TFileStamps& stamps) { stamps_ = &stamps; }
    // From now on a folder's listing calls listed after each entry.
    void OnListed(std::function<void()> listed) { listed_ = std::move(listed); }
    // The ".srt" files the folder listings met (full paths), not yet read.
    const std::vector<std::u16string>& DroneLogs() const { return droneLogs_; }

private:
    void AddExpanded(const std::u16string& fullPath, bool initiallySelected);
    bool Cancelled() const { return progress_ && progress_->Cancelled; }

    TPinshotList& photos_;
    TLoadProgress* progress_;
    std::unordered_multimap<std::u16string, int> index_;  // lower-cased FileName -> photo index
    // Lower-cased folders listed already: a second listing adds nothing.
    std::unordered_set<std::u16string> listedFolders_;
    std::unordered_set<std::u16string> trackNames_;  // lower-cased track file names
    std::optional<std::int32_t> clockOffsetS_;
    TFileStamps* stamps_ = nullptr;
    std::function<void()> listed_;
    std::vector<std::u16string> droneLogs_;
};

// Reads every listed track file of photos (stops between files once progress
// is cancelled). A file that would pass MaxSourceTrackPoints is refused as too
// large; waypoints past MaxSourceWaypoints are dropped.
void LoadTrackFiles(TPinshotList& photos, TLoadProgress* progress = nullptr);

// True for an existing folder, and for a manifest whose first header line is
// the FOLDER header (ASCII case ignored).
bool PhotoSourceIsFolder(const TPhotoSource& source);
bool PhotoSourceIsFolder(const std::u16string& path);

// Reads one photo's metadata; ReadPhotoMetadata except in tests.
using TMetadataReader = void (*)(TPinshot& photo, const TGeoOptions& options);

// Clears photos, fills it from the source (folder, manifest, single media or
// track file), reads the track files and then every photo's metadata,
// placing each photo without a position on the tracks by time; returns
// once all workers have ended. True when the list holds at least one photo,
// with or without position, or a track file.
// progress, when given, reports the counts and ends the load early once
// cancelled (the list is then incomplete). With the metadata index in use
// (UsesMetadataIndex), the photos it knows are applied before any file is
// read and the others are read through it; IndexUnavailable tells when it
// could not be used.
bool LoadPhotoSource(const TPhotoSource& source, TPinshotList& photos, const TGeoOptions& options,
                     TLoadProgress* progress = nullptr, TMetadataReader reader = ReadPhotoMetadata);
bool LoadPhotoSource(const std::u16string& path, TPinshotList& photos, const TGeoOptions& options);
// LoadPhotoSource for the viewer's "load the current folder" command.
bool LoadPhotoDirectory(const std::u16string& path, TPinshotList& photos, const TGeoOptions& options);

// ---- metadata workers ----------------------------------------------------

class TMetadataWorker;

// One load's shared work: the list (not owned; it may grow while the workers
// read), a copy of the settings, the photos to read and the workers reading
// them. Only the listing's thread adds to the list and calls TakeListed,
// PlacePhotos and WaitForWorkers; the workers reach the photos through the
// work, never through the list.
class TMetadataWork {
public:
    TMetadataWork(TPinshotList& photos, const TGeoOptions& options, TMetadataReader reader = ReadPhotoMetadata,
                  TLoadProgress* progress = nullptr, TIndexedLoad* index = nullptr);
    // Stops the workers (after the files in hand) and waits for them.
    ~TMetadataWork();
    TMetadataWork(const TMetadataWork&) = delete;
    TMetadataWork& operator=(const TMetadataWork&) = delete;

    bool Cancelled() const { return Progress && Progress->Cancelled; }
    // The photos added to the list since the last call are to be read (those
    // the index gives are finished here); listingDone: no more come. Starts
    // workers as photos arrive, no more than photos to read and
    // Options.Workers.
    void TakeListed(bool listingDone);
    // What may give photos without a position one (tracks, drone logs) is
    // loaded: place runs on the photos finished so far and on each later one
    // as it is finished, under the work's lock. Until then the hand-over stops
    // at the first photo without a position.
    void PlacePhotos(std::function<void(TPinshot&)> place);
    // Once the listing is done: waits until every photo is read (by the
    // calling thread should no worker have started); the number of workers.
    int WaitForWorkers();

    // For the workers: the next photo to read, waiting while the listing may
    // still add one; false once none is left or the load is cancelled.
    bool Claim(std::int32_t& index, TPinshot*& photo);
    // The photo's metadata is read (whichever way): places it (PlacePhotos),
    // after which nothing of the load writes it again, counts it as read and
    // moves Progress->Ready past every photo finished in list order, so that
    // the viewer may take those.
    void FinishPhoto(std::int32_t index);

    const TGeoOptions Options;
    const TMetadataReader Reader;
    TLoadProgress* const Progress;  // optional, not owned
    // Optional, not owned: photos it finds are not read, the others are read
    // through it (instead of Reader), which keeps what they gave.
    TIndexedLoad* const Index;
    // Videos whose telemetry holds a path (with Options.VideoTracks), named as
    // their photos finish, in finishing order: the viewer may take a photo
    // before the paths are read. Read it once the workers are done.
    TTrackList VideoPaths;

private:
    void AdvanceReady();  // under mutex_

    TPinshotList& photos_;
    std::int32_t listed_ = 0;  // photos taken from the list, on the listing's thread
    std::vector<std::unique_ptr<TMetadataWorker>> workers_;
    std::mutex mutex_;
    std::condition_variable claimable_;
    std::vector<TPinshot*> shared_;          // the listed photos, under mutex_
    std::vector<std::int32_t> toRead_;      // under mutex_
    std::size_t nextToRead_ = 0;            // under mutex_
    bool listing_ = true;                   // under mutex_
    bool stopping_ = false;                 // under mutex_
    std::vector<bool> finished_;            // by photo index, under mutex_
    std::int32_t ready_ = 0;                // the first photo not handed over, under mutex_
    std::function<void(TPinshot&)> place_;  // under mutex_
};

// A thread that claims photos from the work until none is left. Starts in its
// constructor (4 MiB stack); the destructor waits for it.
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

// Reads the metadata of every photo of a complete list: TakeListed(true) and
// WaitForWorkers.
int ReadMetadataInParallel(TMetadataWork& work);
