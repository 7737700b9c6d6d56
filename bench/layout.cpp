// Marker layout (clustering included) for 10,000 and 100,000 photos spread
// over Europe with dense city clumps, in a 1600 x 1000 map area at zoom 5,
// 12 and 17, beside the plain reference (every point against every cluster,
// every box against every box). Prints one line per case:
//   layout photos=N zoom=Z ms=T   (median of BuildMarkerLayout)
//   plain photos=N zoom=Z ms=T    (median of the plain reference)
// and the clustering pass alone for points that all stay apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>

#include "../tests/geometry/PlainMarkerLayout.h"
#include "map/uMarkerClustering.h"
#include "map/uMarkerLayout.h"
#include "map/uProjection.h"
#include "uStrings.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerState.h"

namespace {

constexpr TRect MapR{0, 0, 1600, 1000};

struct TCity {
    double Latitude, Longitude;
};

constexpr TCity Cities[] = {
    {48.8566, 2.3522},  {51.5074, -0.1278}, {52.5200, 13.4050}, {40.4168, -3.7038}, {41.9028, 12.4964},
    {48.1372, 11.5755}, {48.2082, 16.3738}, {50.0755, 14.4378}, {52.3676, 4.9041},  {41.3874, 2.1686},
    {38.7223, -9.1393}, {52.2297, 21.0122}, {47.4979, 19.0402}, {55.6761, 12.5683}, {59.3293, 18.0686},
    {47.3769, 8.5417},  {45.4642, 9.1900},  {50.8503, 4.3517},  {53.3498, -6.2603}, {37.9838, 23.7275},
};

// Metres to degrees near a latitude.
double NorthDegrees(double metres) { return metres / 111320.0; }
double EastDegrees(double metres, double latitude)
{
    return metres / (111320.0 * std::cos(latitude * std::numbers::pi / 180));
}

// A quarter of the photos anywhere in Europe, the rest around 20 cities:
// within each city 40 % in its old town (600 m spread) and the others over
// the city (3 km spread).
std::unique_ptr<TViewerState> MakeState(int count)
{
    auto s = std::make_unique<TViewerState>();
    s->Options.ShowThumbnails = 1;
    s->Options.ShowFileNames = true;
    s->Options.LabelCollisionAvoidance = true;
    s->Options.ClusterNearbyPhotos = true;
    s->Options.ClusterRadiusPx = 24;
    s->Options.ClusterMinPhotos = 4;
    std::mt19937 random(static_cast<unsigned>(count));
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> normal(0, 1);
    char name[32];
    for (int i = 0; i < count; ++i) {
        auto photo = std::make_unique<TPinshot>();
        if (unit(random) < 0.25) {
            photo->Latitude = 36 + 24 * unit(random);
            photo->Longitude = -10 + 40 * unit(random);
        } else {
            const TCity& city = Cities[random() % std::size(Cities)];
            const double spread = unit(random) < 0.4 ? 600 : 3000;
            photo->Latitude = city.Latitude + NorthDegrees(spread * normal(random));
            photo->Longitude = city.Longitude + EastDegrees(spread * normal(random), city.Latitude);
        }
        photo->HasPosition = true;
        std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
        photo->DisplayName = U16(name);
        s->Photos->Add(std::move(photo));
    }
    return s;
}

TViewerState& StateFor(int count)
{
    static std::map<int, std::unique_ptr<TViewerState>> states;
    auto& s = states[count];
    if (!s) s = MakeState(count);
    return *s;
}

// Zoom 5 shows the whole continent, 12 all of Paris, 17 the heart of its old town.
void SetView(TViewerState& s, int zoom)
{
    const double latitude = zoom == 5 ? 48 : 48.8566;
    const double longitude = zoom == 5 ? 10 : 2.3522;
    s.Zoom = zoom;
    s.CenterX = LonToX(longitude, zoom);
    s.CenterY = LatToY(latitude, zoom);
}

int MeasureName(std::u16string_view text) { return 6 * static_cast<int>(text.size()); }

std::map<std::string, std::string> labels;  // benchmark name -> line prefix

template <typename Layout>
void Register(const std::string& kind, int count, int zoom, Layout layout)
{
    const std::string name = kind + "/photos:" + std::to_string(count) + "/zoom:" + std::to_string(zoom);
    labels[name] = kind + " photos=" + std::to_string(count) + " zoom=" + std::to_string(zoom);
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        TViewerState& s = StateFor(count);
        SetView(s, zoom);
        TMarkerPlacements placements;
        TMarkerClusters clusters;
        for (auto _ : state) {
            layout(s, MapR, TTextMeasure(MeasureName), placements, clusters);
            benchmark::DoNotOptimize(placements.data());
        }
        int placed = 0, boxes = 0;
        for (const TMarkerPlacement& p : placements) {
            placed += p.Valid;
            boxes += p.DrawBox;
        }
        state.counters["clusters"] = static_cast<double>(clusters.size());
        state.counters["placed"] = placed;
        state.counters["boxes"] = boxes;
    })->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

// Points on a 30-pixel lattice with radius 24: every point stays its own cluster.
void RegisterSeparatePoints(const std::string& kind, int count,
                            void (*cluster)(const TMarkerPoints&, const TMarkerEligibility&, std::int32_t,
                                            std::int32_t, TMarkerIndexes&, TMarkerClusters&))
{
    const std::string name = kind + "-clusters/separate:" + std::to_string(count);
    labels[name] = kind + "-clusters separate=" + std::to_string(count);
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        TMarkerPoints points(static_cast<std::size_t>(count));
        const int side = static_cast<int>(std::ceil(std::sqrt(count)));
        for (int i = 0; i < count; ++i) points[static_cast<std::size_t>(i)] = {i % side * 30, i / side * 30};
        const TMarkerEligibility eligible(static_cast<std::size_t>(count), true);
        TMarkerIndexes forPhoto;
        TMarkerClusters clusters;
        for (auto _ : state) {
            cluster(points, eligible, 24, 4, forPhoto, clusters);
            benchmark::DoNotOptimize(clusters.data());
        }
    })->Unit(benchmark::kMillisecond)->Repetitions(kind == "plain" && count > 10000 ? 1 : 5)->ReportAggregatesOnly(true);
}

// Prints the median of every case as one line.
class TMedianReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // a single repetition reports no aggregates: its own time is the median
            const bool single = run.aggregate_name.empty() && run.repetitions <= 1;
            if (run.aggregate_name != "median" && !single) continue;
            const std::string& label = labels[run.run_name.function_name];
            std::printf("%s ms=%.3f", label.c_str(), run.GetAdjustedCPUTime());
            for (const char* counter : {"clusters", "placed", "boxes"}) {
                const auto it = run.counters.find(counter);
                if (it != run.counters.end()) std::printf(" %s=%.0f", counter, it->second.value);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
};

void FastLayout(const TViewerState& s, const TRect& mapR, const TTextMeasure& measure, TMarkerPlacements& placements,
                TMarkerClusters& clusters)
{
    BuildMarkerLayout(MarkerSceneOf(s, mapR), measure, placements, clusters);
}

}  // namespace

int main(int argc, char** argv)
{
    for (const int count : {10000, 100000})
        for (const int zoom : {5, 12, 17}) {
            Register("layout", count, zoom, FastLayout);
            Register("plain", count, zoom, plain::BuildMarkerLayout);
        }
    for (const int count : {10000, 100000}) {
        RegisterSeparatePoints("fast", count, BuildMarkerClusters);
        RegisterSeparatePoints("plain", count, plain::BuildMarkerClusters);
    }
    benchmark::Initialize(&argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
