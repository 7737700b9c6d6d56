// Tile records of a viewer, tile endpoints and the on-disk tile cache.
#pragma once

#include <cstdint>

#include "uPlatform.h"

// One tile known to a viewer; owns its bitmap.
class TMapTile {
public:
    TMapTile() = default;
    ~TMapTile() { plat::DeleteBitmap(Bitmap); }
    TMapTile(const TMapTile&) = delete;
    TMapTile& operator=(const TMapTile&) = delete;

    std::int32_t Style = 0;  // the viewer's MapStyle when the tile was created
    std::int32_t Z = 0;
    std::int32_t X = 0;  // wrapped column, 0 .. 2^Z - 1
    std::int32_t Y = 0;
    plat::TBitmapHandle Bitmap = 0;    // 0 while not loaded
    std::uint64_t RetryAfterTick = 0;  // earliest retry after a failure; 0 = none
};
