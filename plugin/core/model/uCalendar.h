// Calendar arithmetic of capture times on the proleptic Gregorian calendar,
// without time zones, and their ISO 8601 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/uCaptureTime.h"

// A wall-clock time broken into its fields.
struct TCivilTime {
    int Year = 1970;
    int Month = 1;  // 1..12
    int Day = 1;    // 1..31
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;

    bool operator==(const TCivilTime&) const = default;
};

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);
// Milliseconds since 1970-01-01 00:00 of t; nullopt when a field lies outside
// its range (year 1..9999, month 13, 31 April, 29 February of a common year,
// hour 24, second 60).
std::optional<std::int64_t> CivilToMs(const TCivilTime& t);
// The fields of ms (as CivilToMs counts them).
TCivilTime MsToCivil(std::int64_t ms);

// "2023-05-01T14:03:22+02:00": the wall-clock time as written, ".250" when
// it has milliseconds, the offset when known; empty for an invalid time.
std::string FormatIso8601(const TCaptureTime& time);
