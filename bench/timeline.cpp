// The date filter on 100,000 photos taken over five years, beside the marker
// layout that every paint runs anyway (the yardstick):
//   timeline/reset        sorting the capture times, once per photo list
//   timeline/buckets/U    the bars of day, week or month, on a resize
//   timeline/count        the status bar's count, on every drag step
//   layout/range=0|1      BuildMarkerLayout at zoom 5 without and with a range
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "map/uMarkerLayout.h"
#include "map/uProjection.h"
#include "map/uTimeline.h"

namespace {

constexpr int PhotoCount = 100'000;
constexpr std::int64_t FirstMs = 1'577'836'800'000;  // 2020-01-01
constexpr std::int64_t SpanMs = 5 * 365 * MsPerDay;

const TPinshotList& Photos()
{
    static const std::unique_ptr<TPinshotList> photos = [] {
        auto list = std::make_unique<TPinshotList>();
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> lat(36, 60), lon(-10, 30);
        std::uniform_int_distribution<std::int64_t> time(0, SpanMs);
        for (int i = 0; i < PhotoCount; ++i) {
            auto photo = std::make_unique<TPinshot>();
            photo->Latitude = lat(random);
            photo->Longitude = lon(random);
            photo->HasPosition = true;
            photo->CaptureTime.LocalMs = FirstMs + time(random);
            photo->CaptureTime.Valid = i % 50 != 0;  // a few without a time
            list->Add(std::move(photo));
        }
        return list;
    }();
    return *photos;
}

void Reset(benchmark::State& state)
{
    for (auto _ : state) {
        TTimeline timeline;
        timeline.Reset(Photos());
        benchmark::DoNotOptimize(timeline);
    }
}

void Buckets(benchmark::State& state)
{
    TTimeline timeline;
    timeline.Reset(Photos());
    for (auto _ : state) benchmark::DoNotOptimize(timeline.Buckets(static_cast<TTimeUnit>(state.range(0))));
}

void Count(benchmark::State& state)
{
    TTimeline timeline;
    timeline.Reset(Photos());
    const TTimeRange range{FirstMs + 400 * MsPerDay, FirstMs + 430 * MsPerDay};
    for (auto _ : state) benchmark::DoNotOptimize(timeline.CountIn(range));
}

void Layout(benchmark::State& state)
{
    TGeoOptions options;
    TMapView view;
    view.Zoom = 5;
    view.Area = {0, 0, 1600, 1000};
    view.CenterX = LonToX(10, 5);
    view.CenterY = LatToY(48, 5);
    TMarkerScene scene{Photos(), options, view};
    if (state.range(0)) scene.Range = {FirstMs + 400 * MsPerDay, FirstMs + 430 * MsPerDay};
    TMarkerPlacements placements;
    TMarkerClusters clusters;
    for (auto _ : state) {
        BuildMarkerLayout(scene, {}, placements, clusters);
        benchmark::DoNotOptimize(DimmedPhotoPoints(scene));
    }
}

}  // namespace

BENCHMARK(Reset)->Name("timeline/reset")->Unit(benchmark::kMillisecond);
BENCHMARK(Buckets)->Name("timeline/buckets")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Count)->Name("timeline/count")->Unit(benchmark::kMicrosecond);
BENCHMARK(Layout)->Name("layout/range")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
