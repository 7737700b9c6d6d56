#include "viewer/uViewerState.h"

#include <algorithm>

#include "model/uSeams.h"
#include "viewer/uViewerMessages.h"


TViewerState::TViewerState() : Photos(std::make_shared<TPinshotList>()), GermanUI(Seams().IsGermanUserLanguage()) {}

TViewerState::~TViewerState()
{
    // Neither waits: late workers free what they still hold.
    Loading.Load.reset();
    StopThumbnailWorkers(*this);
    while (!Tiles.empty()) Tiles.pop_back();
    plat::DeleteGdiObject(DarkListBrush);
    Photos.reset();
}

void StartThumbnailWorkers(TViewerState& s)
{
    StopThumbnailWorkers(s);
    if (!s.Photos) return;
    s.ThumbnailJob = std::make_unique<TThumbnailJob>(
        s.Photos, s.Options, [notice = s.ThumbnailReady, wnd = s.Wnd](int index) {
            notice->Post(wnd, WM_THUMBNAIL_READY, index);
        });
}

void StopThumbnailWorkers(TViewerState& s) { s.ThumbnailJob.reset(); }

std::int32_t SidebarAreaWidth(const TViewerState& s)
{
    return s.SidebarVisible ? s.Options.SidebarWidth + SidebarToggleWidth : SidebarToggleWidth;
}

std::int32_t StatusBarHeight(const TViewerState& s)
{
    int height = 0;
    return s.StatusBar && plat::WindowRectHeight(s.StatusBar, height) ? height : 0;
}

void GetMapClientRect(const TViewerState& s, TRect& r)
{
    r = TRect{};
    int width = 0, height = 0;
    if (!plat::WindowClientSize(s.Wnd, width, height)) return;
    r.Right = width;
    r.Bottom = std::max(0, height - StatusBarHeight(s));
}
