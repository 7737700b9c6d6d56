// The lines of a viewer's tracks as painting draws them. Painting never
// thins: a worker thins all lines for the zoom painting asked for last, one
// worker at a time, and until a zoom's lines are ready painting gets the raw
// lines decimated by stride.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "model/uTrack.h"
#include "tracks/uTrackSimplify.h"

// Points that the decimated stand-in lines keep in all.
inline constexpr std::size_t DecimatedPoints = 20'000;

using TGeoLines = std::vector<std::vector<TGeoPoint>>;

// The lines in world pixels at zoom, each decimated by one common stride so
// that all together keep about DecimatedPoints; every line keeps its ends.
std::vector<TPixelLine> DecimatedLines(const TGeoLines& lines, std::int32_t zoom);

class TTrackLineCache {
public:
    // Called on the worker once its lines wait for TakeResult; it must only
    // post a message. Never called after the cache is gone.
    using TNotify = std::function<void()>;

    TTrackLineCache() = default;
    ~TTrackLineCache();
    TTrackLineCache(const TTrackLineCache&) = delete;
    TTrackLineCache& operator=(const TTrackLineCache&) = delete;

    // Every line of every track, in list order: thinned for zoom when ready,
    // else decimated, and then a worker is asked for the thinned lines (a
    // running one for another zoom is cancelled first). The tracks' lines are
    // copied for the workers once after each Reset.
    const std::vector<TPixelLine>& Lines(const TTrackList& tracks, std::int32_t zoom, const TNotify& notify);
    // Whether the thinned lines of zoom are ready.
    bool Thinned(std::int32_t zoom) const { return byZoom_.count(zoom) != 0; }
    // Keeps a finished worker's lines when they are of the current tracks and
    // of the zoom asked for last, and drops them otherwise.
    void TakeResult();
    // The tracks changed: forgets every zoom, and a running worker's lines are
    // dropped when it ends.
    void Reset();

private:
    struct TJob;
    static void Run(TJob& job);  // the worker's body
    void Start(std::int32_t zoom, const TNotify& notify);
    void Keep(std::int32_t zoom, std::vector<TPixelLine> lines);

    static constexpr std::size_t MaxZooms = 4;  // zooms kept; the oldest computed goes first
    std::shared_ptr<const TGeoLines> lines_;    // the tracks' lines, shared with the worker
    std::map<std::int32_t, std::vector<TPixelLine>> byZoom_;
    std::vector<std::int32_t> order_;
    std::vector<TPixelLine> decimated_;
    std::int32_t decimatedZoom_ = -1;
    std::int32_t wanted_ = -1;    // the zoom painting asked for last
    std::shared_ptr<TJob> job_;   // the worker, running or finished and not yet taken
};
