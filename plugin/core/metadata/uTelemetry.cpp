#include "metadata/uTelemetry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>

#include "metadata/uCaptureTimes.h"
#include "model/uCalendar.h"
#include "uBytes.h"
#include "uDecimal.h"
#include "uReaderLimits.h"

namespace {

// ---- GPMF ------------------------------------------------------------------

constexpr std::uint32_t FourCC(const char (&key)[5])
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(key[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(key[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(key[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(key[3]));
}

constexpr std::uint8_t NestedType = 0;
constexpr std::uint8_t ComplexType = '?';  // elements described by a preceding TYPE
constexpr std::size_t KlvHeaderSize = 8;
constexpr std::size_t MaxElements = 64;  // elements of one sample structure we read

// Bytes of one value of a GPMF type; 0 for types that are no number.
unsigned NumberSize(char type)
{
    switch (type) {
    case 'b': case 'B': return 1;
    case 's': case 'S': return 2;
    case 'l': case 'L': case 'f': case 'q': return 4;
    case 'j': case 'J': case 'd': case 'Q': return 8;
    default: return 0;
    }
}

// The big-endian number of the given type at p (NumberSize(type) bytes).
double LoadNumber(char type, const std::uint8_t* p)
{
    const std::uint64_t raw = LoadBigEndian(p, NumberSize(type));
    switch (type) {
    case 'b': return static_cast<std::int8_t>(raw);
    case 's': return static_cast<std::int16_t>(raw);
    case 'l': return static_cast<std::int32_t>(raw);
    case 'j': return static_cast<double>(static_cast<std::int64_t>(raw));
    case 'q': return static_cast<std::int32_t>(raw) / 65536.0;
    case 'Q': return static_cast<double>(static_cast<std::int64_t>(raw)) / 4294967296.0;
    case 'f': return std::bit_cast<float>(static_cast<std::uint32_t>(raw));
    case 'd': return std::bit_cast<double>(raw);
    default: return static_cast<double>(raw);
    }
}

struct TKlv {
    std::uint32_t Key = 0;
    char Type = 0;
    std::size_t StructSize = 0;
    std::size_t Repeat = 0;
    std::span<const std::uint8_t> Data;  // StructSize * Repeat bytes
};

// The element types of one sample: TYPE's characters for a complex type, else
// the one type repeated over the structure. Empty when they do not fill the
// structure exactly.
std::string ElementTypes(const TKlv& klv, const std::string& complexType)
{
    std::string types;
    if (klv.Type == static_cast<char>(ComplexType)) {
        types = complexType;
    } else if (const unsigned size = NumberSize(klv.Type); size != 0 && klv.StructSize % size == 0) {
        types.assign(std::min(klv.StructSize / size, MaxElements + 1), klv.Type);
    }
    std::size_t bytes = 0;
    for (const char type : types) {
        if (NumberSize(type) == 0) return {};
        bytes += NumberSize(type);
    }
    if (types.size() > MaxElements || bytes != klv.StructSize) return {};
    return types;
}

// "yymmddhhmmss.sss" (GPSU), a UTC time of this century.
TCaptureTime ParseGpsu(std::span<const std::uint8_t> data)
{
    if (data.size() < 16) return {};
    const auto digits = [&](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (data[i] < '0' || data[i] > '9') return -1;
            value = value * 10 + (data[i] - '0');
        }
        return value;
    };
    TCivilTime civil{2000 + digits(0, 2), digits(2, 2), digits(4, 2), digits(6, 2), digits(8, 2), digits(10, 2),
                     digits(13, 3)};
    if (data[12] != '.' || civil.Year < 2000 || civil.Month < 0 || civil.Day < 0 || civil.Hour < 0 ||
        civil.Minute < 0 || civil.Second < 0 || civil.Millisecond < 0)
        return {};
    const auto ms = CivilToMs(civil);
    if (!ms) return {};
    return TCaptureTime{*ms, 0, true, true};
}

// days since 2000-01-01 and seconds since midnight (GPS9), UTC.
TCaptureTime TimeFromGps9(double days, double seconds)
{
    constexpr double MaxDays = 100 * 366;
    if (!(days >= 0 && days < MaxDays && seconds >= 0 && seconds < 86401)) return {};
    const std::int64_t since2000 = DaysFromCivil(2000, 1, 1) * 86'400'000;
    return TCaptureTime{since2000 + static_cast<std::int64_t>(days) * 86'400'000 + std::llround(seconds * 1000), 0,
                        true, true};
}

bool ValidCoordinates(double latitude, double longitude)
{
    // 0,0 is what a receiver without a lock writes, not a place.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90 &&
           std::abs(longitude) <= 180 && !(latitude == 0 && longitude == 0);
}

// What a stream (STRM) states before its samples.
struct TStreamState {
    std::vector<double> Scales;  // SCAL: one for all elements or one per element
    std::string ComplexType;     // TYPE
    std::int32_t FixType = -1;   // GPSF
    std::int32_t PrecisionCm = -1;  // GPSP
    TCaptureTime Time;           // GPSU

    double Scale(std::size_t element) const
    {
        if (Scales.empty()) return 1;
        return Scales.size() == 1 ? Scales[0] : element < Scales.size() ? Scales[element] : 0;
    }
};

std::vector<double> ReadNumbers(const TKlv& klv)
{
    std::vector<double> values;
    const unsigned size = NumberSize(klv.Type);
    if (size == 0) return values;
    for (std::size_t at = 0; at + size <= klv.Data.size() && values.size() < MaxElements; at += size)
        values.push_back(LoadNumber(klv.Type, klv.Data.data() + at));
    return values;
}

// The first number of an item as a count (fix type, DOP x 100); -1 when it
// is none or beyond 16 bits.
std::int32_t StatedCount(const TKlv& klv)
{
    const auto values = ReadNumbers(klv);
    return !values.empty() && values[0] >= 0 && values[0] <= 65535 ? static_cast<std::int32_t>(values[0]) : -1;
}

class TGpmfWalk {
public:
    explicit TGpmfWalk(std::size_t room) : room_(room) {}

    // Walks the KLVs of one container; false when bad structure ends the payload.
    bool Container(std::span<const std::uint8_t> bytes, int depth)
    {
        if (depth > MaxTelemetryNesting) return false;
        TStreamState state;
        std::size_t at = 0;
        while (at < bytes.size()) {
            if (!BytesFit(bytes.size(), at, KlvHeaderSize)) return false;
            const std::uint8_t* h = bytes.data() + at;
            TKlv klv{BigEndian32(h), static_cast<char>(h[4]), h[5], LoadU16(h + 6, false), {}};
            const std::size_t length = klv.StructSize * klv.Repeat;
            at += KlvHeaderSize;
            if (!BytesFit(bytes.size(), at, length)) return false;
            klv.Data = bytes.subspan(at, length);
            at += std::min((length + 3) & ~std::size_t{3}, bytes.size() - at);  // the last one may lack padding
            if (klv.Type == static_cast<char>(NestedType)) {
                if (!Container(klv.Data, depth + 1)) return false;
            } else {
                Item(klv, state);
            }
        }
        return true;
    }

    std::vector<TTelemetryFix> Gps5, Gps9;

private:
    void Item(const TKlv& klv, TStreamState& state)
    {
        switch (klv.Key) {
        case FourCC("SCAL"): state.Scales = ReadNumbers(klv); break;
        case FourCC("TYPE"):
            if (klv.Type == 'c') {
                const std::string_view text(reinterpret_cast<const char*>(klv.Data.data()), klv.Data.size());
                state.ComplexType = std::string(text.substr(0, text.find('\0')));
            }
            break;
        case FourCC("GPSF"): state.FixType = StatedCount(klv); break;
        case FourCC("GPSP"): state.PrecisionCm = StatedCount(klv); break;
        case FourCC("GPSU"): state.Time = ParseGpsu(klv.Data); break;
        case FourCC("GPS5"): Samples(klv, state, 5, Gps5); break;
        case FourCC("GPS9"): Samples(klv, state, 9, Gps9); break;
        default: break;
        }
    }

    // GPS5: lat, lon, alt, 2D speed, 3D speed. GPS9 adds days since 2000,
    // seconds since midnight, DOP and fix type.
    void Samples(const TKlv& klv, const TStreamState& state, std::size_t elements, std::vector<TTelemetryFix>& out)
    {
        const std::string types = ElementTypes(klv, state.ComplexType);
        if (types.size() < elements) return;
        for (std::size_t i = 0; i < klv.Repeat && out.size() < room_; ++i) {
            double v[9] = {};
            const std::uint8_t* p = klv.Data.data() + i * klv.StructSize;
            for (std::size_t e = 0; e < elements; ++e) {
                v[e] = LoadNumber(types[e], p) / state.Scale(e);
                p += NumberSize(types[e]);
            }
            if (!ValidCoordinates(v[0], v[1])) continue;
            TTelemetryFix fix;
            fix.Latitude = v[0];
            fix.Longitude = v[1];
            fix.Altitude = v[2];
            fix.HasAltitude = std::isfinite(v[2]);
            if (!fix.HasAltitude) fix.Altitude = 0;
            if (elements == 9) {
                fix.Time = TimeFromGps9(v[5], v[6]);
                fix.PrecisionCm = std::isfinite(v[7]) && v[7] >= 0 && v[7] < 1e6 ? static_cast<std::int32_t>(std::lround(v[7] * 100)) : -1;
                fix.FixType = std::isfinite(v[8]) && v[8] >= 0 && v[8] < 100 ? static_cast<std::int32_t>(v[8]) : -1;
            } else {
                fix.FixType = state.FixType;
                fix.PrecisionCm = state.PrecisionCm;
                fix.Time = state.Time;
                // One payload a second: its samples spread evenly over it.
                if (fix.Time.Valid) fix.Time.LocalMs += static_cast<std::int64_t>(i * 1000 / klv.Repeat);
            }
            out.push_back(fix);
        }
    }

    std::size_t room_;
};

// ---- drone .SRT ------------------------------------------------------------

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; }

std::string_view SkipSpaces(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// The number at the front of s (after blanks); nullopt when there is none.
std::optional<double> LeadingNumber(std::string_view s, std::size_t* used = nullptr)
{
    const std::string_view rest = SkipSpaces(s);
    std::size_t n = 0;
    while (n < rest.size() && IsNumberChar(rest[n])) ++n;
    if (used) *used = s.size() - rest.size() + n;
    return ParseDotDecimal(rest.substr(0, n), Iso6709Decimal);
}

// "name: 12.5" or "name : 12.5" anywhere in the block.
std::optional<double> NamedNumber(std::string_view block, std::string_view name)
{
    for (std::size_t at = block.find(name); at != std::string_view::npos; at = block.find(name, at + 1)) {
        const std::string_view rest = SkipSpaces(block.substr(at + name.size()));
        if (!rest.empty() && rest.front() == ':') return LeadingNumber(rest.substr(1));
    }
    return std::nullopt;
}

// "GPS(lon,lat,...)" or "GPS (lon, lat, ...)": the first two numbers. The
// third is not read: models differ on whether it is a height or a count of
// satellites.
std::optional<std::pair<double, double>> GpsLongitudeLatitude(std::string_view block)
{
    for (std::size_t at = block.find("GPS"); at != std::string_view::npos; at = block.find("GPS", at + 1)) {
        std::string_view rest = SkipSpaces(block.substr(at + 3));
        if (rest.empty() || rest.front() != '(') continue;
        std::size_t used = 0;
        const auto longitude = LeadingNumber(rest.substr(1), &used);
        rest = SkipSpaces(rest.substr(1 + used));
        if (!longitude || rest.empty() || rest.front() != ',') return std::nullopt;
        const auto latitude = LeadingNumber(rest.substr(1));
        if (!latitude) return std::nullopt;
        return std::pair{*longitude, *latitude};
    }
    return std::nullopt;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "2021-05-04 12:34:56,789" (or "." before the milliseconds, or "2017.08.05"
// as the date): the block's wall-clock time.
TCaptureTime BlockTime(std::string_view block)
{
    constexpr std::string_view Pattern = "dddd-dd-dd dd:dd:dd";
    for (std::size_t at = 0; at + Pattern.size() <= block.size(); ++at) {
        bool match = true;
        for (std::size_t i = 0; i < Pattern.size() && match; ++i) {
            const char c = block[at + i], p = Pattern[i];
            match = p == 'd' ? IsDigit(c) : p == '-' ? (c == '-' || c == '.') : c == p;
        }
        if (!match) continue;
        std::string text(block.substr(at, Pattern.size()));
        text[4] = text[7] = '-';
        std::size_t end = at + Pattern.size();
        if (end + 1 < block.size() && (block[end] == ',' || block[end] == '.') && IsDigit(block[end + 1])) {
            ++end;
            while (end < block.size() && IsDigit(block[end])) ++end;
            text += block.substr(at + Pattern.size(), end - at - Pattern.size());
        }
        return ParseIso8601(text);
    }
    return {};
}

// The fix of one subtitle block; nullopt when it has no position.
std::optional<TTelemetryFix> BlockFix(std::string_view block)
{
    TTelemetryFix fix;
    std::optional<double> latitude = NamedNumber(block, "latitude"), longitude = NamedNumber(block, "longitude");
    if (!longitude) longitude = NamedNumber(block, "longtitude");  // the spelling of some models
    std::optional<double> altitude = NamedNumber(block, "abs_alt");
    if (!altitude) altitude = NamedNumber(block, "altitude");
    if (!latitude || !longitude) {
        const auto gps = GpsLongitudeLatitude(block);
        if (!gps) return std::nullopt;
        longitude = gps->first;
        latitude = gps->second;
    }
    if (!ValidCoordinates(*latitude, *longitude)) return std::nullopt;
    fix.Latitude = *latitude;
    fix.Longitude = *longitude;
    if (altitude) {
        fix.Altitude = *altitude;
        fix.HasAltitude = true;
    }
    fix.Time = BlockTime(block);
    return fix;
}

}  // namespace

void ParseGpmfPayload(std::span<const std::uint8_t> payload, std::vector<TTelemetryFix>& fixes, std::size_t maxFixes)
{
    if (fixes.size() >= maxFixes) return;
    TGpmfWalk walk(maxFixes - fixes.size());
    walk.Container(payload, 0);
    // Cameras that write GPS9 also write the same fixes as GPS5.
    const auto& chosen = walk.Gps9.empty() ? walk.Gps5 : walk.Gps9;
    fixes.insert(fixes.end(), chosen.begin(), chosen.end());
}

void ParseDroneSrt(std::string_view text, std::vector<TTelemetryFix>& fixes, std::size_t maxFixes)
{
    if (text.size() > MaxDroneLogSize) text = text.substr(0, MaxDroneLogSize);
    // Blocks are separated by blank lines.
    std::size_t blockStart = 0, at = 0;
    while (at <= text.size() && fixes.size() < maxFixes) {
        const std::size_t eol = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, eol - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        const bool last = eol >= text.size();
        if (line.empty() || last) {
            const std::size_t blockEnd = line.empty() ? at : text.size();
            if (blockEnd > blockStart)
                if (const auto fix = BlockFix(text.substr(blockStart, blockEnd - blockStart))) fixes.push_back(*fix);
            blockStart = eol + 1;
        }
        at = eol + 1;
    }
}

std::optional<std::size_t> FirstGoodFix(std::span<const TTelemetryFix> fixes)
{
    const auto locked = [](const TTelemetryFix& f) { return f.FixType >= 2 || f.FixType == -1; };
    for (std::size_t i = 0; i < fixes.size(); ++i)
        if (locked(fixes[i]) && fixes[i].PrecisionCm >= 0 && fixes[i].PrecisionCm < 1000) return i;
    for (std::size_t i = 0; i < fixes.size(); ++i)
        if (locked(fixes[i])) return i;
    return std::nullopt;
}
