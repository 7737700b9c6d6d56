// The media-file test shared by the plug-in and the launcher.
#pragma once

#include <string>

// True when the extension of the last path component (from its last "." on),
// lower-cased in ASCII, is ".jpg", ".jpeg", ".jxl", ".heic" or ".mp4". Despite
// its name it accepts all five; no content is inspected.
bool IsJpeg(const std::u16string& path);
