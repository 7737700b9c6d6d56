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
// all. Fixes with invalid coordinates (and 0,0) are skipped; bad structure (a
// size beyond the bytes, nesting deeper than MaxTelemetryNesting) ends the
// payload quietly, keeping what was read before it. A payload with GPS9 gives
// only those fixes (cameras that write GPS9 repeat them as GPS5).
// Times are UTC (HasOffset, offset 0): a GPS9 sample's own time; a GPS5
// sample's from its stream's GPSU, the payload's n samples spread evenly over
// the second that a payload covers (GPSU + i * 1000 / n ms). FixType and
// PrecisionCm come from GPS9's own fields, else from the stream's GPSF and GPSP.
void ParseGpmfPayload(std::span<const std::uint8_t> payload, std::vector<TTelemetryFix>& fixes, std::size_t maxFixes);

// Appends the fixes of a drone's ".SRT" flight log, in file order, never past
// maxFixes in all; one per subtitle block that has "[latitude: ..]
// [longitude: ..]" (altitude from "abs_alt", else "altitude") or
// "GPS(lon,lat,...)" (no altitude). The block's "2021-05-04 12:34:56,789" line gives a
// wall-clock time without offset. Blocks without a position and 0,0 fixes add
// nothing; only the first MaxDroneLogSize bytes are read.
void ParseDroneSrt(std::string_view text, std::vector<TTelemetryFix>& fixes, std::size_t maxFixes);

// The fix that stands for the recording's position: the first with a 2D or
// 3D lock and a precision under 10 m (PrecisionCm in [0, 1000)), else the
// first locked one; nullopt when there is none. A fix whose data states no fix
// type (FixType -1: .SRT logs, streams without GPSF) counts as locked.
std::optional<std::size_t> FirstGoodFix(std::span<const TTelemetryFix> fixes);
