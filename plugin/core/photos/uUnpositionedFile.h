// Declining a single file the host had better show with its next viewer: an
// image or video of a kind beyond the plug-in's first ones (".jpg", ".jpeg",
// ".jxl", ".heic", ".mp4") that has no position and no track, unless the
// settings keep it ("openFilesWithoutPosition"). The host's window thread
// waits for the answer, so the file is read on a thread of its own and the
// wait is bounded: a file not read in time is shown, as any other.
#pragma once

#include <cstdint>

#include "photos/uPhotoSources.h"
#include "settings/uOptions.h"

// Long enough for a local file, short enough that a slow share costs the host
// no more than a blink.
inline constexpr std::uint32_t UnpositionedProbeWaitMs = 250;

// A single media file of a kind that is declined without a position.
bool MayDeclineWithoutPosition(const TPhotoSource& source);

enum class TFilePosition { Positioned, Unpositioned, Unknown };

// Loads source in the background and waits up to waitMs for it: Positioned
// when it gives a photo with a position or a track, Unknown when the load has
// not ended in time (it is cancelled and ends on its own).
TFilePosition ProbeFilePosition(const TPhotoSource& source, const TGeoOptions& options, std::uint32_t waitMs,
                                TMetadataReader reader = ReadPhotoMetadata);

// The entry points' question: true when the host should show source with
// another viewer.
bool DeclineWithoutPosition(const TPhotoSource& source, const TGeoOptions& options,
                            std::uint32_t waitMs = UnpositionedProbeWaitMs, TMetadataReader reader = ReadPhotoMetadata);
