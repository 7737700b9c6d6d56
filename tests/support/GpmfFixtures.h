// Byte writers for GoPro GPMF telemetry: KLV items (four-character key, type,
// structure size, big-endian repeat count, data padded to 32 bits) and the GPS
// streams built from them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "BoxFixtures.h"

// One item; data is padded with zeros to a multiple of 4 bytes.
TBytes Klv(std::string_view key, char type, std::uint8_t structSize, std::uint16_t repeat, const TBytes& data);
// A container (type 0) holding the items.
TBytes Nest(std::string_view key, const std::vector<TBytes>& items);
TBytes Devc(const std::vector<TBytes>& items);
TBytes Strm(const std::vector<TBytes>& items);

struct TGpsSample {
    double Latitude = 0, Longitude = 0, Altitude = 0;
};
// SCAL 1e7, 1e7, 1000, 1000, 100 (int32) and GPS5 samples scaled by it.
TBytes Gps5(const std::vector<TGpsSample>& samples);
TBytes GpsFix(std::uint32_t fixType);        // GPSF
TBytes GpsPrecision(std::uint16_t dop100);  // GPSP
TBytes GpsTime(std::string_view yymmddhhmmss_sss);  // GPSU
// A stream that states fix, precision and time, then its GPS5 samples.
TBytes Gps5Stream(std::uint32_t fixType, std::uint16_t dop100, std::string_view gpsu,
                  const std::vector<TGpsSample>& samples);

struct TGps9Sample {
    TGpsSample Position;
    std::uint32_t Days = 0;     // since 2000-01-01
    double Seconds = 0;         // since midnight, UTC
    double Dop = 0;
    std::uint16_t FixType = 0;
};
// TYPE "lllllllSS", nine int32 scales, then the GPS9 samples.
TBytes Gps9(const std::vector<TGps9Sample>& samples);
