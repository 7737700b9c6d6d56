// The photo record, the owning photo list and the position source.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/uCaptureTime.h"
#include "model/uThumbnailImage.h"
#include "model/uTrack.h"
#include "uPlatform.h"

enum TMetadataSource : std::uint8_t {
    msNone = 0,         // no position was found
    msExif = 1,         // EXIF GPS block of the file
    msEmbeddedXmp = 2,  // XMP packet inside the file
    msSidecarXmp = 3,   // XMP sidecar file next to the media file
    msContainer = 4,    // position stored in the media container
    msTrack = 5,        // placed on a loaded track by its capture time; never written anywhere
    msTelemetry = 6,    // first GPS fix of a video's telemetry track or of the drone log beside it
};

// Where the EXIF thumbnail JPEG of a file lies, as its metadata read found it:
// the absolute offset and length in the file and the JPEG's size; Length 0
// when unknown.
struct TThumbnailLocation {
    std::int64_t Offset = 0;
    std::int64_t Length = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// One media file. Owns its thumbnail pixels and frees them exactly once.
class TPinshot {
public:
    TPinshot() = default;
    ~TPinshot();
    TPinshot(const TPinshot&) = delete;
    TPinshot& operator=(const TPinshot&) = delete;

    std::u16string FileName;     // expanded full path; identity for duplicates and transfer
    std::u16string DisplayName;  // file-name part of the path
    double Latitude = 0;
    double Longitude = 0;
    double Altitude = 0;
    bool HasPosition = false;
    bool IsZeroIsland = false;  // a 0,0 position was read and rejected
    std::int32_t Orientation = 1;
    TMetadataSource MetadataSource = msNone;
    TCaptureTime CaptureTime;   // when it was taken; Valid false when no source gave a time
    bool HasTelemetryPath = false;  // a video whose telemetry track holds its path (read when tracks load)
    TThumbnailLocation ExifThumbnail;  // read by the thumbnail workers without a walk through the file
    bool Selected = false;
    // Set once by SetThumbnail (a thumbnail worker): sizes first, then the
    // pixels with release ordering; readers load the pixels with acquire
    // ordering and read the sizes only when they are there.
    std::atomic<const TThumbnailImage*> Thumbnail{nullptr};
    std::int32_t ThumbWidth = 0;
    std::int32_t ThumbHeight = 0;

    // Publishes the photo's thumbnail; a photo takes one at most once, since
    // the window may be drawing the one it has. Two workers may offer one (a
    // terminated job's late worker and its successor's): the first wins, the
    // other image is freed. True when image was taken.
    bool SetThumbnail(std::unique_ptr<TThumbnailImage> image);

private:
    std::atomic<bool> thumbnailClaimed_{false};  // a worker is publishing or has published Thumbnail
};

// Owning list of photos, and the track files of the same source, which travel
// with them; the index is a photo's identity everywhere.
class TPinshotList {
public:
    TPinshotList() = default;
    ~TPinshotList() { Clear(); }
    TPinshotList(const TPinshotList&) = delete;
    TPinshotList& operator=(const TPinshotList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    TPinshot& GetPhoto(int index) { return *items_.at(static_cast<std::size_t>(index)); }
    const TPinshot& GetPhoto(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    // Appends the photo and returns its index.
    int Add(std::unique_ptr<TPinshot> photo);
    // Takes the photo out of its slot, which stays empty: a list left with
    // empty slots is only taken from further or destroyed.
    std::unique_ptr<TPinshot> Release(int index) { return std::move(items_.at(static_cast<std::size_t>(index))); }
    // Destroys every photo from the last index down to 0, then empties the
    // list and the tracks and clears RefusedEntries and IndexUnavailable.
    void Clear();

    TTrackList Tracks;  // loaded after the photos' metadata, in the order found
    int RefusedEntries = 0;  // manifest entries not opened for where they lie (TEntryFilter)
    bool IndexUnavailable = false;  // the metadata index could not be used throughout the load

private:
    std::vector<std::unique_ptr<TPinshot>> items_;
};

// The source's name as the sidebar shows it; only "Telemetry" has a German form.
std::u16string MetadataSourceName(TMetadataSource source, bool german = false);
