/*
 * Converts between calendar fields and a count of milliseconds since 1970, and formats capture
 * times. CivilToMs validates the fields before it hands the date to DaysFromCivil, which checks
 * nothing itself; MsToCivil is the inverse and also takes times before 1970. FormatIso8601 builds
 * on MsToCivil and adds the offset as text without shifting the clock time.
 */
#include "model/uCalendar.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::int64_t MsPerDay = 86'400'000;

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// month must be 1..12, since it indexes the table; CivilToMs tests it first.
int DaysInMonth(int year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d)
{
    // Howard Hinnant's days_from_civil.
    y -= m <= 2;
    // Years are counted from March, so the leap day comes last. Division truncates toward zero,
    // hence the - 399 to round negative years down to their 400-year era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the days of 400 years. For 1970-01-01 y is 1969, era 4, yoe 369, doy 306 and doe
    // 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

std::optional<std::int64_t> CivilToMs(const TCivilTime& t)
{
    if (t.Year < 1 || t.Year > 9999 || t.Month < 1 || t.Month > 12 || t.Day < 1 ||
        t.Day > DaysInMonth(t.Year, t.Month) || t.Hour < 0 || t.Hour > 23 || t.Minute < 0 || t.Minute > 59 ||
        t.Second < 0 || t.Second > 59 || t.Millisecond < 0 || t.Millisecond > 999)
        return std::nullopt;
    return DaysFromCivil(t.Year, t.Month, t.Day) * MsPerDay + t.Hour * 3'600'000LL + t.Minute * 60'000LL +
           t.Second * 1000LL + t.Millisecond;
}

TCivilTime MsToCivil(std::int64_t ms)
{
    std::int64_t days = ms / MsPerDay;
    std::int64_t rest = ms % MsPerDay;
    // The remainder takes the sign of ms: -1 gives day 0 and rest -1, corrected to day -1 and
    // 86399999, which is 1969-12-31 23:59:59.999.
    if (rest < 0) {
        rest += MsPerDay;
        --days;
    }
    // civil_from_days
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. On the last day of an era, doe 146096, the
    // final term keeps the result at 399 instead of 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    TCivilTime t;
    t.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Needs t.Month set above: January and February close the March-based year and belong to the
    // next civil one.
    t.Year = static_cast<int>(yoe + era * 400 + (t.Month <= 2));
    t.Hour = static_cast<int>(rest / 3'600'000);
    t.Minute = static_cast<int>(rest / 60'000 % 60);
    t.Second = static_cast<int>(rest / 1000 % 60);
    t.Millisecond = static_cast<int>(rest % 1000);
    return t;
}

std::string FormatIso8601(const TCaptureTime& time)
{
    if (!time.Valid) return {};
    const TCivilTime t = MsToCivil(time.LocalMs);
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                          t.Second);
    std::string text(buf, static_cast<std::size_t>(n));
    if (t.Millisecond) {
        n = std::snprintf(buf, sizeof buf, ".%03d", t.Millisecond);
        text.append(buf, static_cast<std::size_t>(n));
    }
    if (time.HasOffset) {
        // The sign is printed separately because -30 / 60 is 0 and would lose it; -30 gives
        // "-00:30".
        const int minutes = std::abs(time.OffsetMinutes);
        n = std::snprintf(buf, sizeof buf, "%c%02d:%02d", time.OffsetMinutes < 0 ? '-' : '+', minutes / 60,
                          minutes % 60);
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}
