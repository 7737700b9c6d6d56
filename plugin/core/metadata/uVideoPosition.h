// Recording position of an MP4 video from its "moov" box: a ©xyz user-data
// text, a QuickTime location key or a 3GPP "loci" box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "uHeifJxl.h"
#include "uPinshotTypes.h"

// Size limits of the search.
constexpr std::uint64_t MaxMoovBox = 33554432;  // "moov" box loaded into memory (32 MiB)
constexpr int MaxScanDepth = 8;                 // box levels searched below the loaded "moov"
constexpr std::uint32_t MaxKeysEntries = 100000;  // entries of a "keys" box
constexpr std::size_t MaxIso6709Text = 256;     // bytes of one location text

// True when a position was found; it has then been written into photo
// (Latitude, Longitude, and Altitude only from a "loci" box). An ISO 6709
// text anywhere in "moov" wins over "loci". On false photo is unchanged.
bool ReadVideoPosition(const std::u16string& fileName, TPinshot& photo);
bool ReadVideoPosition(TByteSource& source, TPinshot& photo);
