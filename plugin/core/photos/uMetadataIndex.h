// The metadata index: what the readers found in each photo, kept in an SQLite
// database so that a photo seen before is not opened again. A photo is looked
// up by its full path and the size and last-write time of the file and of its
// sidecar, which the folder's listing gives; the facts are applied under the
// settings of the day (ApplyMetadataFacts), so changing those needs no
// reading. It only caches: whatever goes wrong with it, the files are read as
// without it. Several processes (the 32-bit and the 64-bit plug-in, the
// scanner) may use one file at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "metadata/uMetadata.h"
#include "model/uPinshotTypes.h"
#include "settings/uOptions.h"

// Size and last-write time of a file as a folder listing gives them.
struct TFileStamp {
    bool Exists = false;
    std::uint64_t Size = 0;
    std::int64_t LastWriteTime = 0;  // plat::TDirEntry::LastWriteTime

    bool operator==(const TFileStamp&) const = default;
};
// The stamps of the files in the listed folders, by folded full path
// (plat::FoldPathCase).
using TFileStamps = std::unordered_map<std::u16string, TFileStamp>;

// What the sources of a reading were beyond the file's own blocks.
inline constexpr std::uint8_t IndexEmbeddedXmp = 1;
inline constexpr std::uint8_t IndexSidecarXmp = 2;

// What one reading of a photo depends on: facts stored under a key serve a
// later key with the same path and stamps whose Sources they include.
struct TIndexKey {
    std::u16string Path;  // full path, folded
    TFileStamp File;
    TFileStamp Sidecar;   // not Exists: there is no sidecar
    std::uint8_t Sources = 0;
};

// What the index holds for a key: the facts that serve it, and whether it
// holds a row for the file as it is (path, stamp, sources, reader generation)
// whatever the sidecar was.
struct TIndexFind {
    std::optional<TMetadataFacts> Facts;
    bool FileKnown = false;
};

// "index.sqlite" in the "PinshotLister" folder of the local application data
// folder (of the temporary folder when there is none).
std::u16string DefaultMetadataIndexFile();

// Seconds since 1970-01-01 UTC; the system clock unless a test gives another.
using TIndexClock = std::int64_t (*)();

// One connection to the index file; safe to use from several threads.
class TMetadataIndex {
public:
    // Opens file, creating it and its folder when needed. A corrupt file is
    // renamed to file + ".corrupt" and a new one begun. limitBytes: the size
    // that writes trim the file to, dropping the rows seen least recently.
    TMetadataIndex(const std::u16string& file, std::int64_t limitBytes, TIndexClock clock = nullptr);
    // Writes what is pending.
    ~TMetadataIndex();
    TMetadataIndex(const TMetadataIndex&) = delete;
    TMetadataIndex& operator=(const TMetadataIndex&) = delete;

    // False once the file could not be opened, read or written (locked, read
    // only, full, corrupt): from then on nothing is found or kept.
    bool Available() const;
    // The facts stored for key by this reader generation; nullopt when none
    // serve it.
    std::optional<TMetadataFacts> Find(const TIndexKey& key);
    // Find for every key of a photo's file (File.Exists) in one read
    // transaction, until cancelled is set; nothing for the others.
    std::vector<TIndexFind> FindAll(const std::vector<TIndexKey>& keys, const std::atomic<bool>* cancelled = nullptr);
    // Keeps complete facts for key; written in batches.
    void Store(const TIndexKey& key, const TMetadataFacts& facts);
    // Writes what is pending now; Available() afterwards.
    bool Flush();

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

// The index's part of one load, as the folders are listed: the key of every
// photo, the photos found in the index and the reading of the others, whose
// facts it keeps. A photo's key is final once its sidecar is listed or the
// listing has ended; until then a photo the index knows waits for the end of
// the listing, and the facts of one read meanwhile are kept back.
class TIndexedLoad {
public:
    // Opens options.MetadataIndexFile. A photo's stamps come from stamps (which
    // the listing fills as it goes) when its folder was listed, else from a
    // lookup of the file and its sidecar.
    TIndexedLoad(const TFileStamps& stamps, const TGeoOptions& options);

    // From the listing's thread: looks up the photos added to photos since the
    // last call (and, once listingDone, those left waiting). Applies the facts
    // found, appends those photos to hits and the ones to read to toRead.
    void Look(TPinshotList& photos, bool listingDone, std::vector<std::int32_t>& hits,
              std::vector<std::int32_t>& toRead, const std::atomic<bool>* cancelled = nullptr);
    // Reads the photo's file as ReadPhotoMetadata does and keeps the facts.
    // From any thread.
    void Read(std::int32_t index, TPinshot& photo);
    // Writes what is pending; false when the index was unavailable at some
    // point of the load.
    bool Finish();

private:
    TIndexKey KeyOf(const std::u16string& fileName, bool listingDone, bool& final) const;

    const TFileStamps& stamps_;
    const TGeoOptions& options_;
    const std::uint8_t sources_;
    TMetadataIndex index_;
    std::mutex lock_;  // the keys and what is kept back
    std::vector<TIndexKey> keys_;
    std::vector<char> final_;               // by photo: its key is final
    std::vector<std::int32_t> waiting_;     // known to the index, key not final
    std::vector<std::pair<std::int32_t, TMetadataFacts>> keptBack_;  // read before their key was final
};

// True when a load with these settings and reader goes through the index:
// it is on, has a file, and the real reader reads.
bool UsesMetadataIndex(const TGeoOptions& options, void (*reader)(TPinshot&, const TGeoOptions&));
