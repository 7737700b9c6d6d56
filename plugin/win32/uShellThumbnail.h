// Thumbnails of media files other than JPEG (HEIF, JPEG XL, video) from the
// system shell's thumbnail providers.
#pragma once

#include <string>

#include "thumbnails/uImageDecode.h"

// The longest a thumbnail worker waits for the shell's thumbnail of one file
// (a slow provider, a lost share) before it gives that photo up.
inline constexpr unsigned ShellThumbnailDeadlineMs = 4000;

// The shell's thumbnail of a file (a real thumbnail, never an icon), fitted
// into maxSize x maxSize: true with its pixels, false (image empty) when the
// shell has none. COM is initialised for the calling thread as a
// single-threaded apartment for the call only.
bool CreateShellThumbnail(const std::u16string& fileName, int maxSize, TDecodedImage& image);

// The core's Seams().ShellThumbnail in the plug-in: ShellSeams().
// ShellThumbnailProvider (CreateShellThumbnail) runs on a detached thread of
// its own, and the caller waits at most ShellThumbnailDeadlineMs, less once
// its work is cancelled (CancelRequested). A provider that returns later
// frees its result on its own thread; while a few such calls are still out,
// the shell is taken as stuck and no more are made.
bool ShellThumbnailWithDeadline(const std::u16string& fileName, int maxSize, TDecodedImage& image);
