/*
 * Answers whether a single media file can be left to another viewer because it has no position.
 * DeclineWithoutPosition tests the option and the extension first, and only then pays for
 * ProbeFilePosition, which runs a TPhotoLoad and sleeps until its callback sets a flag or the time
 * is up. Unknown counts as "keep", so a slow load never declines a file.
 */
#include "photos/uUnpositionedFile.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

#include "metadata/uXmp.h"
#include "photos/uPhotoLoad.h"
#include "uStrings.h"

namespace {

// The kinds the plug-in was first made for: shown as a map even without a position.
constexpr std::u16string_view AlwaysShownExtensions[] = {u".jpg", u".jpeg", u".jxl", u".heic", u".mp4"};

struct TProbeSignal {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Done = false;
};

}  // namespace

bool MayDeclineWithoutPosition(const TPhotoSource& source)
{
    if (source.Kind != TPhotoSourceKind::File || !IsMediaFile(source.Path)) return false;
    const std::u16string extension = FileExtension(source.Path);
    return std::none_of(std::begin(AlwaysShownExtensions), std::end(AlwaysShownExtensions),
                        [&](std::u16string_view shown) { return SameTextAscii(extension, shown); });
}

TFilePosition ProbeFilePosition(const TPhotoSource& source, const TGeoOptions& options, std::uint32_t waitMs,
                                TMetadataReader reader)
{
    // The callback holds its own reference, so the signal is still alive should the load end after
    // the timeout has returned.
    const auto signal = std::make_shared<TProbeSignal>();
    TPhotoLoad load(
        source, options,
        [signal] {
            {
                // Done changes under the lock so that the notification cannot fall between the
                // waiter's test and its sleep.
                const std::lock_guard lock(signal->Lock);
                signal->Done = true;
            }
            signal->Changed.notify_all();
        },
        reader);
    {
        std::unique_lock lock(signal->Lock);
        // The predicate covers a load that ended before the wait began as well as spurious
        // wake-ups.
        if (!signal->Changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return signal->Done; }))
            return TFilePosition::Unknown;
    }
    const std::unique_ptr<TPinshotList> photos = load.TakePhotos();
    if (!photos) return TFilePosition::Unknown;
    if (!photos->Tracks.empty()) return TFilePosition::Positioned;
    for (int i = 0; i < photos->Count(); ++i)
        if (photos->GetPhoto(i).HasPosition) return TFilePosition::Positioned;
    return TFilePosition::Unpositioned;
}

bool DeclineWithoutPosition(const TPhotoSource& source, const TGeoOptions& options, std::uint32_t waitMs,
                            TMetadataReader reader)
{
    return !options.OpenFilesWithoutPosition && MayDeclineWithoutPosition(source) &&
           ProbeFilePosition(source, options, waitMs, reader) == TFilePosition::Unpositioned;
}
