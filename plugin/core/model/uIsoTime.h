// ISO 8601 date-times as track files write them.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/uCalendar.h"
#include "model/uCaptureTime.h"

// "YYYY-MM-DDThh:mm[:ss[.fraction]]" followed by "Z", "+hh:mm", "+hhmm",
// "+hh" (or "-") or nothing; "t", "z" and a single blank for "T" are taken
// too, blanks around the text ignored. Fractions beyond milliseconds are cut
// off. A zone gives HasOffset ("Z": offset 0). Anything else, or a date or
// time out of range, gives a time that is not Valid. Never throws.
TCaptureTime ParseIsoDateTime(std::string_view text);

// The UTC milliseconds of an ISO 8601 date-time of a GPX or KML file, where a
// time without a zone is UTC by the format's definition; NoTrackTime when text
// is no date-time.
std::int64_t ParseTrackTime(std::string_view text);
