#include "uTCLink.h"

#include <vector>

#include "link/uSelectionSync.h"
#include "link/uTCPaths.h"
#include "uShellSeams.h"
#include "uStatusBar.h"
#include "uStrings.h"
#include "uWinHelpers.h"
#include "viewer/uViewerMap.h"


namespace {

constexpr LRESULT MaxFileListItems = 1000000;
constexpr LRESULT MaxItemTextLength = 32767;

bool IsTCClassWindow(HWND wnd)
{
    wchar_t name[TCClassNameChars];
    const int length = GetClassNameW(wnd, name, TCClassNameChars);
    return length > 0 && SameTextAscii(std::u16string_view(U16Text(name), length), TCWindowClass);
}

bool WindowOfProcess(HWND wnd, DWORD pid)
{
    DWORD owner = 0;
    return wnd && IsWindow(wnd) && GetWindowThreadProcessId(wnd, &owner) && owner == pid;
}

// A timed query of the main window; false when it fails, times out or the
// window hangs.
bool QueryTC(HWND tc, WPARAM code, LRESULT& answer)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(tc, WM_TC_QUERY, code, 0, SMTO_ABORTIFHUNG, TCQueryTimeoutMs, &result)) return false;
    answer = static_cast<LRESULT>(result);
    return true;
}

// A list-box message to the panel's file list, another process's window:
// timed like the queries, LB_ERR when it fails, times out or the list hangs.
LRESULT SendToList(HWND list, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(list, msg, wParam, lParam, SMTO_ABORTIFHUNG, TCQueryTimeoutMs, &result)) return LB_ERR;
    return static_cast<LRESULT>(result);
}

bool IsDescendantOf(HWND wnd, HWND ancestor) { return ancestor && IsChild(ancestor, wnd); }

// The owning window is still the file manager it was found as.
bool TCWindowValid(const TViewerState& s)
{
    HWND tc = AsHwnd(s.TCWindow);
    return WindowOfProcess(tc, s.TCPid) && IsTCClassWindow(tc);
}

// Clears TCWaiting however the query ends.
class TWaitingForReply {
public:
    explicit TWaitingForReply(TViewerState& s) : s_(s) { s_.TCWaiting = true; }
    ~TWaitingForReply() { s_.TCWaiting = false; }
    TWaitingForReply(const TWaitingForReply&) = delete;
    TWaitingForReply& operator=(const TWaitingForReply&) = delete;

private:
    TViewerState& s_;
};

// The file list of panel TCSide when it is a window of the file manager's process.
HWND TCFileList(const TViewerState& s)
{
    LRESULT answer = 0;
    if (!QueryTC(AsHwnd(s.TCWindow), TCQueryFileList(s.TCSide), answer)) return nullptr;
    HWND list = reinterpret_cast<HWND>(answer);
    return WindowOfProcess(list, s.TCPid) ? list : nullptr;
}

// Whether each of the count items of the list is to be selected; false when
// an item's text cannot be read within the limits.
bool ReadWantedItems(HWND list, LRESULT count, const std::vector<std::u16string>& names, std::vector<bool>& wanted)
{
    // One buffer of the largest accepted length: an item that grows between
    // the length query and the read cannot write past it.
    std::u16string text(static_cast<std::size_t>(MaxItemTextLength) + 1, u'\0');
    wanted.assign(static_cast<std::size_t>(count), false);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendToList(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0 || length > MaxItemTextLength) return false;
        text[0] = u'\0';
        const LRESULT read =
            SendToList(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        if (read < 0 || read > length) return false;
        const std::u16string_view itemText(text.data(), static_cast<std::size_t>(read));
        wanted[static_cast<std::size_t>(i)] = FileListItemWanted(itemText, names);
    }
    return true;
}

// Sets each item whose selection differs from wanted; false at the first item
// that cannot be read or set.
bool ApplySelection(HWND list, const std::vector<bool>& wanted)
{
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const WPARAM item = static_cast<WPARAM>(i);
        const LRESULT selected = SendToList(list, LB_GETSEL, item, 0);
        if (selected == LB_ERR) return false;
        if ((selected > 0) == wanted[i]) continue;
        if (SendToList(list, LB_SETSEL, wanted[i] ? TRUE : FALSE, static_cast<LPARAM>(item)) == LB_ERR) return false;
        const LRESULT now = SendToList(list, LB_GETSEL, item, 0);
        if (now == LB_ERR || (now > 0) != wanted[i]) return false;
    }
    return true;
}

void ShowTransferFailure(const TViewerState& s)
{
    const wchar_t* text;
    if (s.TCGridUnsupported)
        text = s.GermanUI ? L"Die TC-Miniaturansicht wird noch nicht unterst\u00fctzt. Bitte wechseln Sie zur Kurz- "
                            L"oder Langansicht."
                          : L"The TC thumbnail view is not supported yet. Please switch to brief or full view.";
    else
        text = s.GermanUI ? L"Die Auswahl konnte nicht an Total Commander \u00fcbertragen werden."
                          : L"The selection could not be transferred to Total Commander.";
    ShellSeams().TransferMessageBox(AsHwnd(s.Wnd), text, L"PinshotLister", MB_OK | MB_ICONWARNING);
}

}  // namespace

void ReadTCOrigin(TViewerState& s, const TManifestOrigin& origin)
{
    s.TCWindow = origin.TCWindow;
    s.TCPid = origin.TCPid;
    s.TCSide = origin.Side;
}

BOOL CALLBACK FindOwnTC(HWND wnd, LPARAM place)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid != GetCurrentProcessId() || !IsTCClassWindow(wnd)) return TRUE;
    *reinterpret_cast<HWND*>(place) = wnd;
    return FALSE;
}

void ResolveOwnTC(TViewerState& s)
{
    if (s.TCWindow) return;
    HWND tc = nullptr;
    EnumWindows(&FindOwnTC, reinterpret_cast<LPARAM>(&tc));
    if (!tc) return;
    s.TCWindow = reinterpret_cast<THandle>(tc);
    s.TCPid = GetCurrentProcessId();
    HWND viewer = AsHwnd(s.Wnd);
    const bool viewerExists = viewer && IsWindow(viewer);
    LRESULT left = 0, right = 0;
    QueryTC(tc, TCQueryPanel(TCSideLeft), left);
    QueryTC(tc, TCQueryPanel(TCSideRight), right);
    if (viewerExists && IsDescendantOf(viewer, reinterpret_cast<HWND>(left))) {
        s.TCSide = TCSideRight;  // quick view in the left panel drives the right list
        return;
    }
    if (viewerExists && IsDescendantOf(viewer, reinterpret_cast<HWND>(right))) {
        s.TCSide = TCSideLeft;
        return;
    }
    LRESULT active = 0;
    if (!QueryTC(tc, TCQueryActiveSide, active) || (active != TCSideLeft && active != TCSideRight)) {
        s.TCWindow = 0;  // searched again next time
        return;
    }
    s.TCSide = static_cast<std::int32_t>(active);
}

bool QueryTCPath(TViewerState& s, std::u16string& path)
{
    path.clear();
    if (s.TCSide != TCSideLeft && s.TCSide != TCSideRight) return false;
    // Static records: a receiver that handles the request only after the
    // time-out (another thread of this process) still reads valid memory.
    static char leftRequest[3] = {TCPathRequestLeft[0], TCPathRequestLeft[1], TCPathRequestLeft[2]};
    static char rightRequest[3] = {TCPathRequestRight[0], TCPathRequestRight[1], TCPathRequestRight[2]};
    static COPYDATASTRUCT leftRecord{TCPathRequestTag, sizeof leftRequest, leftRequest};
    static COPYDATASTRUCT rightRecord{TCPathRequestTag, sizeof rightRequest, rightRequest};
    COPYDATASTRUCT& record = s.TCSide == TCSideLeft ? leftRecord : rightRecord;
    s.TCReply.clear();
    bool sent;
    {
        TWaitingForReply waiting(s);
        DWORD_PTR result = 0;
        sent = SendMessageTimeoutW(AsHwnd(s.TCWindow), WM_COPYDATA, static_cast<WPARAM>(s.Wnd),
                                   reinterpret_cast<LPARAM>(&record), SMTO_ABORTIFHUNG, TCQueryTimeoutMs,
                                   &result) != 0;
    }
    if (!sent) return false;
    path = s.TCReply;
    return !path.empty();
}

bool AcceptTCReply(TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!s.TCWaiting || wParam != static_cast<WPARAM>(s.TCWindow) || !record) return false;
    return ParseTCPathReply(record->dwData, record->lpData, record->cbData, s.TCReply);
}

bool TransferSelection(TViewerState& s, bool visibleOnly)
{
    s.TCGridUnsupported = false;
    if (s.Options.SelectionSync == SyncOff) return false;
    ResolveOwnTC(s);
    if (!TCWindowValid(s)) return false;
    HWND tc = AsHwnd(s.TCWindow);

    std::u16string folder;
    if (!QueryTCPath(s, folder) || !plat::DirectoryExists(folder)) return false;
    LRESULT viewMode = 0;
    if (QueryTC(tc, TCQueryViewMode(s.TCSide), viewMode) && viewMode == TCThumbnailViewMode) {
        s.TCGridUnsupported = true;
        return false;
    }
    TRect mapR;
    if (visibleOnly) {
        GetMapClientRect(s, mapR);
        mapR.Left = SidebarAreaWidth(s);
        if (mapR.Left >= mapR.Right || mapR.Top >= mapR.Bottom) return false;
    }
    const std::vector<std::u16string> names = CollectTransferNames(s.Photos.get(), MapViewOf(s, mapR), visibleOnly, folder);

    HWND list = TCFileList(s);
    if (!list) return false;
    const LRESULT count = SendToList(list, LB_GETCOUNT, 0, 0);
    if (count < 0 || count > MaxFileListItems) return false;
    LRESULT tcCount = 0;
    if (!QueryTC(tc, TCQueryItemCount(s.TCSide), tcCount)) return false;
    if (tcCount != count) {
        s.TCGridUnsupported = true;  // the list box is not what the file manager shows
        return false;
    }
    std::vector<bool> wanted;
    if (!ReadWantedItems(list, count, names, wanted)) return false;

    // The panel must still show the same folder and items: nothing is changed
    // before this point.
    std::u16string again;
    if (!QueryTCPath(s, again) || !SamePathText(TrimPathDelimiter(again), TrimPathDelimiter(folder))) return false;
    if (SendToList(list, LB_GETCOUNT, 0, 0) != count) return false;
    return ApplySelection(list, wanted);
}

void AutoTransferSelection(TViewerState& s)
{
    if (s.Options.SelectionSync != SyncAuto) return;
    KillTimer(AsHwnd(s.Wnd), ViewportSyncTimer);
    s.ViewportSyncPending = false;
    s.TCSyncFailed = !TransferSelection(s, false);
    UpdateStatusBar(s);
}

namespace {

// A minimised Lister shows no map: its window sized down to nothing is no
// view the user chose.
bool ListerMinimised(const TViewerState& s) { return IsIconic(GetAncestor(AsHwnd(s.Wnd), GA_ROOT)) != FALSE; }

}  // namespace

void ScheduleViewportSync(TViewerState& s)
{
    if (s.Options.SelectionSync != SyncAuto || ListerMinimised(s)) return;
    s.ViewportSyncPending = true;
    ShellSeams().StartViewportSyncTimer(AsHwnd(s.Wnd), ViewportSyncTimer, ViewportSyncDelayMs, nullptr);
}

void AutoTransferViewport(TViewerState& s)
{
    KillTimer(AsHwnd(s.Wnd), ViewportSyncTimer);
    if (!s.ViewportSyncPending || ListerMinimised(s)) return;  // kept for the next view change
    s.ViewportSyncPending = false;
    if (s.Options.SelectionSync != SyncAuto) return;
    s.TCSyncFailed = !TransferSelection(s, true);
    UpdateStatusBar(s);
}

void ManualTransferSelection(TViewerState& s)
{
    if (s.Options.SelectionSync != SyncManual) return;
    if (!TransferSelection(s, true)) ShowTransferFailure(s);
}

void ForwardKeyToLister(TViewerState& s, WPARAM key, LPARAM keyData)
{
    HWND lister = AsHwnd(s.Parent);
    PostMessageW(lister, WM_KEYDOWN, key, keyData);
    PostMessageW(lister, WM_KEYUP, key, 0);
}
