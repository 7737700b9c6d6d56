// Dates and times in the user's regional format: the core's FormatDateTime seam.
#pragma once

#include <string>

#include "model/uCalendar.h"

// The user's short date and time (GetDateFormatW, GetTimeFormatW with the
// user's locale), without seconds unless asked; "2023-05-01 14:03" for a date
// the functions refuse (before 1601).
std::u16string UserDateTime(const TCivilTime& time, bool seconds);
