// When a photo was taken or a track point recorded.
#pragma once

#include <cstdint>
#include <limits>

// A capture time as the file states it: the wall-clock time as written and,
// when the file says so, its offset from UTC. A time without an offset is the
// camera's local time; only with an offset is it a UTC instant.
struct TCaptureTime {
    // Wall-clock time as written, in milliseconds since 1970-01-01 00:00, read
    // on the proleptic Gregorian calendar without any time zone.
    std::int64_t LocalMs = 0;
    std::int32_t OffsetMinutes = 0;  // local minus UTC; meaningful when HasOffset
    bool HasOffset = false;
    bool Valid = false;

    // The UTC instant; meaningful when Valid and HasOffset.
    std::int64_t UtcMs() const { return LocalMs - std::int64_t{OffsetMinutes} * 60000; }
    bool operator==(const TCaptureTime&) const = default;
};

// A track point without a time.
inline constexpr std::int64_t NoTrackTime = std::numeric_limits<std::int64_t>::min();
