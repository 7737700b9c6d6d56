/*
 * Turns decimal text into numbers without regard to the locale, refusing the whole text when any
 * part does not belong. The UTF-16 overload narrows to ASCII and hands over to the char one, which
 * strips the sign, checks the form against the syntax flags and leaves the conversion to
 * std::from_chars. Unsigned integers take their own path with a caller-given maximum.
 */
#include "uDecimal.h"

#include <charconv>
#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipDigits(std::string_view s, std::size_t i)
{
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i;
}

// The word must be lower-case letters, since only s is folded, by setting bit 0x20.
bool StartsWithNoCase(std::string_view s, std::string_view word)
{
    if (s.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((s[i] | 0x20) != word[i]) return false;
    return true;
}

// Digits with at most one "." and at least one digit, then an optional exponent.
bool IsPlainNumber(std::string_view s, bool exponent)
{
    std::size_t i = SkipDigits(s, 0);
    std::size_t digits = i;
    if (i < s.size() && s[i] == '.') {
        const std::size_t fraction = SkipDigits(s, i + 1);
        // The point itself is not counted: ".5" gives 1 digit and passes, "." gives 0 and is
        // refused, "5." passes.
        digits += fraction - (i + 1);
        i = fraction;
    }
    if (digits == 0) return false;
    if (exponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        const std::size_t end = SkipDigits(s, e);
        if (end == e) return false;
        i = end;
    }
    return i == s.size();
}

}  // namespace

std::optional<double> ParseDotDecimal(std::string_view text, TDecimalSyntax syntax)
{
    if (syntax.PlusBeforeMinus && text.size() >= 2 && text[0] == '+' && text[1] == '-') text.remove_prefix(1);
    const bool negative = !text.empty() && text[0] == '-';
    // from_chars takes no plus, so the sign goes first; a second one, as in "--5", then fails the
    // form check.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    const bool special = syntax.InfinityAndNan && (StartsWithNoCase(text, "inf") || StartsWithNoCase(text, "nan"));
    if (!special && !IsPlainNumber(text, syntax.Exponent)) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Refuses values out of double's range and leftovers such as the "x" of "infx".
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> ParseDotDecimal(std::u16string_view text, TDecimalSyntax syntax)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t c : text) {
        // Checked before narrowing, which would turn U+0131 into "1".
        if (c > 127) return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    return ParseDotDecimal(std::string_view(ascii), syntax);
}

bool ParseUnsignedDecimal(std::u16string_view text, std::uint64_t max, std::uint64_t& value)
{
    value = 0;
    if (text.empty()) return false;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        const unsigned digit = c - u'0';
        // Tests before multiplying, so nothing wraps: with max 255 and value 25, digit 5 passes
        // (250 / 10 = 25) and 6 fails (249 / 10 = 24). A refusal leaves the digits read so far in
        // value.
        if (digit > max || value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}
