// The sizes of a photo's preview box that the marker layout places and the
// viewer centres on, in 96-DPI pixels (scaled with ScaleForDpi).
#pragma once

#include <cstdint>

#include "map/uMapView.h"

inline constexpr std::int32_t EmptyThumbSize = 12;    // thumbnail area while no thumbnail is decoded
inline constexpr std::int32_t BoxMarginHeight = 6;     // total, above and below the thumbnail
inline constexpr std::int32_t BoxMarginNoName = 6;     // total width without a name
inline constexpr std::int32_t BoxMarginWithName = 12;  // total width with a name
// Box search: pixels between anchor and box, and the steps between candidates.
inline constexpr std::int32_t Gap = 8;
inline constexpr std::int32_t StepX = 20;
inline constexpr std::int32_t StepY = 10;

// Without collision avoidance, photos at one position fan out diagonally up
// and to the right: FanOutStep pixels per photo index, in FanOutCount steps.
inline constexpr std::int32_t FanOutCount = 5;
inline constexpr std::int32_t FanOutStep = 8;
inline std::int32_t FanOutShift(std::int32_t index, std::int32_t dpi)
{
    return (index % FanOutCount) * ScaleForDpi(FanOutStep, dpi);
}
