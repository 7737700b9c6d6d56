/*
 * Creates and tears down the state of one viewer, runs its thumbnail job and derives the map area
 * from the window. Starting the workers always stops the old job first, and starts none while a
 * shown load still fills the list.
 */
#include "viewer/uViewerState.h"

#include <algorithm>

#include "model/uSeams.h"
#include "viewer/uViewerTimeline.h"
#include "viewer/uViewerMessages.h"


TViewerState::TViewerState() : Photos(std::make_shared<TPinshotList>()), GermanUI(Seams().IsGermanUserLanguage()) {}

TViewerState::~TViewerState()
{
    // Neither waits: late workers free what they still hold.
    Loading.Load.reset();
    StopThumbnailWorkers(*this);
    while (!Tiles.empty()) Tiles.pop_back();
    plat::DeleteGdiObject(DarkListBrush);
    plat::DeleteGdiObject(UiFont);
    Photos.reset();
}

// Compares the pointers, not the contents: both must share one list object.
bool LoadIsShown(const TViewerState& s) { return s.Loading.Load && s.Photos == s.Loading.Taken; }

void StartThumbnailWorkers(TViewerState& s)
{
    StopThumbnailWorkers(s);
    if (!s.Photos || LoadIsShown(s)) return;
    // Scaling a copy leaves s.Options in 96-DPI pixels; otherwise each restart would scale the
    // size again.
    TGeoOptions options = s.Options;  // thumbnails made at the screen's size
    options.ThumbnailSize = ScaleForDpi(options.ThumbnailSize, s.Dpi);
    // The callback captures the notice and window handle by value, not s, which may be gone when
    // it runs.
    s.ThumbnailJob = std::make_unique<TThumbnailJob>(
        s.Photos, options, [notice = s.ThumbnailReady, wnd = s.Wnd](int index) {
            notice->Post(wnd, WM_THUMBNAIL_READY, index);
        });
}

void StopThumbnailWorkers(TViewerState& s) { s.ThumbnailJob.reset(); }

std::int32_t SidebarWidth(const TViewerState& s) { return ScaleForDpi(s.Options.SidebarWidth, s.Dpi); }

std::int32_t SidebarToggleStrip(const TViewerState& s) { return ScaleForDpi(SidebarToggleWidth, s.Dpi); }

std::int32_t SidebarAreaWidth(const TViewerState& s)
{
    return s.SidebarVisible ? SidebarWidth(s) + SidebarToggleStrip(s) : SidebarToggleStrip(s);
}

std::int32_t StatusBarHeight(const TViewerState& s)
{
    int height = 0;
    return s.StatusBar && plat::WindowRectHeight(s.StatusBar, height) ? height : 0;
}

void GetMapClientRect(const TViewerState& s, TRect& r)
{
    // Cleared first, so a failed size query leaves an empty rectangle.
    r = TRect{};
    int width = 0, height = 0;
    if (!plat::WindowClientSize(s.Wnd, width, height)) return;
    r.Right = width;
    r.Bottom = std::max(0, height - StatusBarHeight(s) - TimelineStripHeight(s));
}
