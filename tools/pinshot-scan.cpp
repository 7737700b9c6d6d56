// pinshot-scan [--ini FILE] [--index FILE] [--json | --geojson] PATH...   |   pinshot-scan --help
// Loads each PATH (a media file, a track file, a folder or a ".pinshotlist"
// manifest) as the viewer does and prints one line per photo and track file, a
// JSON array or a GeoJSON FeatureCollection of the positioned photos and the
// track lines. Numbers use "." whatever the locale. With --index it looks the
// photos up in that metadata index first and keeps there what it read, as the
// viewer does with its own. Exit code: 0 when some path yielded a photo or
// track file, 1 when none did, 2 on bad usage.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "model/uCalendar.h"
#include "photos/uPhotoSources.h"
#include "settings/uOptions.h"
#include "tracks/uTrackFile.h"
#include "uPlatform.h"
#include "uStrings.h"

namespace {

// Text and Json print each photo that was loaded, while GeoJson leaves out photos without
// HasPosition and tracks without lines.
enum class TFormat { Text, Json, GeoJson };

// An empty Ini or Index means the option was not given. ParseArguments relies on this to notice a
// repeated option, and Run to decide whether to read settings or use an index.
struct TArguments {
    TFormat Format = TFormat::Text;
    std::u16string Ini;
    std::u16string Index;
    std::vector<std::u16string> Paths;
};

constexpr char Usage[] =
    "usage: pinshot-scan [--ini FILE] [--index FILE] [--json | --geojson] PATH...\n"
    "  PATH      a media file, a track file (.gpx, .kml, .geojson), a folder or a .pinshotlist manifest\n"
    "  --ini     settings file (default: built-in defaults)\n"
    "  --index   metadata index to look photos up in and to keep what was read (the viewer's:\n"
    "            %LOCALAPPDATA%\\PinshotLister\\index.sqlite); created when missing\n"
    "  --json    JSON array with one object per photo and per track file\n"
    "  --geojson GeoJSON FeatureCollection of the photos with a position and of the track lines\n"
    "  --help    this text\n";

// False on bad usage.
bool ParseArguments(const std::vector<std::u16string>& args, TArguments& out)
{
    // Format starts as Text, so it cannot tell by itself whether an option has set it. The flag
    // makes a second format option bad usage, even the same one twice.
    bool formatSet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::u16string& a = args[i];
        if (a == u"--json" || a == u"--geojson") {
            if (formatSet) return false;
            formatSet = true;
            out.Format = a == u"--json" ? TFormat::Json : TFormat::GeoJson;
        } else if (a == u"--ini" || a == u"--index") {
            std::u16string& value = a == u"--ini" ? out.Ini : out.Index;
            // Steps on to the option's value. The bounds test must come first because args[i] is
            // read after it: with "--ini" as the last argument, i reaches args.size() and parsing
            // fails. A repeated option is refused, and so is an empty value, which would look like
            // an option not given. The value may begin with a dash, so "--ini --json" names a file
            // "--json".
            if (++i == args.size() || !value.empty() || args[i].empty()) return false;
            value = args[i];
        } else if (a == u"--") {
            // Whatever follows "--" is a path, even with a leading dash. The + 1 leaves out the
            // "--" itself; if nothing follows, the range is empty.
            out.Paths.insert(out.Paths.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (a.size() > 1 && a[0] == u'-') {
            // Unknown options end here, as does "--help" beside other arguments. A lone "-" is too
            // short for this branch and counts as a path.
            return false;
        } else {
            out.Paths.push_back(a);
        }
    }
    return !out.Paths.empty();
}

// Shortest text that reads back as the same double, "." as separator.
void AppendNumber(std::string& out, double value)
{
    // The shortest form of a double takes at most 24 characters, as in "-2.2250738585072014e-308",
    // so the conversion cannot run out of room. to_chars writes no terminating zero, hence the
    // append up to result.ptr.
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// Appends text as a quoted JSON string in UTF-8. Only quotes, backslashes and control characters
// are escaped; bytes of non-ASCII characters pass through unchanged, which JSON allows.
void AppendJsonString(std::string& out, std::u16string_view text)
{
    out += '"';
    for (char c : Utf16ToUtf8(text)) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
        // control characters below.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Whether the coordinates are worth printing. A photo marked as zero island counts even when
// HasPosition is false, so text and JSON show its numbers, while GeoJSON tests HasPosition alone.
bool HasReadPosition(const TPinshot& p) { return p.HasPosition || p.IsZeroIsland; }

// The capture time in ISO 8601 as a JSON value: a string, or null.
void AppendJsonTime(std::string& out, const TPinshot& p)
{
    if (p.CaptureTime.Valid)
        out += '"' + FormatIso8601(p.CaptureTime) + '"';
    else
        out += "null";
}

// name, source, latitude, longitude, altitude, orientation, zero-island mark,
// capture time; tab-separated, "-" for values the photo does not have.
void AppendTextLine(std::string& out, const TPinshot& p)
{
    out += Utf16ToUtf8(p.DisplayName);
    out += '\t';
    out += Utf16ToUtf8(MetadataSourceName(p.MetadataSource));
    // Altitude depends on the same test as the coordinates. A missing value still gets its "-", so
    // the columns after it keep their places.
    for (double v : {p.Latitude, p.Longitude, p.Altitude}) {
        out += '\t';
        if (HasReadPosition(p))
            AppendNumber(out, v);
        else
            out += '-';
    }
    out += '\t';
    out += std::to_string(p.Orientation);
    // The literal carries the tabs on both sides, so the time after it adds none.
    out += p.IsZeroIsland ? "\tzero-island\t" : "\t-\t";
    out += p.CaptureTime.Valid ? FormatIso8601(p.CaptureTime) : "-";
    out += '\n';
}

void AppendJsonObject(std::string& out, const TPinshot& p)
{
    // The key comes with its comma, quotes and colon, and is written even without a position, so
    // each object has the same keys.
    const auto number = [&](const char* key, double v) {
        out += key;
        if (HasReadPosition(p))
            AppendNumber(out, v);
        else
            out += "null";
    };
    out += "{\"file\":";
    AppendJsonString(out, p.FileName);
    out += ",\"name\":";
    AppendJsonString(out, p.DisplayName);
    out += p.HasPosition ? ",\"hasPosition\":true" : ",\"hasPosition\":false";
    out += p.IsZeroIsland ? ",\"zeroIsland\":true" : ",\"zeroIsland\":false";
    number(",\"latitude\":", p.Latitude);
    number(",\"longitude\":", p.Longitude);
    number(",\"altitude\":", p.Altitude);
    out += ",\"orientation\":" + std::to_string(p.Orientation);
    out += ",\"source\":";
    AppendJsonString(out, MetadataSourceName(p.MetadataSource));
    out += ",\"time\":";
    AppendJsonTime(out, p);
    out += p.Selected ? ",\"selected\":true}" : ",\"selected\":false}";
}

// Writes the coordinates without a test, so the caller must pass only photos with HasPosition.
void AppendFeature(std::string& out, const TPinshot& p)
{
    out += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
    // GeoJSON puts longitude first, the reverse of the text and JSON output.
    AppendNumber(out, p.Longitude);
    out += ',';
    AppendNumber(out, p.Latitude);
    out += "]},\"properties\":{\"name\":";
    AppendJsonString(out, p.DisplayName);
    out += ",\"file\":";
    AppendJsonString(out, p.FileName);
    out += ",\"altitude\":";
    AppendNumber(out, p.Altitude);
    out += ",\"orientation\":" + std::to_string(p.Orientation);
    out += ",\"source\":";
    AppendJsonString(out, MetadataSourceName(p.MetadataSource));
    out += ",\"time\":";
    AppendJsonTime(out, p);
    out += p.Selected ? ",\"selected\":true}}" : ",\"selected\":false}}";
}

const char* TrackStatusName(TTrackStatus status)
{
    switch (status) {
    case TTrackStatus::Ok: return "ok";
    case TTrackStatus::Unreadable: return "unreadable";
    case TTrackStatus::TooLarge: return "too-large";
    case TTrackStatus::Broken: return "broken";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

// south,west,north,east; "-" without points.
void AppendBounds(std::string& out, const TTrack& track, const char* separator, const char* none)
{
    const TGeoBounds b = TrackBounds(track);
    if (b.Empty()) {
        out += none;
        return;
    }
    const double values[] = {b.South, b.West, b.North, b.East};
    for (std::size_t i = 0; i < 4; ++i) {
        // Separators go between values only, giving for example "47.1,8.2,47.3,8.5".
        if (i) out += separator;
        AppendNumber(out, values[i]);
    }
}

// Kilometres to the metre: the last digits of a length differ between maths libraries.
void AppendKm(std::string& out, double km)
{
    char buf[32];
    // Rounds to three decimals, so 12.34567 becomes "12.346". Unlike to_chars, snprintf takes its
    // decimal point from the C locale, which is "." until setlocale changes it.
    std::snprintf(buf, sizeof buf, "%.3f", km);
    out += buf;
}

// name, "Track", points, bounds, length in km, status; tab-separated.
void AppendTrackTextLine(std::string& out, const TTrack& t)
{
    out += Utf16ToUtf8(t.DisplayName) + "\tTrack\t" + std::to_string(TrackPointCount(t)) + '\t';
    AppendBounds(out, t, ",", "-");
    out += '\t';
    AppendKm(out, TrackLengthKm(t));
    out += '\t';
    out += TrackStatusName(t.Status);
    out += '\n';
}

void AppendTrackJsonObject(std::string& out, const TTrack& t)
{
    out += "{\"file\":";
    AppendJsonString(out, t.FileName);
    out += ",\"name\":";
    AppendJsonString(out, t.DisplayName);
    out += ",\"track\":true,\"points\":" + std::to_string(TrackPointCount(t));
    out += ",\"waypoints\":" + std::to_string(t.Waypoints.size()) + ",\"lengthKm\":";
    AppendKm(out, TrackLengthKm(t));
    out += ",\"bounds\":";
    // The brackets are added here because AppendBounds writes a bare "null" for a track without
    // points, which must not become "[null]".
    const bool hasBounds = !TrackBounds(t).Empty();
    if (hasBounds) out += '[';
    AppendBounds(out, t, ",", "null");
    if (hasBounds) out += ']';
    out += ",\"status\":\"";
    // Written without escaping, so the names in TrackStatusName must stay free of quotes and
    // backslashes.
    out += TrackStatusName(t.Status);
    out += "\"}";
}

// Writes one line of a track as its own feature. "points" counts this line only, whereas the other
// formats give the count for the whole track.
void AppendLineFeature(std::string& out, const TTrack& t, const std::vector<TGeoPoint>& line)
{
    out += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Two points come out as [8.5,47.1],[8.6,47.2] inside the outer brackets.
        out += i ? ",[" : "[";
        AppendNumber(out, line[i].Longitude);
        out += ',';
        AppendNumber(out, line[i].Latitude);
        out += ']';
    }
    out += "]},\"properties\":{\"name\":";
    AppendJsonString(out, t.DisplayName);
    out += ",\"file\":";
    AppendJsonString(out, t.FileName);
    out += ",\"points\":" + std::to_string(line.size()) + "}}";
}

int Run(const std::vector<std::u16string>& args)
{
    // Must precede ParseArguments, which would refuse "--help" as an unknown option and take "/?"
    // for a path.
    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h" || args[0] == u"/?")) {
        std::fputs("pinshot-scan " PINSHOT_VERSION ": photo positions as the PinshotLister viewer reads them\n", stdout);
        std::fputs(Usage, stdout);
        return 0;
    }
    TArguments a;
    if (!ParseArguments(args, a)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    if (!a.Ini.empty() && !plat::FileExists(a.Ini)) {
        std::fprintf(stderr, "pinshot-scan: settings file not found: %s\n", Utf16ToUtf8(a.Ini).c_str());
        return 2;
    }
    TGeoOptions options;  // without --ini every key keeps its default
    if (!a.Ini.empty()) LoadOptionsFromFile(a.Ini, options);
    // Set after the settings file is loaded, so the command line alone decides whether an index is
    // used and which one.
    options.MetadataIndex = !a.Index.empty();
    options.MetadataIndexFile = a.Index;

    std::string out;
    out += a.Format == TFormat::Json ? "[" : a.Format == TFormat::GeoJson ? "{\"type\":\"FeatureCollection\",\"features\":[" : "";
    // Shared by photos and tracks across all paths, so commas fall only between items. Two items
    // give "[", "{...},", "{...}", "]" on separate lines; none gives an empty array that is still
    // valid JSON.
    bool first = true;
    bool anyPhoto = false;
    for (const auto& path : a.Paths) {
        TPinshotList photos;
        // The |= operator does not short-circuit, so later paths are loaded even after one has
        // succeeded.
        anyPhoto |= LoadPhotoSource(path, photos, options);
        if (photos.IndexUnavailable)
            std::fprintf(stderr, "pinshot-scan: index unavailable, files read: %s\n", Utf16ToUtf8(a.Index).c_str());
        for (int i = 0; i < photos.Count(); ++i) {
            const TPinshot& p = photos.GetPhoto(i);
            if (a.Format == TFormat::Text) {
                AppendTextLine(out, p);
                continue;
            }
            // Skipped before the separator is written; otherwise a comma would be left without an
            // item.
            if (a.Format == TFormat::GeoJson && !p.HasPosition) continue;
            out += first ? "\n" : ",\n";
            first = false;
            if (a.Format == TFormat::Json)
                AppendJsonObject(out, p);
            else
                AppendFeature(out, p);
        }
        for (const TTrack& t : photos.Tracks) {
            if (a.Format == TFormat::Text) {
                AppendTrackTextLine(out, t);
            } else if (a.Format == TFormat::Json) {
                out += first ? "\n" : ",\n";
                first = false;
                AppendTrackJsonObject(out, t);
            } else {
                // A track becomes one feature per line, so a track without lines adds nothing to
                // the GeoJSON.
                for (const auto& line : t.Lines) {
                    out += first ? "\n" : ",\n";
                    first = false;
                    AppendLineFeature(out, t, line);
                }
            }
        }
    }
    out += a.Format == TFormat::Json ? "\n]\n" : a.Format == TFormat::GeoJson ? "\n]}\n" : "";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    // Depends on what was loaded, not on what was printed: GeoJSON without a single feature can
    // still end with 0.
    return anyPhoto ? 0 : 1;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    // The output is UTF-8 bytes, which a console set to another code page would show as wrong
    // characters.
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::u16string> args;
    // wchar_t holds UTF-16 units on Windows, so the cast changes the type and not the text.
    // Starting at 1 skips the program name.
    for (int i = 1; i < argc; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    return Run(args);
}
#else
int main(int argc, char** argv)
{
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.push_back(Utf8ToUtf16(std::string_view(argv[i])));
    return Run(args);
}
#endif
