// Stack sizes of the plug-in's threads, in one place.
#pragma once

#include <cstddef>

// The photo load and its metadata workers: the metadata readers.
inline constexpr std::size_t MetadataWorkerStackSize = 4 * 1024 * 1024;
// The thumbnail workers: image decoding and scaling.
inline constexpr std::size_t ThumbnailStackSize = 4 * 1024 * 1024;
// The tile loader's threads: cache reads, downloads (WinINet with proxy
// scripts and certificate checks) and tile decoding.
inline constexpr std::size_t TileLoaderStackSize = 1024 * 1024;
// The track thinning worker: loops over heap vectors only.
inline constexpr std::size_t TrackThinningStackSize = 256 * 1024;
