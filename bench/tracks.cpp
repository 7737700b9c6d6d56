// Parsing and thinning a 100,000-point GPX track as a watch writes it
// (elevation and time on every point), a winding ride of about 500 km, and
// thinning a crafted zig-zag of growing amplitude (every point a corner).
// Prints one line:
//   tracks points=N parse_mb_s=F simplify_ms=T project_ms=P zigzag_points=Z zigzag_ms=T zigzag_project_ms=P
// parse_mb_s: median parse throughput of ParseGpx; simplify_ms: median time of
// thinning the whole track for the view that fits it into 1600 x 1000 pixels;
// zigzag_ms: thinning the zig-zag at zoom 16. The yardstick of each is its
// project_ms: projecting the same points to world pixels, the one pass any
// thinning makes.
// Times are the thread's CPU time, so that other work on a busy machine does
// not count.
#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "map/uProjection.h"
#include "tracks/uTrackFile.h"
#include "tracks/uTrackSimplify.h"

namespace {

constexpr int PointCount = 100'000;
constexpr int Runs = 9;
constexpr int ZigZagZoom = 16;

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

// Corners i at world pixel (2i, ±i) from a base point at ZigZagZoom: every
// Douglas-Peucker split of a range lands next to its end.
std::vector<TGeoPoint> ZigZag(int n)
{
    const double x0 = LonToX(11.5, ZigZagZoom), y0 = LatToY(30.0, ZigZagZoom);
    std::vector<TGeoPoint> line;
    for (int i = 0; i < n; ++i)
        line.push_back({YToLat(y0 + (i % 2 ? -i : i), ZigZagZoom), XToLon(x0 + 2.0 * i, ZigZagZoom)});
    return line;
}

// Projecting every point to world pixels at zoom; the sum keeps the work.
double ProjectedSum(const std::vector<TGeoPoint>& line, int zoom)
{
    double sum = 0;
    for (const TGeoPoint& p : line) sum += LonToX(p.Longitude, zoom) + LatToY(p.Latitude, zoom);
    return sum;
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

int main(int argc, char** argv)
{
    const int zigZagPoints = argc > 1 ? std::atoi(argv[1]) : 20'000;
    const std::string gpx = GeneratedGpx();
    TTrack track;
    const double parseMs = MedianMs([&] {
        track = TTrack{};
        ParseGpx(gpx, track);
    });
    const int zoom = FittingZoom(track);
    std::size_t kept = 0;
    const double simplifyMs = MedianMs([&] { kept = ThinLine(track.Lines.at(0), zoom).Points.size(); });
    double sum = 0;
    const double projectMs = MedianMs([&] { sum += ProjectedSum(track.Lines.at(0), zoom); });
    const std::vector<TGeoPoint> zigZag = ZigZag(zigZagPoints);
    std::size_t zigZagKept = 0;
    const double zigZagMs = MedianMs([&] { zigZagKept = ThinLine(zigZag, ZigZagZoom).Points.size(); });
    const double zigZagProjectMs = MedianMs([&] { sum += ProjectedSum(zigZag, ZigZagZoom); });
    std::fprintf(stderr, "file_mb=%.1f zoom=%d kept=%zu zigzag_kept=%zu zigzag_work_per_point=%.1f (%g)\n",
                 gpx.size() / 1e6, zoom, kept, zigZagKept,
                 static_cast<double>(ThinLine(zigZag, ZigZagZoom).Work) / zigZag.size(), sum);
    std::printf("tracks points=%zu parse_mb_s=%.1f simplify_ms=%.2f project_ms=%.2f zigzag_points=%d zigzag_ms=%.2f "
                "zigzag_project_ms=%.2f\n",
                TrackPointCount(track), gpx.size() / 1e6 / (parseMs / 1000), simplifyMs, projectMs, zigZagPoints,
                zigZagMs, zigZagProjectMs);
    return 0;
}
