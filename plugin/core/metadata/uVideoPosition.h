// Recording position and time of an MP4 video from its "moov" box: a ©xyz
// user-data text, a QuickTime location key or a 3GPP "loci" box, else the
// first good fix of its GPS telemetry track; the QuickTime creation date key
// or the "mvhd" creation time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "metadata/uByteSource.h"
#include "metadata/uMetadataBlocks.h"
#include "model/uPinshotTypes.h"
#include "uReaderLimits.h"

// True when a position was found; it has then been written into photo
// (Latitude, Longitude, and Altitude only from a "loci" box). An ISO 6709
// text anywhere in "moov" wins over "loci". On false the position fields are
// unchanged. CaptureTime is set either way: the creation date key's time
// (with its offset) before the "mvhd" creation time (UTC), searched in the
// "moov" boxes up to the one that gave the position; not Valid without one.
bool ReadVideoPosition(const std::u16string& fileName, TPinshot& photo);
bool ReadVideoPosition(TByteSource& source, TPinshot& photo);

// The container reader of the metadata blocks: no blocks; the container's
// position, else the first good fix of the telemetry track (msTelemetry);
// whether the video has a telemetry track.
TMetadataBlocks ReadVideoBlocks(TByteSource& source);
TMetadataBlocks ReadVideoBlocks(const std::u16string& fileName, const TBlockRequest& request);
