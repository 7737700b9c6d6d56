// load-viewer FOLDER: the viewer's load of a folder as the plug-in runs it,
// without the window: the background load (listing and metadata workers)
// until its completion notice, then the fit of the map. Prints one line.
// bench/run-load.sh times it against pinshot-scan.
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "map/uProjection.h"
#include "photos/uPhotoLoad.h"
#include "uStrings.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerState.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: load-viewer FOLDER\n", stderr);
        return 2;
    }
    plat::TFakeWindow window{1200, 800, 800};
    TViewerState s;
    s.Wnd = reinterpret_cast<THandle>(&window);

    std::mutex mutex;
    std::condition_variable loaded;
    bool done = false;
    TPhotoLoad load(ReadPhotoSource(Utf8ToUtf16(std::string_view(argv[1]))), s.Options, [&] {
        std::lock_guard lock(mutex);
        done = true;
        loaded.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        loaded.wait(lock, [&] { return done; });
    }
    s.Photos = load.TakePhotos();
    FitState(s);
    std::printf("photos=%d zoom=%d\n", s.Photos->Count(), s.Zoom);
    return s.Photos->Count() > 0 ? 0 : 1;
}
