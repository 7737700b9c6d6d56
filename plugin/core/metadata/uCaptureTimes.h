// Capture times from the texts and numbers that EXIF, XMP and QuickTime
// write. Every parser refuses what does not read as a real date and time
// (blanks, "0000:00:00 00:00:00", month 13): the result is then not Valid.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/uCaptureTime.h"

// EXIF "2023:05:01 14:03:22" with its sub-second digits ("25" is 0.25 s) and
// offset ("+02:00"); either may be empty. An unreadable offset or sub-second
// text is left out, the time kept.
TCaptureTime ParseExifDateTime(std::string_view dateTime, std::string_view subSeconds, std::string_view offset);
// Minutes east of UTC of "+02:00", "-0530", "+02" or "Z"; nullopt for other
// text or beyond ±14 hours.
std::optional<int> ParseUtcOffset(std::string_view text);
// ISO 8601 as XMP and QuickTime write it: "2023-05-01T14:03:22.25+02:00",
// seconds, fraction and offset optional; a date without a time gives none.
TCaptureTime ParseIso8601(std::string_view text);
// UTC milliseconds of GPSDateStamp "2023:05:01" and GPSTimeStamp hours,
// minutes, seconds; nullopt when they do not make a time.
std::optional<std::int64_t> GpsUtcMs(std::string_view dateStamp, double hours, double minutes, double seconds);
// The offset of a time without one from the GPS time of the same shot:
// local minus UTC, rounded to 15 minutes; time unchanged when that lies
// beyond ±14 hours.
TCaptureTime WithGpsOffset(TCaptureTime time, std::int64_t gpsUtcMs);
// The "mvhd" creation time, seconds since 1904-01-01 UTC; 0 means none.
TCaptureTime TimeFromMvhd(std::uint64_t secondsSince1904);
