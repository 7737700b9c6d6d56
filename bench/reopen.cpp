// reopen FOLDER INDEXFILE: a folder opened twice as the viewer loads it,
// without the window: the background load with the metadata index on, the
// viewer's look for photos read every LoadProgressInterval, the fit and the
// marker layout of the first batch. The index file is deleted first, so the
// first opening reads every file and the second finds them in the index.
// Prints one line:
//   reopen photos=N first_ms=A second_ms=B first_markers_ms=C list_ms=L index=on|off
// (C: from the start of the first load to the first batch of markers laid
// out, ready to paint; L: the folder's listing alone, measured after both
// openings, when the share's attributes are cached). bench/run-reopen.sh runs
// it on a slow share.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "map/uMarkerLayout.h"
#include "photos/uPhotoLoad.h"
#include "uPlatform.h"
#include "uStrings.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerState.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr auto LookInterval = std::chrono::milliseconds(50);  // the viewer's LoadProgressInterval

// Turns the metadata index on where the options have it (the index's
// settings may not be there yet); true when they do.
template <class TOptions>
bool UseMetadataIndex(TOptions& options, const std::u16string& file)
{
    if constexpr (requires { options.MetadataIndex = true; options.MetadataIndexFile = file; }) {
        options.MetadataIndex = true;
        options.MetadataIndexFile = file;
        return true;
    }
    return false;
}

double MsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

bool AnyHasPosition(const TPinshotList& photos)
{
    for (int i = 0; i < photos.Count(); ++i)
        if (photos.GetPhoto(i).HasPosition) return true;
    return false;
}

struct TOpening {
    int Photos = 0;
    double Ms = 0;
    double FirstMarkersMs = -1;  // none before the end
};

// One opening as the viewer runs it: every LookInterval the photos read so
// far are taken; the first batch with a position is fitted and laid out.
TOpening Open(const std::u16string& folder, const TGeoOptions& options)
{
    plat::TFakeWindow window{1200, 800, 800};
    TViewerState s;
    s.Wnd = reinterpret_cast<THandle>(&window);
    s.Options = options;
    TOpening result;
    const TClock::time_point start = TClock::now();
    TPhotoLoad load(ReadPhotoSource(folder), options, [] {});
    auto taken = std::make_shared<TPinshotList>();
    while (!load.Done()) {
        std::this_thread::sleep_for(LookInterval);
        if (result.FirstMarkersMs >= 0 || load.TakeReadyPhotos(*taken) == 0 || !AnyHasPosition(*taken)) continue;
        s.Photos = taken;
        FitState(s);
        TMarkerPlacements placements;
        TMarkerClusters clusters;
        BuildMarkerLayout(MarkerSceneOf(s), [](std::u16string_view name) { return 6 * static_cast<int>(name.size()); },
                          placements, clusters);
        result.FirstMarkersMs = MsSince(start);
    }
    result.Ms = MsSince(start);
    load.TakeReadyPhotos(*taken);
    result.Photos = taken->Count();
    return result;
}

// The folder listed as the load lists it, and nothing read.
double ListingMs(const std::u16string& folder)
{
    const TClock::time_point start = TClock::now();
    int entries = 0;
    plat::EnumerateDirectory(folder + plat::PathSeparator(), [&](const plat::TDirEntry&) { return ++entries > 0; });
    return MsSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: reopen FOLDER INDEXFILE\n", stderr);
        return 2;
    }
    const std::u16string folder = Utf8ToUtf16(std::string_view(argv[1]));
    const std::u16string indexFile = Utf8ToUtf16(std::string_view(argv[2]));
    for (const char16_t* suffix : {u"", u"-wal", u"-shm"}) plat::DeleteFilePath(indexFile + suffix);
    TGeoOptions options;
    const bool indexed = UseMetadataIndex(options, indexFile);
    const TOpening first = Open(folder, options);
    const TOpening second = Open(folder, options);
    std::printf("reopen photos=%d first_ms=%.0f second_ms=%.0f first_markers_ms=%.0f list_ms=%.0f index=%s\n",
                first.Photos, first.Ms, second.Ms, first.FirstMarkersMs, ListingMs(folder), indexed ? "on" : "off");
    return first.Photos > 0 && second.Photos == first.Photos ? 0 : 1;
}
