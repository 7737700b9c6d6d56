// The media-file test shared by the plug-in and the launcher.
#pragma once

#include <string>

// True when the extension of the last path component (from its last "." on),
// lower-cased in ASCII, is that of a JPEG, JPEG XL, HEIF (".heic", ".heif",
// ".hif", ".avif"), WebP, PNG or video (".mp4", ".mov", ".m4v", ".3gp") file,
// a TIFF or a camera RAW file (".dng", ".cr2", ".nef", ".arw", ".raf", ".cr3"
// and the others of IsCameraRawExtension). Despite its name it accepts all of
// them; no content is inspected.
bool IsJpeg(const std::u16string& path);
