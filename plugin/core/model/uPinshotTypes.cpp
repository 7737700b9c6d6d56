/*
 * Handles the one-time publication of a photo's thumbnail, its release, and the emptying of the
 * photo list.
 */
#include "model/uPinshotTypes.h"

TPinshot::~TPinshot()
{
    delete Thumbnail.exchange(nullptr);
}

bool TPinshot::SetThumbnail(std::unique_ptr<TThumbnailImage> image)
{
    bool unclaimed = false;
    // The null test comes first, so an empty offer does not use up the photo's single claim.
    if (!image || !thumbnailClaimed_.compare_exchange_strong(unclaimed, true)) return false;
    ThumbWidth = image->Width();
    ThumbHeight = image->Height();
    // release() hands the pixels to the atomic pointer; from here the destructor frees them.
    Thumbnail.store(image.release(), std::memory_order_release);
    return true;
}

int TPinshotList::Add(std::unique_ptr<TPinshot> photo)
{
    items_.push_back(std::move(photo));
    return Count() - 1;
}

// Pops one by one because the vector's own clear() promises no order of destruction.
void TPinshotList::Clear()
{
    while (!items_.empty()) items_.pop_back();
    Tracks.clear();
    RefusedEntries = 0;
    IndexUnavailable = false;
}

std::u16string MetadataSourceName(TMetadataSource source, bool german)
{
    switch (source) {
    case msExif: return u"EXIF";
    case msEmbeddedXmp: return u"XMP";
    case msSidecarXmp: return u"XMP-Sidecar";
    case msContainer: return u"Container GPS";
    case msTrack: return u"Track";
    case msTelemetry: return german ? u"Telemetrie" : u"Telemetry";
    default: return u"No Position";
    }
}
