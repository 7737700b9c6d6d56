// Thumbnails of media files other than JPEG (HEIF, JPEG XL, video) from the
// system shell's thumbnail providers.
#pragma once

#include <string>

#include "uPlatform.h"

// The shell's thumbnail of a file (a real thumbnail, never an icon), fitted
// into maxSize x maxSize, as a bitmap of plat::CreateBitmap32 with its width
// and height; 0 when the shell has none. COM is initialised for the calling
// thread as a single-threaded apartment for the call only. The viewer sets the
// core's ShellThumbnail to this function before it starts thumbnail workers.
plat::TBitmapHandle CreateShellThumbnail(const std::u16string& fileName, int maxSize, int& width, int& height);
