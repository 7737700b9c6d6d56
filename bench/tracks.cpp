// Parsing and thinning a 100,000-point GPX track as a watch writes it
// (elevation and time on every point), a winding ride of about 500 km.
// Prints one line:
//   tracks points=N parse_mb_s=F simplify_ms=T
// parse_mb_s: median parse throughput of ParseGpx; simplify_ms: median time of
// thinning the whole track for the view that fits it into 1600 x 1000 pixels.
// Times are the thread's CPU time, so that other work on a busy machine does
// not count.
#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "map/uProjection.h"
#include "tracks/uTrackFile.h"
#include "tracks/uTrackSimplify.h"

namespace {

constexpr int PointCount = 100'000;
constexpr int Runs = 9;

std::string GeneratedGpx()
{
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>Ride</name><trkseg>\n";
    double lat = 48.1, lon = 11.5, heading = 0;
    char line[256];
    for (int i = 0; i < PointCount; ++i) {
        heading += 0.02 * std::sin(i * 0.001) + 0.01 * std::sin(i * 0.037);
        lat += 0.00004 * std::cos(heading);
        lon += 0.00006 * std::sin(heading);
        std::snprintf(line, sizeof line,
                      "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>2024-05-01T%02d:%02d:%02dZ</time></trkpt>\n",
                      lat, lon, 500 + 50 * std::sin(i * 0.002), (i / 3600) % 24, (i / 60) % 60, i % 60);
        gpx += line;
    }
    return gpx + "</trkseg></trk>\n</gpx>\n";
}

template <typename F>
double MedianMs(F&& run)
{
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        const double start = now();
        run();
        times.push_back(now() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The highest zoom at which the track's bounds fit into 1600 x 1000 pixels.
int FittingZoom(const TTrack& track)
{
    const TGeoBounds b = TrackBounds(track);
    int zoom = 3;
    while (zoom < 19 && LonToX(b.East, zoom + 1) - LonToX(b.West, zoom + 1) <= 1600 &&
           LatToY(b.South, zoom + 1) - LatToY(b.North, zoom + 1) <= 1000)
        ++zoom;
    return zoom;
}

}  // namespace

int main()
{
    const std::string gpx = GeneratedGpx();
    TTrack track;
    const double parseMs = MedianMs([&] {
        track = TTrack{};
        ParseGpx(gpx, track);
    });
    const int zoom = FittingZoom(track);
    std::size_t kept = 0;
    const double simplifyMs = MedianMs([&] { kept = SimplifyLine(track.Lines.at(0), zoom).size(); });
    std::fprintf(stderr, "file_mb=%.1f zoom=%d kept=%zu\n", gpx.size() / 1e6, zoom, kept);
    std::printf("tracks points=%zu parse_mb_s=%.1f simplify_ms=%.2f\n", TrackPointCount(track),
                gpx.size() / 1e6 / (parseMs / 1000), simplifyMs);
    return 0;
}
