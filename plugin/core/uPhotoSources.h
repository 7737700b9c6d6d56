// Turning the path Lister hands over (a media file, a folder or a manifest)
// into the photo list, with every photo's metadata read.
#pragma once

#include <cstdint>
#include <string>

#include "uOptions.h"
#include "uPinshotTypes.h"
#include "uPlatform.h"

bool IsJpeg(const std::u16string& path);
bool PhotoSourceIsFolder(const std::u16string& path);
// Fills photos from path; true when it holds at least one photo.
bool LoadPhotoSource(const std::u16string& path, TPinshotList& photos, const TGeoOptions& options);
bool LoadPhotoDirectory(const std::u16string& path, TPinshotList& photos, const TGeoOptions& options);
// The file-manager origin line of a manifest; false with all outputs 0 when
// there is none.
bool ManifestTCOrigin(const std::u16string& path, plat::TWindowHandle& tcWindow, std::uint32_t& tcPid,
                      std::int32_t& side);
