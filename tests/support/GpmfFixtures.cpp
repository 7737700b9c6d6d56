/*
 * Encodes GPS telemetry as nested GPMF items. Klv writes a single item, and Nest joins finished
 * items into a container, so streams are built from the inside out. Gps5 and Gps9 turn positions
 * into scaled integers and put the matching SCAL item ahead of them, so the factors in the samples
 * and in the scale list must change together.
 */
#include "GpmfFixtures.h"

#include <cmath>
#include <string>

TBytes Klv(std::string_view key, char type, std::uint8_t structSize, std::uint16_t repeat, const TBytes& data)
{
    // Size and repeat are written as given, not checked against data. The 8-byte header keeps the
    // padding of the whole item equal to that of its data.
    TBytes out = Cat({Str(key.substr(0, 4)), Be(static_cast<std::uint8_t>(type), 1), Be(structSize, 1), Be(repeat, 2), data});
    while (out.size() % 4 != 0) out.push_back(0);
    return out;
}

TBytes Nest(std::string_view key, const std::vector<TBytes>& items)
{
    TBytes data;
    for (const auto& item : items) data.insert(data.end(), item.begin(), item.end());
    // Containers hold whole items, so their size is a multiple of 4.
    return Klv(key, 0, 4, static_cast<std::uint16_t>(data.size() / 4), data);
}

TBytes Devc(const std::vector<TBytes>& items) { return Nest("DEVC", items); }
TBytes Strm(const std::vector<TBytes>& items) { return Nest("STRM", items); }

// Rounds to the nearest integer; going through int32 gives negative values their two's complement
// form, so -1 becomes FF FF FF FF. Even 180 degrees times 1e7 fits.
static TBytes Int32(double value) { return Be(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value))), 4); }

TBytes Gps5(const std::vector<TGpsSample>& samples)
{
    TBytes data;
    for (const auto& s : samples) {
        // Five int32 values make the structure size of 20. The last two are always 0.
        const TBytes sample = Cat({Int32(s.Latitude * 1e7), Int32(s.Longitude * 1e7), Int32(s.Altitude * 1000), Int32(0), Int32(0)});
        data.insert(data.end(), sample.begin(), sample.end());
    }
    const TBytes scale = Cat({Be(10000000, 4), Be(10000000, 4), Be(1000, 4), Be(1000, 4), Be(100, 4)});
    return Cat({Klv("SCAL", 'l', 4, 5, scale), Klv("GPS5", 'l', 20, static_cast<std::uint16_t>(samples.size()), data)});
}

TBytes GpsFix(std::uint32_t fixType) { return Klv("GPSF", 'L', 4, 1, Be(fixType, 4)); }
TBytes GpsPrecision(std::uint16_t dop100) { return Klv("GPSP", 'S', 2, 1, Be(dop100, 2)); }
// The size is fixed at 16, so the text must have exactly 16 characters.
TBytes GpsTime(std::string_view text) { return Klv("GPSU", 'U', 16, 1, Str(text)); }

TBytes Gps5Stream(std::uint32_t fixType, std::uint16_t dop100, std::string_view gpsu, const std::vector<TGpsSample>& samples)
{
    return Strm({GpsFix(fixType), GpsTime(gpsu), GpsPrecision(dop100), Gps5(samples)});
}

TBytes Gps9(const std::vector<TGps9Sample>& samples)
{
    TBytes data;
    for (const auto& s : samples) {
        // Seven 4-byte and two 2-byte fields make 32 bytes, in the order the TYPE string lists
        // them. A Dop of 1.5 is stored as 150, which its scale of 100 undoes.
        const TBytes sample = Cat({Int32(s.Position.Latitude * 1e7), Int32(s.Position.Longitude * 1e7),
                                   Int32(s.Position.Altitude * 1000), Int32(0), Int32(0), Be(s.Days, 4),
                                   Int32(s.Seconds * 1000), Be(static_cast<std::uint16_t>(std::lround(s.Dop * 100)), 2),
                                   Be(s.FixType, 2)});
        data.insert(data.end(), sample.begin(), sample.end());
    }
    TBytes scale;
    for (const std::uint32_t value : {10000000u, 10000000u, 1000u, 1000u, 100u, 1u, 1000u, 100u, 1u}) {
        const TBytes b = Be(value, 4);
        scale.insert(scale.end(), b.begin(), b.end());
    }
    return Cat({Klv("TYPE", 'c', 9, 1, Str("lllllllSS")), Klv("SCAL", 'l', 4, 9, scale),
                Klv("GPS9", '?', 32, static_cast<std::uint16_t>(samples.size()), data)});
}
