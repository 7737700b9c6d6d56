// Photos for viewer-level tests: photo lists built in memory and small
// geotagged JPEG files on disk, from one table of names and positions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/uPinshotTypes.h"

struct TPhotoEntry {
    const char16_t* Name;
    double Latitude;
    double Longitude;
    bool HasPosition = true;
};

// Appends the photo of entry, its file under folder (with trailing separator),
// and returns it for the fields a test sets beyond the entry.
TPinshot& AddTestPhoto(TPinshotList& photos, const TPhotoEntry& entry, const std::u16string& folder = u"C:\\Photos\\");
// A photo list with one photo per entry under folder (with trailing separator).
std::unique_ptr<TPinshotList> MakePhotos(const std::vector<TPhotoEntry>& entries,
                                         const std::u16string& folder = u"C:\\Photos\\");
// JPEG files with EXIF positions in folder (with trailing separator).
void WritePhotoFiles(const std::u16string& folder, const std::vector<TPhotoEntry>& entries);
