/*
 * Builds a list of photos and tracks from a folder, a manifest or a single file, and has worker
 * threads read the photos' metadata. The collector appends each new photo to the list; TakeListed
 * then asks the index, if there is one, and queues the photos still to be read. Workers claim from
 * that queue and report through FinishPhoto, which moves the ready mark that tells a viewer how
 * far the list may be taken. The listing must be declared ended before the workers are waited for.
 * Growing guards the list as it grows, while the work's mutex_ guards the queue, the finished
 * flags and the video paths.
 */
#include "photos/uPhotoSources.h"

#include "metadata/uXmp.h"
#include "photos/uVideoTracks.h"
#include "tracks/uTrackFile.h"
#include "tracks/uTrackTimeMatch.h"

#include <algorithm>
#include <chrono>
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
    // Photos already in the list are indexed first, so a collector made for a list that isn't
    // empty recognises them as duplicates too.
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
    // The limit is tested before the name is recorded, so a track turned away for it leaves no
    // entry in trackNames_.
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
    // A photo met again isn't added twice. It can only gain the selection: listed by a folder and
    // later named by a manifest, it becomes selected; the other way round it stays selected.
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
    std::unique_lock<std::mutex> growing;
    // With progress, a viewer may be moving photos out of the same list (TakeReadyPhotos) while
    // this one is appended, so both hold Growing. Without progress no lock is taken.
    if (progress_) growing = std::unique_lock(progress_->Growing);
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
    // The separator is added before the folder is remembered, so the same folder given with and
    // without a trailing one makes one key and is listed once.
    if (!IsSeparator(folder.back())) folder += plat::PathSeparator();
    if (!listedFolders_.insert(AsciiLowerCase(folder)).second) return;
    plat::EnumerateDirectory(folder, [&](const plat::TDirEntry& entry) {
        if (!entry.IsDirectory && IsMediaFile(entry.Name)) AddExpanded(folder + entry.Name, false);
        if (!entry.IsDirectory && IsTrackFile(entry.Name)) AddTrack(folder + entry.Name);
        if (!entry.IsDirectory && IsDroneLogName(entry.Name)) droneLogs_.push_back(folder + entry.Name);
        // Sidecars are stamped as well as photos, because a photo's index key holds the stamps of
        // both. Keys are folded with FoldPathCase, as TFileStamps requires, and not with the ASCII
        // folding used for duplicates.
        if (stamps_ && !entry.IsDirectory && (IsMediaFile(entry.Name) || IsSidecarName(entry.Name)))
            stamps_->insert_or_assign(plat::FoldPathCase(folder + entry.Name),
                                      TFileStamp{true, entry.Size, entry.LastWriteTime});
        // Called only after the entry's photo and stamp are stored: the callback may start an
        // index look-up at once, and that look-up reads the stamps.
        if (listed_) listed_();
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
    // An empty temporary folder would be a prefix of every path, so it counts as no match. The
    // path must also be longer than the folder's, not just equal to it.
    return LiveTCOrigin(manifest).Side != 0 && !temp.empty() && fullPath.size() > temp.size() &&
           plat::CompareOrdinalIgnoreCase(std::u16string_view(fullPath).substr(0, temp.size()), temp) == 0;
}

}  // namespace

void TPhotoCollector::AddManifest(const std::u16string& path)
{
    const TManifest manifest = ReadManifest(path);
    // The first manifest that gives a clock offset decides it for the whole collector; later ones
    // don't replace it.
    if (!clockOffsetS_) clockOffsetS_ = manifest.CameraClockOffsetS;
    const std::u16string fullPath = plat::ExpandFullPath(path);
    TEntryFilter filter(fullPath, IsLauncherManifest(fullPath, manifest));
    for (const auto& entry : manifest.Entries) {
        if (Cancelled()) return;
        // Refused entries are only counted, before anything is looked up on disk here. Folders are
        // tested before track names, so a folder named like a track file is still listed as a
        // folder. Only photos named by an entry itself arrive selected.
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
    // Scans the whole list on each call, unlike the collector's member of the same name, which
    // asks its index.
    const std::u16string fullPath = plat::ExpandFullPath(path);
    for (int i = 0; i < photos.Count(); ++i)
        if (SameTextAscii(photos.GetPhoto(i).FileName, fullPath)) return true;
    return false;
}

void AddPhoto(const std::u16string& path, TPinshotList& photos, bool initiallySelected)
{
    // The collector lives for this call only and indexes the whole list again each time; to add
    // many paths, keep one TPhotoCollector.
    TPhotoCollector(photos).AddPhoto(path, initiallySelected);
}

void AddDirectory(const std::u16string& path, TPinshotList& photos) { TPhotoCollector(photos).AddDirectory(path); }

// A clock offset in the manifest is dropped with the collector here; LoadPhotoSource is what
// applies it.
void AddManifest(const std::u16string& path, TPinshotList& photos) { TPhotoCollector(photos).AddManifest(path); }

TPhotoSource ReadPhotoSource(const std::u16string& path)
{
    TPhotoSource source;
    source.Path = path;
    if (plat::DirectoryExists(path)) {
        source.Kind = TPhotoSourceKind::Folder;
    } else if (HasManifestExtension(path)) {
        source.Kind = TPhotoSourceKind::Manifest;
        // This head serves the questions asked before a load, such as PhotoSourceHasPhoto.
        // LoadPhotoSource doesn't use it: it reads the manifest again from Path.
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
        // Every entry costs budget, subfolders and unrelated files included, so a folder whose
        // first photo comes after the budget is spent counts as having none.
        if (budget == 0) return false;
        --budget;
        // Plain assignment is enough because the enumeration stops at the first hit, so a later
        // entry can't reset it.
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
        // Entries are judged by their path's root alone; whether the files exist isn't asked, so a
        // true answer doesn't promise that the load finds a photo.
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

namespace {

constexpr std::int32_t ListedBatch = 16;  // photos listed per look-up in the index and hand-over to the workers

}  // namespace

bool LoadPhotoSource(const TPhotoSource& source, TPinshotList& photos, const TGeoOptions& options,
                     TLoadProgress* progress, TMetadataReader reader)
{
    photos.Clear();
    TPhotoCollector collector(photos, progress);
    TFileStamps stamps;
    std::optional<TIndexedLoad> index;
    const bool trackFile = source.Kind == TPhotoSourceKind::File && IsTrackFile(source.Path);
    if (UsesMetadataIndex(options, reader) && !trackFile) {
        // Must precede the listing, which fills stamps. Both stamps and index are declared before
        // work, so that if an exception leaves this function the work's destructor waits for the
        // workers while they still exist.
        collector.KeepStamps(stamps);
        index.emplace(stamps, options);
    }
    TMetadataWork work(photos, options, reader, progress, index ? &*index : nullptr);
    // A folder's photos are read while it is still listed. A manifest is listed
    // first: a later entry may select a photo listed before.
    if (source.Kind == TPhotoSourceKind::Folder) {
        std::int32_t taken = 0;
        // Hands over in steps: nothing at 15 listed photos, the first batch at 16, the next at 32.
        // What is left over goes with the final TakeListed(true).
        collector.OnListed([&] {
            if (photos.Count() - taken < ListedBatch) return;
            taken = photos.Count();
            work.TakeListed(false);
        });
    }
    switch (source.Kind) {
    case TPhotoSourceKind::Folder: collector.AddDirectory(source.Path); break;
    case TPhotoSourceKind::Manifest: collector.AddManifest(source.Path); break;
    case TPhotoSourceKind::File:
        if (trackFile)
            collector.AddTrack(source.Path);
        else
            collector.AddPhoto(source.Path, false);
        break;
    }
    // Also needed when nothing new was listed: until the listing is marked ended, idle workers
    // keep waiting in Claim and WaitForWorkers would not return.
    work.TakeListed(true);

    LoadTrackFiles(photos, progress);
    TTrackMatchSettings match = TrackMatchSettingsOf(options);
    // A manifest's offset replaces the one from the settings. It is in seconds: 90 becomes 90000
    // ms, widened to 64 bits before the multiplication.
    if (const auto offset = collector.ManifestClockOffsetS()) match.ClockOffsetMs = std::int64_t{*offset} * 1000;
    const TTrackPlacer tracks(photos.Tracks, match);
    TDroneLogPlacer droneLogs(collector.DroneLogs(), options);
    // Runs under the work's mutex_, so the placers are used by one thread at a time. A track is
    // tried only when no drone log placed the photo.
    work.PlacePhotos([&](TPinshot& photo) {
        if (!droneLogs.Place(photo)) tracks.Place(photo);
    });
    work.WaitForWorkers();
    // Comes after the wait because workers keep storing facts until they end; Finish then writes
    // what is pending.
    if (index && photos.Count() > 0) photos.IndexUnavailable = !index->Finish();
    // Steps that need every photo read go here (the viewer may hold photos
    // already: they change only what the load still owns, photos.Tracks).
    LoadVideoTracks(photos, std::move(work.VideoPaths), droneLogs.TakePaths(), options, progress);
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
        // A file over the shared limit is emptied but uses none of it. With a limit of 100 and
        // files of 60, 50 and 30 points, the second is refused (110) and the third still fits
        // (90).
        if (sourcePoints + points > MaxSourceTrackPoints) {
            loaded.Lines.clear();
            loaded.LineTimes.clear();
            loaded.Waypoints.clear();
            loaded.Status = TTrackStatus::TooLarge;
        } else {
            sourcePoints += points;
        }
        // Waypoints are cut to what remains instead of refusing the file. The sum never passes
        // MaxSourceWaypoints, so the subtraction can't wrap.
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
    std::int32_t index = 0;
    TPinshot* photo = nullptr;
    while (FWork.Claim(index, photo)) {
        try {
            if (FWork.Index)
                FWork.Index->Read(index, *photo);
            else
                FWork.Reader(*photo, FWork.Options);
        } catch (...) {
            // A failure costs only this photo its position. It is still finished below, since an
            // unfinished photo would hold back the ready mark for all after it.
            photo->HasPosition = false;
        }
        FWork.FinishPhoto(index);
    }
}

TMetadataWork::TMetadataWork(TPinshotList& photos, const TGeoOptions& options, TMetadataReader reader,
                             TLoadProgress* progress, TIndexedLoad* index)
    : Options(options), Reader(reader), Progress(progress), Index(index), photos_(photos)
{
}

TMetadataWork::~TMetadataWork()
{
    {
        // Makes Claim return false, so each worker ends after the file in hand and none outlives
        // the members it uses.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    claimable_.notify_all();
    for (auto& worker : workers_) worker->WaitFor();
}

void TMetadataWork::TakeListed(bool listingDone)
{
    const std::int32_t count = photos_.Count();
    std::vector<std::int32_t> hits, toRead;
    if (Index) {
        // Done before mutex_ is taken, so workers can go on claiming and finishing during the
        // look-up.
        Index->Look(photos_, listingDone, hits, toRead, Progress ? &Progress->Cancelled : nullptr);
    } else {
        for (std::int32_t i = listed_; i < count; ++i) toRead.push_back(i);
    }
    std::size_t queued = 0;
    {
        const std::lock_guard lock(mutex_);
        // Workers use these pointers instead of the list, which may still grow. They stay valid
        // because each photo is its own heap object, even once moved to another list.
        for (std::int32_t i = listed_; i < count; ++i) shared_.push_back(&photos_.GetPhoto(i));
        finished_.resize(shared_.size(), false);
        toRead_.insert(toRead_.end(), toRead.begin(), toRead.end());
        queued = toRead_.size();
        if (listingDone) listing_ = false;
    }
    listed_ = count;
    claimable_.notify_all();
    // Only now, as FinishPhoto needs the photo in shared_ and locks mutex_ itself.
    for (const std::int32_t hit : hits) FinishPhoto(hit);
    // Counts everything queued so far, read or not. With Workers at 4, 3 queued photos start 3
    // threads and 19 start 4; with Workers at 0 one is started; if the index knew every photo,
    // none.
    const std::size_t wanted = std::min(queued, static_cast<std::size_t>(std::max(Options.Workers, 1)));
    while (workers_.size() < wanted) workers_.push_back(std::make_unique<TMetadataWorker>(*this));
}

void TMetadataWork::PlacePhotos(std::function<void(TPinshot&)> place)
{
    const std::lock_guard lock(mutex_);
    place_ = std::move(place);
    // Catches up on photos finished before there was a placer. Those below ready_ are skipped:
    // they had a position of their own and the viewer may already have taken them.
    for (std::size_t i = static_cast<std::size_t>(ready_); i < finished_.size(); ++i)
        if (finished_[i]) place_(*shared_[i]);
    AdvanceReady();
}

int TMetadataWork::WaitForWorkers()
{
    int started = 0;
    for (const auto& worker : workers_)
        if (worker->Started()) ++started;
    // If no thread could be started, the calling thread does all the reading itself.
    if (started == 0 && !workers_.empty()) workers_.front()->Execute();
    for (auto& worker : workers_) worker->WaitFor();
    return started;
}

bool TMetadataWork::Claim(std::int32_t& index, TPinshot*& photo)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_ || Cancelled()) return false;
        if (nextToRead_ < toRead_.size()) break;
        if (!listing_) return false;
        // Woken by new photos and the end of the listing; a cancel is seen within the wait.
        claimable_.wait_for(lock, std::chrono::milliseconds(50));
    }
    // Gives the position in the photo list, not in the queue: if the index served photos 0 and 1,
    // the first claim returns 2.
    index = toRead_[nextToRead_++];
    photo = shared_[static_cast<std::size_t>(index)];
    return true;
}

void TMetadataWork::FinishPhoto(std::int32_t index)
{
    const std::lock_guard lock(mutex_);
    TPinshot& photo = *shared_.at(static_cast<std::size_t>(index));
    // Everything that touches the photo comes before AdvanceReady, because from then on the viewer
    // may take it.
    if (place_) place_(photo);
    if (photo.HasTelemetryPath && Options.VideoTracks) {
        VideoPaths.emplace_back();
        VideoPaths.back().FileName = photo.FileName;
        VideoPaths.back().DisplayName = photo.DisplayName;
    }
    finished_.at(static_cast<std::size_t>(index)) = true;
    AdvanceReady();
    if (Progress) ++Progress->Read;
}

void TMetadataWork::AdvanceReady()
{
    // Stops at the first gap: with photos 0 and 2 finished the mark is 1, and it jumps to 3 when
    // photo 1 is done. Before a placer is set, a photo without a position also stops it, as a
    // track may still give it one. The caller holds mutex_.
    while (ready_ < static_cast<std::int32_t>(finished_.size()) && finished_[static_cast<std::size_t>(ready_)] &&
           (place_ || shared_[static_cast<std::size_t>(ready_)]->HasPosition))
        ++ready_;
    // Pairs with the acquire load in PhotosReady, so a viewer that sees the new mark also sees
    // what was written to those photos.
    if (Progress) Progress->Ready.store(ready_, std::memory_order_release);
}

int ReadMetadataInParallel(TMetadataWork& work)
{
    work.TakeListed(true);
    return work.WaitForWorkers();
}
