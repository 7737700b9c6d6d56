/*
 * Converts text between UTF-8 and UTF-16 and provides comparison, lower-casing and trimming that
 * don't depend on the locale. Malformed input never makes a conversion fail: a replacement
 * character takes its place and decoding goes on. The comparisons rest on one ASCII case rule, so
 * accented letters must match exactly. The functions share no state.
 */
#include "uStrings.h"

std::u16string Utf8ToUtf16(std::span<const std::uint8_t> s)
{
    std::u16string out;
    // The byte count is an upper bound for the units: even a four-byte sequence gives just two.
    out.reserve(s.size());
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const std::uint8_t b = s[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int extra;
        std::uint32_t cp;
        std::uint32_t minimum;
        // The minimum is the smallest value that needs this length. It rejects overlong forms: C0
        // 80 decodes to 0, below 0x80, and gives one "?".
        if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; minimum = 0x80; }
        else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; minimum = 0x800; }
        else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; minimum = 0x10000; }
        else { out.push_back(u'?'); ++i; continue; }
        int k = 1;
        for (; k <= extra && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k)
            cp = (cp << 6) | (s[i + k] & 0x3F);
        // k stays at or below extra when the sequence breaks off. For E2 82 41, k stops at 2, so
        // two bytes become one "?" and 41 is then read as "A".
        if (k <= extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'?');
            i += k;  // skip the lead byte and the continuation bytes seen
            continue;
        }
        i += k;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    return Utf8ToUtf16(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        // Joins a valid surrogate pair and skips its second half. A lone half becomes U+FFFD,
        // since UTF-8 can't hold surrogates.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

char16_t AsciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

std::u16string AsciiLowerCase(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out) c = AsciiLower(c);
    return out;
}

bool SameTextAscii(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// An empty suffix matches any text. The length test comes first because the subtraction would
// otherwise wrap around.
bool EndsWithAscii(std::u16string_view text, std::u16string_view suffix)
{
    return text.size() >= suffix.size() && SameTextAscii(text.substr(text.size() - suffix.size()), suffix);
}

// Control characters such as tabs and line breaks count as blanks too. The result points into the
// caller's text and must not outlive it.
std::u16string_view TrimBlanks(std::u16string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] <= 32) ++b;
    while (e > b && text[e - 1] <= 32) --e;
    return text.substr(b, e - b);
}

// Widens byte by byte, so the input must be ASCII. Use Utf8ToUtf16 for other text.
std::u16string U16(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}
