// Writes a folder of small geotagged JPEG photos for demonstrations: a few
// European cities, some spots dense enough to form clusters, and one photo
// without a position. Each photo carries an EXIF GPS block and an EXIF
// thumbnail; two portrait photos are stored on their side as cameras do, with
// EXIF orientation 6 and 8. A GPX track of the journey through the cities,
// with a waypoint at each and a time at each point, lies beside them, and a
// few photos of a camera without GPS whose capture times lie along it (their
// clock set to UTC+2, one of them without the offset written; one in UTC).
//
//   pinshot-samplephotos FOLDER
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "ImageFixtures.h"
#include "TestSupport.h"
#include "thumbnails/uThumbnails.h"
#include "uPlatform.h"
#include "uStrings.h"

namespace {

struct TSpot {
    const char* Name;
    double Latitude;
    double Longitude;
    int Photos;
    double SpreadMetres;  // photos lie on a spiral of this radius
    std::uint32_t Colour;
};

constexpr TSpot Spots[] = {
    {"Munich", 48.13743, 11.57549, 12, 150, 0xFF3A7BD5},
    {"Munich-Park", 48.15287, 11.59182, 3, 400, 0xFF2E9E4F},
    {"Vienna", 48.20849, 16.37208, 8, 120, 0xFFD53A5A},
    {"Prague", 50.08804, 14.42076, 5, 600, 0xFFE0A030},
    {"Paris", 48.85837, 2.29448, 6, 300, 0xFF8E44AD},
    {"Amsterdam", 52.37403, 4.88969, 4, 900, 0xFF16A0A0},
    {"Rome", 41.89021, 12.49223, 3, 500, 0xFFC0392B},
};

// A width x height picture: a diagonal blend of colour into white with a
// darker band that moves with index, so photos are told apart.
std::vector<std::uint32_t> Picture(int width, int height, std::uint32_t colour, int index)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double t = static_cast<double>(x + y) / (width + height);
            const bool band = ((x + 3 * index * width / 16) / (width / 8)) % 4 == 0;
            const double shade = band ? 0.65 : 1.0;
            auto mix = [&](int shift) {
                const double c = ((colour >> shift) & 0xFF) * (1 - t) + 255 * t;
                return static_cast<std::uint32_t>(c * shade) << shift;
            };
            pixels[static_cast<std::size_t>(y) * width + x] = 0xFF000000u | mix(16) | mix(8) | mix(0);
        }
    return pixels;
}

// A JPEG with the given EXIF block spliced in after its start-of-image marker.
TBytes JpegWithExif(const TBytes& jpeg, const TBytes& tiff)
{
    TBytes out = TJpegBuilder().Exif(tiff).Build();
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// When the journey's track begins: 2024-05-01 06:00:00 UTC, seconds since 1970.
constexpr std::int64_t JourneyStart = 1714543200;
constexpr int SecondsPerTrackPoint = 120;

// "2024-05-01T06:00:00" of seconds since 1970 (UTC), with separators as given.
std::string DateTimeText(std::int64_t seconds, char dateSeparator, char between)
{
    const std::int64_t days = seconds / 86400, secondOfDay = seconds % 86400;
    // Civil date of a day count (proleptic Gregorian, days >= 0).
    const std::int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    char text[128];
    std::snprintf(text, sizeof text, "%04lld%c%02lld%c%02lld%c%02lld:%02lld:%02lld", static_cast<long long>(year),
                  dateSeparator, static_cast<long long>(month), dateSeparator, static_cast<long long>(day), between,
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    return text;
}

// A photo of a camera without GPS: when it was taken (seconds after the
// track's start) and the offset written with its time ("+00:00": the time is
// written in UTC; else in UTC+2, nullptr writing no offset).
struct TCameraPhoto {
    const char* Name;
    std::int64_t SecondsAfterStart;
    const char* Offset;
};

constexpr TCameraPhoto CameraPhotos[] = {
    {"Camera_before_start.jpg", -600, "+02:00"},      // 10 minutes before the track: its first point
    {"Camera_after_Paris.jpg", 55 * 120 + 47, "+02:00"},  // between two points
    {"Camera_no_time_zone.jpg", 97 * 120 + 30, nullptr},  // between two points, local time only
    {"Camera_at_a_point.jpg", 150 * 120, "+00:00"},    // exactly at a point
    {"Camera_after_end.jpg", 240 * 120 + 900, "+02:00"},  // 15 minutes after the track: its last point
};

TBytes Photo(std::uint32_t colour, int index, bool withPosition, double latitude, double longitude,
             const TCameraPhoto* camera = nullptr)
{
    TTiffBuilder tiff;
    if (withPosition) tiff.Gps(latitude, longitude).Altitude(520, 1);
    if (camera) {
        constexpr std::int64_t Utc2 = 7200;
        const std::int64_t utc = JourneyStart + camera->SecondsAfterStart;
        const std::int64_t offset = camera->Offset && std::string(camera->Offset) == "+00:00" ? 0 : Utc2;
        tiff.Ascii(TIfd::Exif, 36867, DateTimeText(utc + offset, ':', ' '));  // DateTimeOriginal
        if (camera->Offset) tiff.Ascii(TIfd::Exif, 36881, camera->Offset);    // OffsetTimeOriginal
    }
    tiff.Orientation(1).Thumbnail(EncodeJpeg(160, 120, Picture(160, 120, colour, index), 85));
    return JpegWithExif(EncodeJpeg(640, 480, Picture(640, 480, colour, index), 85), tiff.Build());
}

// An upright portrait picture stored turned a quarter, so that orientation 6
// (or 8) shows it upright again; the EXIF thumbnail is stored the same way.
TBytes PortraitPhoto(std::uint16_t orientation, std::uint32_t colour, double latitude, double longitude)
{
    const int turnedBack = orientation == 6 ? 8 : 6;  // the opposite quarter turn
    auto stored = [&](int width, int height) {
        const TDecodedImage upright{width, height, Picture(width, height, colour, 1)};
        const TDecodedImage turned = OrientImage(upright, turnedBack);
        return EncodeJpeg(turned.Width, turned.Height, turned.Pixels, 85);
    };
    TTiffBuilder tiff;
    tiff.Gps(latitude, longitude).Altitude(520, 1).Orientation(orientation).Thumbnail(stored(120, 160));
    return JpegWithExif(stored(480, 640), tiff.Build());
}

// The journey through the spots in travel order, as a GPX track of gently
// winding legs with a named waypoint at each spot.
std::string JourneyGpx()
{
    constexpr int Order[] = {5, 4, 0, 1, 3, 2, 6};  // Amsterdam, Paris, Munich, park, Prague, Vienna, Rome
    constexpr int PointsPerLeg = 40;
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"pinshot-samplephotos\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    char line[200];
    int point = 0;
    for (const int i : Order) {
        std::snprintf(line, sizeof line, "<wpt lat=\"%.6f\" lon=\"%.6f\"><name>%s</name></wpt>\n", Spots[i].Latitude,
                      Spots[i].Longitude, Spots[i].Name);
        gpx += line;
    }
    gpx += "<trk><name>Journey</name><trkseg>\n";
    for (std::size_t leg = 0; leg + 1 < std::size(Order); ++leg) {
        const TSpot& from = Spots[Order[leg]];
        const TSpot& to = Spots[Order[leg + 1]];
        const double span = std::hypot(to.Latitude - from.Latitude, to.Longitude - from.Longitude);
        for (int k = 0; k < PointsPerLeg; ++k) {
            const double t = static_cast<double>(k) / PointsPerLeg;
            const double wobble = 0.04 * span * std::sin(t * M_PI) * std::sin(t * 6 * M_PI);
            std::snprintf(line, sizeof line, "<trkpt lat=\"%.6f\" lon=\"%.6f\"><time>%sZ</time></trkpt>\n",
                          from.Latitude + (to.Latitude - from.Latitude) * t + wobble,
                          from.Longitude + (to.Longitude - from.Longitude) * t - wobble,
                          DateTimeText(JourneyStart + point * SecondsPerTrackPoint, '-', 'T').c_str());
            gpx += line;
            ++point;
        }
    }
    const TSpot& last = Spots[Order[std::size(Order) - 1]];
    std::snprintf(line, sizeof line, "<trkpt lat=\"%.6f\" lon=\"%.6f\"><time>%sZ</time></trkpt>\n", last.Latitude,
                  last.Longitude, DateTimeText(JourneyStart + point * SecondsPerTrackPoint, '-', 'T').c_str());
    return gpx + line + "</trkseg></trk>\n</gpx>\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pinshot-samplephotos FOLDER\n");
        return 2;
    }
    std::u16string folder = Utf8ToUtf16(std::string_view(argv[1]));
    if (!plat::CreateDirectoryPath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    folder += plat::PathSeparator();
    constexpr double MetresPerDegree = 111320;
    int written = 0;
    for (const TSpot& spot : Spots) {
        for (int i = 0; i < spot.Photos; ++i) {
            // Points on a spiral: dense in the middle, thinning outwards.
            const double r = spot.SpreadMetres * std::sqrt((i + 0.5) / spot.Photos);
            const double angle = i * 2.39996;
            const double lat = spot.Latitude + r * std::sin(angle) / MetresPerDegree;
            const double lon =
                spot.Longitude + r * std::cos(angle) / (MetresPerDegree * std::cos(spot.Latitude * M_PI / 180));
            char name[64];
            std::snprintf(name, sizeof name, "%s_%02d.jpg", spot.Name, i + 1);
            if (!WriteFileBytes(folder + Utf8ToUtf16(std::string_view(name)), Photo(spot.Colour, i, true, lat, lon)))
                return 1;
            ++written;
        }
    }
    if (!WriteFileBytes(folder + u"Portrait_turned_right.jpg", PortraitPhoto(6, 0xFFB05020, 48.1450, 11.5650)) ||
        !WriteFileBytes(folder + u"Portrait_turned_left.jpg", PortraitPhoto(8, 0xFF2050B0, 48.1300, 11.5900)))
        return 1;
    written += 2;
    if (!WriteFileBytes(folder + u"Scan_without_position.jpg", Photo(0xFF707070, 0, false, 0, 0))) return 1;
    for (const TCameraPhoto& camera : CameraPhotos) {
        if (!WriteFileBytes(folder + Utf8ToUtf16(std::string_view(camera.Name)),
                            Photo(0xFF9A7B4F, written, false, 0, 0, &camera)))
            return 1;
        ++written;
    }
    if (!WriteFileText(folder + u"Journey.gpx", JourneyGpx())) return 1;
    std::printf("%d photos written to %s\n", written + 1, argv[1]);
    return 0;
}
