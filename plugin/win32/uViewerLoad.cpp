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

namespace {

constexpr UINT LoadProgressInterval = 100;  // ms between progress texts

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

void ShowLoadedPhotos(TViewerState& s)
{
    if (!s.Loading.Load || !s.Loading.Load->Done()) return;  // the notice of a load replaced since
    TViewerLoad finished = std::exchange(s.Loading, TViewerLoad{});
    std::unique_ptr<TPinshotList> photos = finished.Load->TakePhotos();
    finished.Load.reset();
    KillTimer(AsHwnd(s.Wnd), LoadProgressTimer);
    UpdateStatusBar(s);
    // A list of refused entries only is shown: the status bar says why it is empty.
    if (!photos || (photos->Count() == 0 && photos->Tracks.empty() && photos->RefusedEntries == 0)) return;
    if (finished.Origin) TakeNewOrigin(s, *finished.Origin);
    ShowNewPhotos(s, std::move(photos), finished.SourceIsFolder);
    if (finished.TransferSelection) AutoTransferSelection(s);
    Repaint(s, true);
}

void ShowNewPhotos(TViewerState& s, std::unique_ptr<TPinshotList> photos, bool sourceIsFolder)
{
    StopThumbnailWorkers(s);
    ForgetHoveredPhoto(s);
    ReplacePhotos(s, std::move(photos));
    InitialSidebarVisibility(s, sourceIsFolder);
    LayoutChildren(s, ClientHeight(s));
    UpdateSidebar(s);
    FitState(s);
    StartThumbnailWorkers(s);
}

void TakeNewOrigin(TViewerState& s, const TManifestOrigin& origin)
{
    KillTimer(AsHwnd(s.Wnd), ViewportSyncTimer);
    s.ViewportSyncPending = false;
    ReadTCOrigin(s, origin);
    ResolveOwnTC(s);
}
