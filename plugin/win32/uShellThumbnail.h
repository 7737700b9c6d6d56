// Thumbnails of media files other than JPEG (HEIF, JPEG XL, video) from the
// system shell's thumbnail providers.
#pragma once

#include <string>

#include "thumbnails/uImageDecode.h"

// The shell's thumbnail of a file (a real thumbnail, never an icon), fitted
// into maxSize x maxSize: true with its pixels, false (image empty) when the
// shell has none. COM is initialised for the calling thread as a
// single-threaded apartment for the call only. The viewer sets the core's
// Seams().ShellThumbnail to this function before it starts thumbnail workers.
bool CreateShellThumbnail(const std::u16string& fileName, int maxSize, TDecodedImage& image);
