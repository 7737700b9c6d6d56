/*
 * Parses ISO 8601 text strictly from left to right with a cursor, at, that Digits and Expect move
 * forward. ParseIsoDateTime reads date, time and fraction, checks the ranges, lets ParseZone
 * consume the rest, and sets Valid only at the end, so a failure at any step returns a default
 * time. ParseTrackTime reduces the result to one UTC number for track points.
 */
#include "model/uIsoTime.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly count digits at text[at...]; false when there are fewer.
bool Digits(std::string_view text, std::size_t& at, int count, int& value)
{
    // The first test keeps the unsigned subtraction from wrapping. After a failure on a non-digit,
    // at and value may already have changed, so callers give up at once.
    if (at > text.size() || text.size() - at < static_cast<std::size_t>(count)) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (!IsDigit(text[at])) return false;
        value = value * 10 + (text[at++] - '0');
    }
    return true;
}

// Moves at only on a match, so alternatives can be tried one after another at the same place.
bool Expect(std::string_view text, std::size_t& at, char c)
{
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

// Strips control characters as well as blanks; the cast keeps bytes from 0x80 up from counting as
// negative and being stripped.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// The zone after the time: true with HasOffset and OffsetMinutes set, or
// without a zone; false for anything else.
bool ParseZone(std::string_view text, std::size_t at, TCaptureTime& time)
{
    if (at == text.size()) return true;
    if (text.substr(at) == "Z" || text.substr(at) == "z") {
        time.HasOffset = true;
        return true;
    }
    if (text[at] != '+' && text[at] != '-') return false;
    const int sign = text[at++] == '-' ? -1 : 1;
    int hours = 0, minutes = 0;
    if (!Digits(text, at, 2, hours)) return false;
    if (at < text.size()) {
        // The colon is optional, so its result is ignored: "+05:30" and "+0530" both give 330
        // minutes.
        Expect(text, at, ':');
        if (!Digits(text, at, 2, minutes) || at != text.size()) return false;
    }
    // The limit is 14 hours either way: "+14:00" passes, "+14:30" does not.
    if (hours > 14 || minutes > 59 || hours * 60 + minutes > 14 * 60) return false;
    time.HasOffset = true;
    time.OffsetMinutes = sign * (hours * 60 + minutes);
    return true;
}

}  // namespace

TCaptureTime ParseIsoDateTime(std::string_view text)
{
    text = Trimmed(text);
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
    if (!Digits(text, at, 4, year) || !Expect(text, at, '-') || !Digits(text, at, 2, month) ||
        !Expect(text, at, '-') || !Digits(text, at, 2, day))
        return {};
    if (!Expect(text, at, 'T') && !Expect(text, at, 't') && !Expect(text, at, ' ')) return {};
    if (!Digits(text, at, 2, hour) || !Expect(text, at, ':') || !Digits(text, at, 2, minute)) return {};
    if (Expect(text, at, ':')) {
        if (!Digits(text, at, 2, second)) return {};
        if (Expect(text, at, '.') || Expect(text, at, ',')) {
            // scale weights the digits 100, 10, 1 and then 0: ".25" gives 250, ".1239" gives 123.
            int scale = 100, digits = 0;
            for (; at < text.size() && IsDigit(text[at]); ++at, ++digits) {
                millis += (text[at] - '0') * scale;
                scale /= 10;
            }
            if (digits == 0) return {};
        }
    }
    // The month is tested before DaysInMonth indexes its table with it. Second 60, a leap second,
    // is accepted and counts on into the next minute: 23:59:60 becomes 00:00:00 of the next day.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 60)
        return {};
    TCaptureTime time;
    if (!ParseZone(text, at, time)) return {};
    // The offset is not applied here: "1970-01-01T01:00+01:00" gives LocalMs 3600000, and UtcMs()
    // then yields 0.
    time.LocalMs = ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000 +
                   std::int64_t{second} * 1000 + millis;
    time.Valid = true;
    return time;
}

std::int64_t ParseTrackTime(std::string_view text)
{
    const TCaptureTime time = ParseIsoDateTime(text);
    if (!time.Valid) return NoTrackTime;
    return time.HasOffset ? time.UtcMs() : time.LocalMs;
}
