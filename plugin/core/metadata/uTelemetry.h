// GPS fixes recorded beside a video: GoPro GPMF telemetry (one payload per
// sample of the video's "gpmd" track) and the ".SRT" flight logs drones write
// next to their videos. Pure parsers over bytes and text; finding the
// payloads and the log file is the container reader's work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/uCaptureTime.h"

struct TTelemetryFix {
    double Latitude = 0;
    double Longitude = 0;
    double Altitude = 0;
    bool HasAltitude = false;
    std::int32_t FixType = -1;      // 0 none, 2 2D lock, 3 3D lock; -1 when the data does not say
    std::int32_t PrecisionCm = -1;  // dilution of precision x 100 (GPMF "GPSP"); -1 when unknown
    TCaptureTime Time;              // not Valid when the data gives none

    bool operator==(const TTelemetryFix&) const = default;
};

// Appends the GPS fixes of one GPMF payload to fixes, never past maxFixes in
// all. Fixes with invalid coordinates are skipped; bad structure ends the
// payload quietly, keeping what was read before it.
void ParseGpmfPayload(std::span<const std::uint8_t> payload, std::vector<TTelemetryFix>& fixes, std::size_t maxFixes);

// Appends the fixes of a drone's ".SRT" flight log, in file order, never past
// maxFixes in all. A text without position fields adds nothing.
void ParseDroneSrt(std::string_view text, std::vector<TTelemetryFix>& fixes, std::size_t maxFixes);

// The fix that stands for the recording's position: the first with a 2D or
// 3D lock and a precision under 10 m, else the first locked one; nullopt when
// there is none.
std::optional<std::size_t> FirstGoodFix(std::span<const TTelemetryFix> fixes);
