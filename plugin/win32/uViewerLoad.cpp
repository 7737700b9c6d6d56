#include "uViewerLoad.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "map/uProjection.h"
#include "uSidebar.h"
#include "uStatusBar.h"
#include "uTCLink.h"
#include "uViewerCommands.h"
#include "uWinHelpers.h"
#include "viewer/uViewerMap.h"
#include "viewer/uViewerMessages.h"
#include "viewer/uViewerTimeline.h"

namespace {

constexpr UINT LoadProgressInterval = 50;  // ms between progress texts and looks for photos read

// The folder of a file without its trailing separator, except for a drive root.
std::u16string PhotoFolder(const std::u16string& fileName)
{
    const std::size_t cut = fileName.find_last_of(u"\\/");
    if (cut == std::u16string::npos) return {};
    std::u16string folder = fileName.substr(0, cut);
    if (folder.size() == 2 && folder[1] == u':') folder += fileName[cut];
    return folder;
}

}  // namespace

void StartPhotoLoad(TViewerState& s, TPhotoSource source, const TGeoOptions& options, TViewerLoad how,
                    TMetadataReader reader)
{
    s.Loading.Load.reset();  // cancels the running load at once; its notice, if posted, is ignored
    HWND wnd = AsHwnd(s.Wnd);
    s.Loading = std::move(how);
    s.Loading.FitCenterX = s.CenterX;
    s.Loading.FitCenterY = s.CenterY;
    s.Loading.FitZoom = s.Zoom;
    s.Loading.Load = std::make_unique<TPhotoLoad>(
        std::move(source), options, [wnd] { plat::PostWindowMessage(AsHandle(wnd), WM_PHOTOS_LOADED, 0, 0); },
        reader);
    SetTimer(wnd, LoadProgressTimer, LoadProgressInterval, nullptr);
    UpdateStatusBar(s);
}

void LoadCurrentPhotoDirectory(TViewerState& s)
{
    if (s.Photos->Count() == 0) return;
    const int index = s.Selected >= 0 && s.Selected < s.Photos->Count() ? s.Selected : 0;
    const std::u16string folder = PhotoFolder(s.Photos->GetPhoto(index).FileName);
    StartPhotoLoad(s, ReadPhotoSource(folder), s.Options, TViewerLoad{nullptr, true, std::nullopt, true});
}

namespace {

bool AnyHasPosition(const TPinshotList& photos, int first)
{
    for (int i = first; i < photos.Count(); ++i)
        if (photos.GetPhoto(i).HasPosition) return true;
    return false;
}

bool ViewUntouched(const TViewerState& s, const TViewerLoad& load)
{
    return s.CenterX == load.FitCenterX && s.CenterY == load.FitCenterY && s.Zoom == load.FitZoom;
}

// The photos taken so far replace the shown ones, and the map fits them
// unless the user has moved it since the load began.
void ShowFirstBatch(TViewerState& s)
{
    TViewerLoad& load = s.Loading;
    if (load.Origin) TakeNewOrigin(s, *load.Origin);
    load.Origin.reset();
    const bool untouched = ViewUntouched(s, load);
    ShowNewPhotos(s, load.Taken, load.SourceIsFolder, untouched);
    if (untouched) {
        load.FitCenterX = s.CenterX;
        load.FitCenterY = s.CenterY;
        load.FitZoom = s.Zoom;
    }
    Repaint(s, true);
}

// The rest of a load that shows its photos as read: appended, and fitted
// again unless the user has moved the map since the first batch.
void FinishShownLoad(TViewerState& s, TViewerLoad& finished)
{
    const int first = s.Photos->Count();
    finished.Load->TakeReadyPhotos(*s.Photos);
    s.TrackLines.Reset();
    ResetTimeline(s, PhotoTimeZoneOffsetMinutes(s.Options));
    if (s.Photos->Tracks.empty() && !s.SidebarByTime)
        AppendSidebarPhotos(s, first);
    else
        UpdateSidebar(s);
    if (ViewUntouched(s, finished)) FitState(s);
    StartThumbnailWorkers(s);
    if (finished.TransferSelection) AutoTransferSelection(s);
    Repaint(s, true);
}

}  // namespace

void ShowReadyPhotos(TViewerState& s)
{
    TViewerLoad& load = s.Loading;
    if (!load.Load || load.Load->Done()) return;  // the rest comes with WM_PHOTOS_LOADED
    const std::uint64_t now = plat::TickCount();
    const bool shown = LoadIsShown(s);
    if (shown && now - load.LastBatchTick < LoadBatchInterval(load.Taken->Count())) return;
    const int first = load.Taken->Count();
    if (load.Load->TakeReadyPhotos(*load.Taken) == 0) return;
    if (shown) {
        load.LastBatchTick = now;
        AppendSidebarPhotos(s, first);
        Repaint(s);
    } else if (load.LastBatchTick == 0 && AnyHasPosition(*load.Taken, first)) {
        load.LastBatchTick = now;
        ShowFirstBatch(s);
    }
}

void ShowLoadedPhotos(TViewerState& s)
{
    if (!s.Loading.Load || !s.Loading.Load->Done()) return;  // the notice of a load replaced since
    const bool shown = LoadIsShown(s);
    TViewerLoad finished = std::exchange(s.Loading, TViewerLoad{});
    KillTimer(AsHwnd(s.Wnd), LoadProgressTimer);
    UpdateStatusBar(s);
    if (shown) {
        FinishShownLoad(s, finished);
        return;
    }
    finished.Load->TakeReadyPhotos(*finished.Taken);
    finished.Load.reset();
    const TPinshotList& photos = *finished.Taken;
    // A list of refused entries only is shown: the status bar says why it is empty.
    if (photos.Count() == 0 && photos.Tracks.empty() && photos.RefusedEntries == 0) return;
    if (finished.Origin) TakeNewOrigin(s, *finished.Origin);
    ShowNewPhotos(s, std::move(finished.Taken), finished.SourceIsFolder, ViewUntouched(s, finished));
    if (finished.TransferSelection) AutoTransferSelection(s);
    Repaint(s, true);
}

void ShowNewPhotos(TViewerState& s, std::shared_ptr<TPinshotList> photos, bool sourceIsFolder, bool fit)
{
    StopThumbnailWorkers(s);
    ForgetHoveredPhoto(s);
    ReplacePhotos(s, std::move(photos));
    InitialSidebarVisibility(s, sourceIsFolder);
    LayoutChildren(s, ClientHeight(s));
    UpdateSidebar(s);
    if (fit) FitState(s);
    StartThumbnailWorkers(s);
}

void TakeNewOrigin(TViewerState& s, const TManifestOrigin& origin)
{
    KillTimer(AsHwnd(s.Wnd), ViewportSyncTimer);
    s.ViewportSyncPending = false;
    ReadTCOrigin(s, origin);
    ResolveOwnTC(s);
}
