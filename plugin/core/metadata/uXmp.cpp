/*
 * Reads a GPS position and a capture time out of XMP text by plain text search, and derives and
 * loads the sidecar that may hold such text. ParseXmp and ParseXmpTime both fetch their properties
 * through ExtractValue. Coordinates then go through ParseCoord, which tries plain decimal degrees
 * first, then the decimal comma, and falls back to ParseDegreesMinutes. No state is kept between
 * calls.
 */
#include "metadata/uXmp.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "metadata/uCaptureTimes.h"
#include "uDecimal.h"
#include "uPlatform.h"
#include "uReaderLimits.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Degree-minute-second text: up to three number tokens made of
// "+-.0123456789"; every other character ends a token. That covers the
// commas, apostrophes, double quotes and "deg" that the notation uses as
// separators.
bool ParseDegreesMinutes(std::u16string_view text, bool isLat, bool negative, double& v)
{
    // Degrees, minutes and, when there is a third number, seconds: 48 deg 12' 36" gives 48, 12 and
    // 36, so 48 + 0.2 + 0.01 = 48.21.
    std::vector<double> values;
    std::u16string token;
    // A token that does not read as a number is dropped without failing the parse, so the next
    // number takes its place. Numbers after the third are ignored.
    auto flushToken = [&] {
        if (!token.empty() && values.size() < 3)
            if (const auto number = ParseDotDecimal(token, XmpDecimal)) values.push_back(*number);
        token.clear();
    };
    for (char16_t c : text) {
        if (IsDigit(c) || c == u'+' || c == u'-' || c == u'.')
            token.push_back(c);
        else
            flushToken();
    }
    // The text may end in a digit, with no separator left to close the last token.
    flushToken();

    if (values.size() < 2) return false;
    const double d = values[0];
    const double m = values[1];
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // rejected too.
    if (!(m >= 0 && m < 60)) return false;
    double value = std::abs(d) + m / 60;
    if (values.size() == 3) {
        const double sec = values[2];
        if (!(sec >= 0 && sec < 60)) return false;
        value += sec / 3600;
    }
    if (negative || d < 0) value = -value;
    v = value;
    // v is already written when this check fails, so its content means nothing after false.
    return std::abs(value) <= (isLat ? 90 : 180);
}

}  // namespace

std::u16string ExtractValue(std::u16string_view x, std::u16string_view name)
{
    // The =" belongs to the search text: it keeps exif:GPSLatitude from matching
    // exif:GPSLatitudeRef="N". The closing > does the same for the element form.
    const std::u16string attribute = std::u16string(name) + u"=\"";
    if (const auto at = x.find(attribute); at != std::u16string_view::npos) {
        const std::size_t start = at + attribute.size();
        const auto end = x.find(u'"', start);
        // An empty or unterminated attribute value does not end the search; the element form is
        // still tried.
        if (end != std::u16string_view::npos && end > start) return std::u16string(x.substr(start, end - start));
    }
    const std::u16string open = u"<" + std::u16string(name) + u">";
    if (const auto at = x.find(open); at != std::u16string_view::npos) {
        const std::size_t start = at + open.size();
        const auto end = x.find(u"</" + std::u16string(name) + u">", start);
        if (end != std::u16string_view::npos && end > start) return std::u16string(x.substr(start, end - start));
    }
    return {};
}

bool ParseCoord(std::u16string_view s, bool isLat, double& v)
{
    std::u16string_view text = TrimBlanks(s);
    if (text.empty()) return false;
    const char16_t last = AsciiLower(text.back());
    const bool hasDirection = last == u'n' || last == u'e' || last == u's' || last == u'w';
    const bool negative = last == u's' || last == u'w';
    if (hasDirection) text = TrimBlanks(text.substr(0, text.size() - 1));

    if (const auto number = ParseDotDecimal(text, XmpDecimal)) {
        // S or W overrules the sign of the number: "33.5S" and "-33.5S" both give -33.5. With N or
        // E the number keeps its own sign.
        v = negative ? -std::abs(*number) : *number;
        return true;
    }
    // One comma is ambiguous, and the direction letter settles it: "48,30" is read as 48.30
    // degrees, while "48,30N" skips this step and becomes 48 degrees 30 minutes, 48.5.
    if (!hasDirection && std::count(text.begin(), text.end(), u',') == 1) {
        std::u16string dotted(text);
        dotted[dotted.find(u',')] = u'.';
        if (const auto number = ParseDotDecimal(dotted, XmpDecimal)) {
            v = *number;
            return true;
        }
    }
    return ParseDegreesMinutes(text, isLat, negative, v);
}

bool ParseXmp(std::u16string_view x, TPinshot& photo)
{
    double latitude = 0;
    double longitude = 0;
    if (!ParseCoord(ExtractValue(x, u"exif:GPSLatitude"), true, latitude)) return false;
    if (!ParseCoord(ExtractValue(x, u"exif:GPSLongitude"), false, longitude)) return false;
    // ParseCoord leaves the decimal forms unchecked, so the limits are applied here, before the
    // first write to photo; NaN fails as well.
    if (!(std::abs(latitude) <= 90 && std::abs(longitude) <= 180)) return false;
    photo.Latitude = latitude;
    photo.Longitude = longitude;
    return true;
}

TCaptureTime ParseXmpTime(std::u16string_view x)
{
    // In order of preference. A property that is present but does not read as a time is passed
    // over like a missing one.
    for (const char16_t* name : {u"exif:DateTimeOriginal", u"photoshop:DateCreated", u"xmp:CreateDate"}) {
        const TCaptureTime time = ParseIso8601(Utf16ToUtf8(ExtractValue(x, name)));
        if (time.Valid) return time;
    }
    return {};
}

std::u16string XmpBytesToText(std::span<const std::uint8_t> bytes)
{
    return plat::AnsiToUtf16(bytes.data(), bytes.size());
}

bool HasXmpMeta(std::u16string_view text) { return text.find(u"<x:xmpmeta") != std::u16string_view::npos; }

// Index of the dot of the last extension, or npos.
static std::size_t ExtensionStart(const std::u16string& fileName)
{
    // A dot before the last separator belongs to a folder name: "c:\trip.2023\photo" has no
    // extension.
    const auto folder = fileName.find_last_of(u"\\/:");
    const auto dot = fileName.rfind(u'.');
    if (dot == std::u16string::npos || (folder != std::u16string::npos && dot < folder)) return std::u16string::npos;
    return dot;
}

std::u16string FileExtension(const std::u16string& fileName)
{
    const auto dot = ExtensionStart(fileName);
    return dot == std::u16string::npos ? std::u16string() : fileName.substr(dot);
}

std::u16string SidecarPath(const std::u16string& fileName)
{
    // With npos as the length substr keeps the whole path, which appends ".xmp" when there is no
    // extension. "IMG.1.JPG" becomes "IMG.1.xmp".
    return fileName.substr(0, ExtensionStart(fileName)) + u".xmp";
}

std::u16string LoadSidecarText(const std::u16string& sidecarPath)
{
    TLines lines;
    DecodeTextLines(ReadFileBytesW(sidecarPath, MaxSidecarSize), lines);
    std::u16string text;
    for (const auto& line : lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}
