/*
 * Turns date and time texts, GPS clock values and QuickTime second counts into TCaptureTime values
 * or UTC milliseconds. The text parsers move a TCursor along the input field by field, collect a
 * TCivilTime and let CivilToMs decide whether its numbers form a real date; FromCivil marks the
 * result Valid only then. For a parsed text, LocalMs holds the clock reading as written, and the
 * offset to UTC is kept beside it instead of being applied. WithGpsOffset can fill in that offset
 * afterwards, for a time that is Valid and still lacks one.
 */
#include "metadata/uCaptureTimes.h"

#include <cmath>

#include "model/uCalendar.h"

namespace {

constexpr int MaxOffsetMinutes = 14 * 60;

// Reads from the front of a text; every read that fails leaves it unchanged.
class TCursor {
public:
    explicit TCursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return text_.empty(); }
    char Peek() const { return text_.empty() ? '\0' : text_.front(); }
    // Exactly n digits.
    bool Digits(int n, int& value)
    {
        if (text_.size() < static_cast<std::size_t>(n)) return false;
        int v = 0;
        for (int i = 0; i < n; ++i) {
            // The digits are read by index and removed only after all n have passed, so a failure
            // halfway leaves both the text and value as they were.
            const char c = text_[static_cast<std::size_t>(i)];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        value = v;
        text_.remove_prefix(static_cast<std::size_t>(n));
        return true;
    }
    bool Take(char c)
    {
        if (Peek() != c) return false;
        text_.remove_prefix(1);
        return true;
    }
    bool TakeAny(std::string_view chars)
    {
        if (text_.empty() || chars.find(text_.front()) == std::string_view::npos) return false;
        text_.remove_prefix(1);
        return true;
    }
    // Milliseconds of a run of digits read as a fraction ("25" is 250); at
    // least one digit, those after the third ignored.
    bool Fraction(int& ms)
    {
        int value = 0, count = 0;
        while (!text_.empty() && text_.front() >= '0' && text_.front() <= '9') {
            // Digits past the third are consumed but not added: "123456" gives 123, while "2"
            // leaves the loop as 2 and is padded to 200 below.
            if (count < 3) value = value * 10 + (text_.front() - '0');
            ++count;
            text_.remove_prefix(1);
        }
        if (count == 0) return false;
        for (int i = count; i < 3; ++i) value *= 10;
        ms = value;
        return true;
    }
    // A NUL counts as a blank, because EXIF texts can carry their terminator inside the counted
    // length.
    void SkipBlanks()
    {
        while (!text_.empty() && (text_.front() == ' ' || text_.front() == '\0')) text_.remove_prefix(1);
    }
    std::string_view Rest() const { return text_; }

private:
    std::string_view text_;
};

TCaptureTime FromCivil(const TCivilTime& civil)
{
    TCaptureTime time;
    if (const auto ms = CivilToMs(civil)) {
        time.LocalMs = *ms;
        time.Valid = true;
    }
    return time;
}

void SetOffset(TCaptureTime& time, std::optional<int> offset)
{
    if (!offset) return;
    time.OffsetMinutes = *offset;
    time.HasOffset = true;
}

}  // namespace

std::optional<int> ParseUtcOffset(std::string_view text)
{
    TCursor c(text);
    c.SkipBlanks();
    if (c.Take('Z')) {
        c.SkipBlanks();
        return c.AtEnd() ? std::optional<int>(0) : std::nullopt;
    }
    const bool negative = c.Peek() == '-';
    if (!c.TakeAny("+-")) return std::nullopt;
    int hours = 0, minutes = 0;
    if (!c.Digits(2, hours)) return std::nullopt;
    // Minutes are optional, so "+02" keeps 0 here. The colon is optional too: "-0530" gives 5 * 60
    // + 30 = 330 and returns -330, while "+14:30" gives 870 and is refused by the 840-minute
    // limit.
    if (!c.AtEnd() && c.Peek() != '\0' && c.Peek() != ' ') {
        c.Take(':');
        if (!c.Digits(2, minutes) || minutes > 59) return std::nullopt;
    }
    c.SkipBlanks();
    const int total = hours * 60 + minutes;
    if (!c.AtEnd() || total > MaxOffsetMinutes) return std::nullopt;
    return negative ? -total : total;
}

TCaptureTime ParseExifDateTime(std::string_view dateTime, std::string_view subSeconds, std::string_view offset)
{
    TCursor c(dateTime);
    TCivilTime civil;
    // The colons are the standard's; some writers put dashes in the date.
    if (!c.Digits(4, civil.Year) || !c.TakeAny(":-") || !c.Digits(2, civil.Month) || !c.TakeAny(":-") ||
        !c.Digits(2, civil.Day) || !c.TakeAny(" T") || !c.Digits(2, civil.Hour) || !c.Take(':') ||
        !c.Digits(2, civil.Minute) || !c.Take(':') || !c.Digits(2, civil.Second))
        return {};
    c.SkipBlanks();
    if (!c.AtEnd()) return {};
    TCursor sub(subSeconds);
    sub.SkipBlanks();
    int ms = 0;
    if (sub.Fraction(ms)) {
        sub.SkipBlanks();
        if (sub.AtEnd()) civil.Millisecond = ms;
    }
    TCaptureTime time = FromCivil(civil);
    if (time.Valid) SetOffset(time, ParseUtcOffset(offset));
    return time;
}

TCaptureTime ParseIso8601(std::string_view text)
{
    TCursor c(text);
    c.SkipBlanks();
    TCivilTime civil;
    if (!c.Digits(4, civil.Year) || !c.Take('-') || !c.Digits(2, civil.Month) || !c.Take('-') ||
        !c.Digits(2, civil.Day) || !c.TakeAny("T ") || !c.Digits(2, civil.Hour) || !c.Take(':') ||
        !c.Digits(2, civil.Minute))
        return {};
    if (c.Take(':')) {
        if (!c.Digits(2, civil.Second)) return {};
        if (c.TakeAny(".,") && !c.Fraction(civil.Millisecond)) return {};
    }
    std::optional<int> offset;
    // A copy looks past the blanks to see whether text remains. Whatever remains must parse as an
    // offset, or the whole time is refused; ParseExifDateTime would keep the time.
    TCursor rest = c;
    rest.SkipBlanks();
    if (!rest.AtEnd()) {
        offset = ParseUtcOffset(c.Rest());
        if (!offset) return {};
    }
    TCaptureTime time = FromCivil(civil);
    if (time.Valid) SetOffset(time, offset);
    return time;
}

std::optional<std::int64_t> GpsUtcMs(std::string_view dateStamp, double hours, double minutes, double seconds)
{
    TCursor c(dateStamp);
    TCivilTime civil;
    if (!c.Digits(4, civil.Year) || !c.TakeAny(":-") || !c.Digits(2, civil.Month) || !c.TakeAny(":-") ||
        !c.Digits(2, civil.Day))
        return std::nullopt;
    c.SkipBlanks();
    if (!c.AtEnd()) return std::nullopt;
    // Written as a negated range test so that a NaN, which fails these comparisons, is refused as
    // well. Seconds below 61 let a leap second through: 23:59:60 adds 86,400,000 ms and lands on
    // the next midnight.
    if (!(hours >= 0 && hours < 24 && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 61))
        return std::nullopt;
    const auto midnight = CivilToMs(civil);
    if (!midnight) return std::nullopt;
    return *midnight + std::llround((hours * 3600 + minutes * 60 + seconds) * 1000);
}

TCaptureTime WithGpsOffset(TCaptureTime time, std::int64_t gpsUtcMs)
{
    if (!time.Valid || time.HasOffset) return time;
    constexpr double QuarterHourMs = 15 * 60'000.0;
    // Rounding absorbs the gap between the two clocks: local 14:03:22 against GPS 12:03:10 is
    // 7,212,000 ms, or 8.01 quarters, which becomes 8 and so 120 minutes.
    const double quarters = std::round(static_cast<double>(time.LocalMs - gpsUtcMs) / QuarterHourMs);
    if (std::abs(quarters) * 15 > MaxOffsetMinutes) return time;
    time.OffsetMinutes = static_cast<int>(quarters) * 15;
    time.HasOffset = true;
    return time;
}

TCaptureTime TimeFromMvhd(std::uint64_t secondsSince1904)
{
    constexpr std::uint64_t SecondsFrom1904To1970 = 2'082'844'800;
    // Before 1970 or beyond the year 9999 no recording was made.
    constexpr std::uint64_t Latest = SecondsFrom1904To1970 + 253'402'300'799ULL;
    // The comparison comes before the unsigned subtraction, which would wrap for an earlier time.
    // A count of 2,082,844,801 gives a LocalMs of 1000.
    if (secondsSince1904 <= SecondsFrom1904To1970 || secondsSince1904 > Latest) return {};
    TCaptureTime time;
    time.LocalMs = static_cast<std::int64_t>(secondsSince1904 - SecondsFrom1904To1970) * 1000;
    time.HasOffset = true;
    time.Valid = true;
    return time;
}
