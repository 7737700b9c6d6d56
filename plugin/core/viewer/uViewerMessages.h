// The viewer window's own messages and timers. The messages are posted from
// other threads (workers, the photo load) or by the key hook; the window's
// procedure (uMapWindow) handles each.
#pragma once

#include <cstdint>

// Thumbnails are ready (wParam: the photo index of the one that posted it).
// Posted by the thumbnail workers only while none is pending.
inline constexpr unsigned WM_THUMBNAIL_READY = 0x8065;
// Ctrl+Shift+S caught by the key hook: transfer the visible photos.
inline constexpr unsigned WM_TC_TRANSFER = 0x8066;
// The background photo load has completed its list.
inline constexpr unsigned WM_PHOTOS_LOADED = 0x8070;
// The track thinning worker has lines waiting for the window (TTrackLineCache).
inline constexpr unsigned WM_TRACK_LINES_READY = 0x8078;

// Asks the tile loader for the wanted tiles and takes its results.
inline constexpr std::uintptr_t TileTimer = 1;
// Runs a pending visible-area transfer to the file manager.
inline constexpr std::uintptr_t ViewportSyncTimer = 2;
// Shows the progress of a background photo load in the status bar.
inline constexpr std::uintptr_t LoadProgressTimer = 3;
