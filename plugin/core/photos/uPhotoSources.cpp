#include "photos/uPhotoSources.h"

#include "metadata/uXmp.h"
#include "photos/uVideoTracks.h"
#include "tracks/uTrackFile.h"
#include "tracks/uTrackTimeMatch.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "uCancel.h"
#include "uReaderLimits.h"
#include "uStrings.h"
#include "uTextFiles.h"
#include "uThreadStacks.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsSidecarName(const std::u16string& name) { return SameTextAscii(FileExtension(name), u".xmp"); }

// The part after the last path separator.
std::u16string LastComponent(const std::u16string& path)
{
    const auto folder = path.find_last_of(u"\\/");
    return folder == std::u16string::npos ? path : path.substr(folder + 1);
}

}  // namespace

// ---- adding photos ---------------------------------------------------------

TPhotoCollector::TPhotoCollector(TPinshotList& photos, TLoadProgress* progress) : photos_(photos), progress_(progress)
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
    if (!IsMediaFile(path) || !plat::FileExists(path)) return;
    const std::u16string fullPath = plat::ExpandFullPath(path);
    if (!fullPath.empty()) AddExpanded(fullPath, initiallySelected);
}

void TPhotoCollector::AddTrack(const std::u16string& path)
{
    if (!IsTrackFile(path) || !plat::FileExists(path) || photos_.Tracks.size() >= MaxTrackFiles) return;
    std::u16string fullPath = plat::ExpandFullPath(path);
    if (fullPath.empty() || !trackNames_.insert(AsciiLowerCase(fullPath)).second) return;
    TTrack track;
    track.DisplayName = LastComponent(fullPath);
    track.FileName = std::move(fullPath);
    photos_.Tracks.push_back(std::move(track));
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
    if (progress_) progress_->Found = photos_.Count();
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
    if (!listedFolders_.insert(AsciiLowerCase(folder)).second) return;
    plat::EnumerateDirectory(folder, [&](const plat::TDirEntry& entry) {
        if (!entry.IsDirectory && IsMediaFile(entry.Name)) AddExpanded(folder + entry.Name, false);
        if (!entry.IsDirectory && IsTrackFile(entry.Name)) AddTrack(folder + entry.Name);
        if (!entry.IsDirectory && IsDroneLogName(entry.Name)) droneLogs_.push_back(folder + entry.Name);
        if (stamps_ && !entry.IsDirectory && (IsMediaFile(entry.Name) || IsSidecarName(entry.Name)))
            stamps_->insert_or_assign(plat::FoldPathCase(folder + entry.Name),
                                      TFileStamp{true, entry.Size, entry.LastWriteTime});
        return !Cancelled();
    });
}

namespace {

// The launcher writes its manifests into the user's temporary folder and names
// the live file manager that asked for them; a list downloaded or unpacked
// elsewhere cannot pass for one by guessing a window alone.
bool IsLauncherManifest(const std::u16string& fullPath, const TManifest& manifest)
{
    const std::u16string temp = plat::TempFolder();
    return LiveTCOrigin(manifest).Side != 0 && !temp.empty() && fullPath.size() > temp.size() &&
           plat::CompareOrdinalIgnoreCase(std::u16string_view(fullPath).substr(0, temp.size()), temp) == 0;
}

}  // namespace

void TPhotoCollector::AddManifest(const std::u16string& path)
{
    const TManifest manifest = ReadManifest(path);
    if (!clockOffsetS_) clockOffsetS_ = manifest.CameraClockOffsetS;
    const std::u16string fullPath = plat::ExpandFullPath(path);
    TEntryFilter filter(fullPath, IsLauncherManifest(fullPath, manifest));
    for (const auto& entry : manifest.Entries) {
        if (Cancelled()) return;
        if (!filter.Allows(entry))
            ++photos_.RefusedEntries;
        else if (plat::DirectoryExists(entry))
            AddDirectory(entry);
        else if (IsTrackFile(entry))
            AddTrack(entry);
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

TPhotoSource ReadPhotoSource(const std::u16string& path)
{
    TPhotoSource source;
    source.Path = path;
    if (plat::DirectoryExists(path)) {
        source.Kind = TPhotoSourceKind::Folder;
    } else if (HasManifestExtension(path)) {
        source.Kind = TPhotoSourceKind::Manifest;
        source.Manifest = ReadManifestHead(path);
    }
    return source;
}

namespace {

bool FileIsPhotoOrTrack(const std::u16string& path)
{
    return (IsMediaFile(path) || IsTrackFile(path)) && plat::FileExists(path) && !plat::ExpandFullPath(path).empty();
}

// Looks at no more than budget directory entries, taking them off the budget.
bool FolderHasPhoto(const std::u16string& path, std::size_t& budget)
{
    std::u16string folder = plat::ExpandFullPath(path);
    if (folder.empty()) return false;
    if (!IsSeparator(folder.back())) folder += plat::PathSeparator();
    bool found = false;
    plat::EnumerateDirectory(folder, [&](const plat::TDirEntry& entry) {
        if (budget == 0) return false;
        --budget;
        found = !entry.IsDirectory && (IsMediaFile(entry.Name) || IsTrackFile(entry.Name));
        return !found;
    });
    return found;
}

}  // namespace

bool PhotoSourceHasPhoto(const TPhotoSource& source)
{
    std::size_t budget = MaxProbeEntries;
    switch (source.Kind) {
    case TPhotoSourceKind::Folder: return FolderHasPhoto(source.Path, budget);
    case TPhotoSourceKind::File: return FileIsPhotoOrTrack(source.Path);
    case TPhotoSourceKind::Manifest:
        return std::any_of(source.Manifest.Entries.begin(), source.Manifest.Entries.end(),
                           [](const std::u16string& entry) { return PathRoot(entry).Place != TPathPlace::None; });
    }
    return false;
}

bool PhotoSourceIsFolder(const TPhotoSource& source)
{
    return source.Kind == TPhotoSourceKind::Folder ||
           (source.Kind == TPhotoSourceKind::Manifest && source.Manifest.Header == TManifestHeader::Folder);
}

bool PhotoSourceIsFolder(const std::u16string& path) { return PhotoSourceIsFolder(ReadPhotoSource(path)); }

// ---- loading -----------------------------------------------------------------

bool LoadPhotoSource(const TPhotoSource& source, TPinshotList& photos, const TGeoOptions& options,
                     TLoadProgress* progress, TMetadataReader reader)
{
    photos.Clear();
    TPhotoCollector collector(photos, progress);
    TTrackList videoPaths;
    const bool indexed = UsesMetadataIndex(options, reader);
    TFileStamps stamps;
    if (indexed) collector.KeepStamps(stamps);
    switch (source.Kind) {
    case TPhotoSourceKind::Folder: collector.AddDirectory(source.Path); break;
    case TPhotoSourceKind::Manifest: collector.AddManifest(source.Path); break;
    case TPhotoSourceKind::File:
        if (IsTrackFile(source.Path))
            collector.AddTrack(source.Path);
        else
            collector.AddPhoto(source.Path, false);
        break;
    }

    if (photos.Count() > 0) {
        // Photos found in the index are there at once; the workers read the rest.
        std::optional<TIndexedLoad> index;
        std::vector<std::int32_t> hits;
        if (indexed) {
            index.emplace(photos, stamps, options);
            hits = index->ApplyHits(photos, progress ? &progress->Cancelled : nullptr);
        }
        TMetadataWork work(photos, options, reader, progress, index ? &*index : nullptr);
        // Placing photos on tracks and drone logs change them after all are read.
        work.HandOverWhileReading = photos.Tracks.empty() && collector.DroneLogs().empty();
        for (const std::int32_t hit : hits) work.FinishPhoto(hit);
        ReadMetadataInParallel(work);
        videoPaths = std::move(work.VideoPaths);
        if (index) photos.IndexUnavailable = !index->Finish();
    }
    LoadTrackFiles(photos, progress);
    if (!(progress && progress->Cancelled)) {
        TTrackMatchSettings match = TrackMatchSettingsOf(options);
        if (const auto offset = collector.ManifestClockOffsetS()) match.ClockOffsetMs = std::int64_t{*offset} * 1000;
        PlacePhotosOnTracks(photos, match);
    }
    LoadVideoTracks(photos, std::move(videoPaths), collector.DroneLogs(), options, progress);
    return photos.Count() > 0 || !photos.Tracks.empty();
}

void LoadTrackFiles(TPinshotList& photos, TLoadProgress* progress)
{
    std::size_t sourcePoints = 0, sourceWaypoints = 0;
    for (TTrack& track : photos.Tracks) {
        if (progress && progress->Cancelled) return;
        TTrack loaded = LoadTrackFile(track.FileName);
        loaded.DisplayName = std::move(track.DisplayName);
        const std::size_t points = TrackPointCount(loaded);
        if (sourcePoints + points > MaxSourceTrackPoints) {
            loaded.Lines.clear();
            loaded.LineTimes.clear();
            loaded.Waypoints.clear();
            loaded.Status = TTrackStatus::TooLarge;
        } else {
            sourcePoints += points;
        }
        loaded.Waypoints.resize(std::min(loaded.Waypoints.size(), MaxSourceWaypoints - sourceWaypoints));
        sourceWaypoints += loaded.Waypoints.size();
        track = std::move(loaded);
    }
}

bool LoadPhotoSource(const std::u16string& path, TPinshotList& photos, const TGeoOptions& options)
{
    return LoadPhotoSource(ReadPhotoSource(path), photos, options);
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
    // Decoders polling CancelRequested() give up the file in hand once the load is cancelled.
    static const std::atomic<bool> neverCancelled{false};
    const TCancelScope cancel(FWork.Progress ? FWork.Progress->Cancelled : neverCancelled);
    for (;;) {
        if (FWork.Cancelled()) return;
        const std::int32_t index = FWork.NextIndex.fetch_add(1);
        if (index >= FWork.Photos.Count()) return;
        if (FWork.Index && FWork.Index->IsHit(index)) continue;
        TPinshot& photo = FWork.Photos.GetPhoto(index);
        try {
            if (FWork.Index)
                FWork.Index->Read(index, photo);
            else
                FWork.Reader(photo, FWork.Options);
        } catch (...) {
            photo.HasPosition = false;
        }
        FWork.FinishPhoto(index);
    }
}

void TMetadataWork::FinishPhoto(std::int32_t index)
{
    const std::lock_guard lock(finishing_);
    const TPinshot& photo = Photos.GetPhoto(index);
    if (photo.HasTelemetryPath && Options.VideoTracks) {
        VideoPaths.emplace_back();
        VideoPaths.back().FileName = photo.FileName;
        VideoPaths.back().DisplayName = photo.DisplayName;
    }
    finished_.at(static_cast<std::size_t>(index)) = true;
    while (ready_ < static_cast<std::int32_t>(finished_.size()) && finished_[static_cast<std::size_t>(ready_)]) ++ready_;
    if (!Progress) return;
    ++Progress->Read;
    if (HandOverWhileReading) Progress->Ready.store(ready_, std::memory_order_release);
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
