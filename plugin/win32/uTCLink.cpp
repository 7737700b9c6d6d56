#include "uTCLink.h"

#include "uSidebar.h"
#include "uStrings.h"

namespace {

constexpr UINT TCQueryTimeoutMs = 1000;
constexpr int TCClassNameChars = 64;
constexpr DWORD MaxReplyBytes = 65536;

HWND AsHwnd(THandle h) { return reinterpret_cast<HWND>(h); }

bool IsTCClassWindow(HWND wnd)
{
    wchar_t name[TCClassNameChars];
    const int length = GetClassNameW(wnd, name, TCClassNameChars);
    return length > 0 && SameTextAscii(std::u16string_view(reinterpret_cast<const char16_t*>(name), length),
                                       u"TTOTAL_CMD");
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

bool IsDescendantOf(HWND wnd, HWND ancestor) { return wnd && ancestor && IsChild(ancestor, wnd); }

BOOL CALLBACK FindOwnTC(HWND wnd, LPARAM place)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid != GetCurrentProcessId() || !IsTCClassWindow(wnd)) return TRUE;
    *reinterpret_cast<HWND*>(place) = wnd;
    return FALSE;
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
    MessageBoxW(AsHwnd(s.Wnd), text, L"PinshotLister", MB_OK | MB_ICONWARNING);
}

// The owning window is still the file manager it was found as.
bool TCWindowValid(const TViewerState& s)
{
    HWND tc = AsHwnd(s.TCWindow);
    if (!tc || !IsWindow(tc)) return false;
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(tc, &pid) || pid != s.TCPid) return false;
    return IsTCClassWindow(tc);
}

}  // namespace

void ResolveOwnTC(TViewerState& s)
{
    if (s.TCWindow) return;
    HWND tc = nullptr;
    EnumWindows(&FindOwnTC, reinterpret_cast<LPARAM>(&tc));
    if (!tc) return;
    s.TCWindow = reinterpret_cast<THandle>(tc);
    s.TCPid = GetCurrentProcessId();
    HWND viewer = AsHwnd(s.Wnd);
    HWND left = reinterpret_cast<HWND>(SendMessageW(tc, WM_TC_QUERY, 15, 0));
    HWND right = reinterpret_cast<HWND>(SendMessageW(tc, WM_TC_QUERY, 16, 0));
    if (viewer && IsDescendantOf(viewer, left)) {
        s.TCSide = 2;  // quick view in the left panel drives the right list
        return;
    }
    if (viewer && IsDescendantOf(viewer, right)) {
        s.TCSide = 1;
        return;
    }
    LRESULT active = 0;
    if (!QueryTC(tc, 1000, active) || (active != 1 && active != 2)) {
        s.TCWindow = 0;  // searched again next time
        return;
    }
    s.TCSide = static_cast<std::int32_t>(active);
}

bool QueryTCPath(TViewerState& s, std::u16string& path)
{
    path.clear();
    if (s.TCSide != 1 && s.TCSide != 2) return false;
    char request[3] = {s.TCSide == 1 ? 'L' : 'R', 'P', 0};
    COPYDATASTRUCT record{};
    record.dwData = TCPathRequestTag;
    record.cbData = sizeof request;
    record.lpData = request;
    s.TCReply.clear();
    s.TCWaiting = true;
    DWORD_PTR result = 0;
    const bool sent = SendMessageTimeoutW(AsHwnd(s.TCWindow), WM_COPYDATA, static_cast<WPARAM>(s.Wnd),
                                          reinterpret_cast<LPARAM>(&record), SMTO_ABORTIFHUNG, TCQueryTimeoutMs,
                                          &result) != 0;
    s.TCWaiting = false;
    if (!sent) return false;
    path = s.TCReply;
    return !path.empty();
}

bool AcceptTCReply(TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!s.TCWaiting || wParam != static_cast<WPARAM>(s.TCWindow) || !record) return false;
    if (record->dwData != TCPathReplyTag || !record->lpData) return false;
    if (record->cbData < 2 || record->cbData > MaxReplyBytes || record->cbData % 2 != 0) return false;
    std::u16string text(static_cast<const char16_t*>(record->lpData), record->cbData / 2);
    s.TCReply = text.substr(0, text.find(u'\0'));
    return true;
}

bool TransferSelection(TViewerState& s, bool /*visibleOnly*/)
{
    s.TCGridUnsupported = false;
    if (s.Options.SelectionSync == 0) return false;
    ResolveOwnTC(s);
    if (!TCWindowValid(s)) return false;
    // Driving the panel's file list comes with the file-manager link.
    return false;
}

void AutoTransferSelection(TViewerState& s)
{
    if (s.Options.SelectionSync != 1) return;
    KillTimer(AsHwnd(s.Wnd), ViewportSyncTimer);
    s.ViewportSyncPending = false;
    s.TCSyncFailed = !TransferSelection(s, false);
    UpdateStatusBar(s);
}

void ScheduleViewportSync(TViewerState& s)
{
    if (s.Options.SelectionSync != 1) return;
    s.ViewportSyncPending = true;
    SetTimer(AsHwnd(s.Wnd), ViewportSyncTimer, ViewportSyncDelayMs, nullptr);
}

void AutoTransferViewport(TViewerState& s)
{
    KillTimer(AsHwnd(s.Wnd), ViewportSyncTimer);
    if (!s.ViewportSyncPending) return;
    s.ViewportSyncPending = false;
    if (s.Options.SelectionSync != 1) return;
    s.TCSyncFailed = !TransferSelection(s, true);
    UpdateStatusBar(s);
}

void ManualTransferSelection(TViewerState& s)
{
    if (s.Options.SelectionSync != 2) return;
    if (!TransferSelection(s, true)) ShowTransferFailure(s);
}

void AttachKeyHook(TViewerState& /*s*/)
{
    // The hook needs a known file-manager window to be useful; it comes with
    // the file-manager link.
}

void DetachKeyHook(TViewerState& /*s*/) {}

void ForwardNumberKey(TViewerState& s, WPARAM key, LPARAM keyData)
{
    HWND lister = AsHwnd(s.Parent);
    PostMessageW(lister, WM_KEYDOWN, key, keyData);
    PostMessageW(lister, WM_KEYUP, key, 0);
}
