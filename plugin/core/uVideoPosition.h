// Recording position of an MP4 video from its "moov" box.
#pragma once

#include <string>

#include "uPinshotTypes.h"

// True when a position was found; it has then been written into photo
// (Latitude, Longitude, and Altitude only from a "loci" box).
bool ReadVideoPosition(const std::u16string& fileName, TPinshot& photo);
