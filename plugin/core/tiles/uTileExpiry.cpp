/*
 * Turns the caching headers of a tile response into the moment the tile goes stale. TileExpiry
 * takes one lifetime, from Cache-Control first, then Expires, then the default, bounds it and adds
 * it to now. An unreadable max-age or Expires ends as a zero lifetime, not as the default, while
 * an unreadable Date is replaced by now. The code keeps no state between calls.
 */
#include "tiles/uTileExpiry.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "model/uCalendar.h"

namespace {

bool SameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char holding a byte above
               // 127 can have.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> Number(std::string_view text)
{
    // Twelve digits at most keep the sum far below the 64-bit limit. Signs and inner spaces are
    // refused too, so "-5" gives nothing.
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

struct TCacheControl {
    std::optional<std::int64_t> MaxAge;
    bool NoStore = false;
    bool NoCache = false;
};

TCacheControl ParseCacheControl(std::string_view text)
{
    TCacheControl cc;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = Trimmed(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const std::size_t eq = item.find('=');
        const std::string_view name = Trimmed(item.substr(0, eq));
        std::string_view value = eq == std::string_view::npos ? std::string_view{} : Trimmed(item.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (SameLetters(name, "max-age")) {
            // Of repeated values the smallest wins: 600 and then 60 gives 60. A malformed one
            // gives 0, which no later value can raise.
            if (const auto seconds = Number(value)) cc.MaxAge = cc.MaxAge ? std::min(*cc.MaxAge, *seconds) : *seconds;
            else cc.MaxAge = 0;  // malformed: stale
        } else if (SameLetters(name, "no-store")) {
            cc.NoStore = true;
        } else if (SameLetters(name, "no-cache")) {
            cc.NoCache = true;
        }
    }
    return cc;
}

}  // namespace

std::optional<std::int64_t> ParseHttpDate(std::string_view text)
{
    // "Sun, 06 Nov 1994 08:49:37 GMT"
    text = Trimmed(text);
    // The length is tested first, so the fixed positions below are in range. The weekday's letters
    // are not checked.
    if (text.size() != 29 || text[3] != ',' || text[4] != ' ' || text[7] != ' ' || text[11] != ' ' ||
        text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT")
        return std::nullopt;
    static constexpr std::array<std::string_view, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto month = std::find(Months.begin(), Months.end(), text.substr(8, 3));
    const auto day = Number(text.substr(5, 2)), year = Number(text.substr(12, 4));
    const auto hour = Number(text.substr(17, 2)), minute = Number(text.substr(20, 2)), second = Number(text.substr(23, 2));
    // Second 60 is let through for leap seconds and counts as the first second of the next minute.
    if (month == Months.end() || !day || !year || !hour || !minute || !second || *day < 1 || *day > 31 || *hour > 23 ||
        *minute > 59 || *second > 60)
        return std::nullopt;
    const std::int64_t days = DaysFromCivil(*year, month - Months.begin() + 1, *day);
    return days * 86400 + *hour * 3600 + *minute * 60 + *second;
}

std::int64_t TileExpiry(std::int32_t status, const TTileCacheHeaders& headers, std::int64_t now)
{
    const TCacheControl cc = ParseCacheControl(headers.CacheControl);
    std::int64_t lifetime = DefaultTileLifetimeSeconds;
    if (cc.NoStore || cc.NoCache) {
        lifetime = 0;
    } else if (cc.MaxAge) {
        lifetime = *cc.MaxAge;
    } else if (!headers.Expires.empty()) {
        const auto expires = ParseHttpDate(headers.Expires);
        const auto date = ParseHttpDate(headers.Date);
        // Measuring from the server's own Date cancels a wrong local clock: Expires 10:00 with
        // Date 09:00 gives 3600 seconds whatever now is.
        lifetime = expires ? *expires - date.value_or(now) : 0;
    }
    // An Expires before Date gives a negative lifetime; held at 0, the result is now, which
    // already counts as stale.
    lifetime = std::max<std::int64_t>(lifetime, 0);
    // Only a cap: a placeholder with max-age=60 still expires after 60 seconds.
    if (status != 200) lifetime = std::min(lifetime, PlaceholderTileLifetimeSeconds);
    return now + lifetime;
}
