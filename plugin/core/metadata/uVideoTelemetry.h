// The GPS telemetry of a video: the samples of a GoPro GPMF track in an MP4
// ("trak" with handler "meta" and sample entry "gpmd") read through its
// sample table, and the ".SRT" flight log a drone writes beside its video.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "metadata/uByteSource.h"
#include "metadata/uTelemetry.h"

// Where the samples of a telemetry track lie in the file, in track order.
struct TTelemetrySample {
    std::uint64_t Offset = 0;
    std::uint32_t Size = 0;
    bool operator==(const TTelemetrySample&) const = default;
};

// The samples of the first telemetry track of moov (a loaded "moov" box,
// header included), at most MaxTelemetrySamples; nullopt without such a track.
std::optional<std::vector<TTelemetrySample>> FindTelemetrySamples(std::span<const std::uint8_t> moov);
// The same for the first "moov" box of source that loads.
std::optional<std::vector<TTelemetrySample>> FindTelemetrySamples(TByteSource& source);

// The fixes of the samples' payloads, at most MaxTelemetryFixes; samples
// larger than MaxTelemetryPayloadBytes or beyond the file are skipped. Stops
// early when the thread's cancel flag is set.
std::vector<TTelemetryFix> ReadTelemetryFixes(TByteSource& source, std::span<const TTelemetrySample> samples);

// The fixes of the video's telemetry track; empty without one.
std::vector<TTelemetryFix> ReadVideoTelemetry(const std::u16string& fileName);

// The fixes of a drone's ".SRT" log; empty when it cannot be read, is larger
// than MaxDroneLogSize or has no position fields.
std::vector<TTelemetryFix> ReadDroneLog(const std::u16string& fileName);
