// The per-thread message hook that catches Ctrl+Shift+S meant for a manual-mode
// viewer while the focus is in the file manager's file list or elsewhere in a
// separate Lister window.
#include <algorithm>
#include <memory>
#include <vector>

#include "uTCLink.h"
#include "uWinHelpers.h"

namespace {

// Both exist only while at least one viewer of this thread is registered.
// The list is owned through a plain pointer: a thread-local object with a
// destructor would be destroyed at thread exit, possibly after the library
// was unloaded.
thread_local HHOOK KeyHook = nullptr;
thread_local std::vector<TViewerState*>* KeyHookViewers = nullptr;

void DestroyViewerList()
{
    std::unique_ptr<std::vector<TViewerState*>> list(KeyHookViewers);
    KeyHookViewers = nullptr;
}

bool IsTransferKey(const MSG& msg)
{
    return msg.message == WM_KEYDOWN && msg.wParam == 'S' && KeyHeld(VK_CONTROL) && KeyHeld(VK_SHIFT) &&
           !KeyHeld(VK_MENU);
}

bool IsSelfOrDescendant(HWND wnd, HWND ancestor) { return wnd && (wnd == ancestor || IsChild(ancestor, wnd)); }

// Whether the keystroke, with the focus on focus, is meant for viewer s.
bool KeyMeantFor(const TViewerState& s, HWND foreground, HWND focus)
{
    HWND viewer = AsHwnd(s.Wnd);
    if (s.Options.SelectionSync != SyncManual || !IsWindow(viewer) || !IsWindowVisible(viewer)) return false;
    HWND root = GetAncestor(viewer, GA_ROOT);
    if (!root || !foreground || GetAncestor(foreground, GA_ROOT) != root) return false;
    if (IsSelfOrDescendant(focus, viewer)) return true;
    HWND tc = AsHwnd(s.TCWindow);
    if (root != tc) return IsSelfOrDescendant(focus, root);  // a separate Lister window
    if (!tc || (s.TCSide != TCSideLeft && s.TCSide != TCSideRight)) return false;
    HWND list = reinterpret_cast<HWND>(SendMessageW(tc, WM_TC_QUERY, TCQueryFileList(s.TCSide), 0));
    return list && IsSelfOrDescendant(focus, list);
}

bool StillRegistered(const TViewerState* viewer)
{
    return KeyHookViewers && std::find(KeyHookViewers->begin(), KeyHookViewers->end(), viewer) != KeyHookViewers->end();
}

// Hands the keystroke to the most recently registered viewer it is meant for
// and turns it into a no-op message.
void HandOverTransferKey(MSG& msg)
{
    HWND foreground = GetForegroundWindow();
    HWND focus = GetFocus();
    // Indexes, checked each round: the file-list query in KeyMeantFor may let
    // a viewer detach.
    for (std::size_t k = KeyHookViewers->size(); k-- > 0;) {
        if (!KeyHookViewers || k >= KeyHookViewers->size()) continue;
        const TViewerState* viewer = (*KeyHookViewers)[k];
        if (!KeyMeantFor(*viewer, foreground, focus) || !StillRegistered(viewer)) continue;
        if (!PostMessageW(AsHwnd(viewer->Wnd), WM_TC_TRANSFER, 0, 0)) continue;
        msg.message = 0;
        msg.wParam = 0;
        msg.lParam = 0;
        return;
    }
}

}  // namespace

void AttachKeyHook(TViewerState& s)
{
    if (s.Options.SelectionSync != SyncManual) return;
    if (!KeyHookViewers) KeyHookViewers = std::make_unique<std::vector<TViewerState*>>().release();
    KeyHookViewers->push_back(&s);
    if (!KeyHook) KeyHook = SetWindowsHookExW(WH_GETMESSAGE, &KeyHookProc, nullptr, GetCurrentThreadId());
    if (KeyHook) return;
    KeyHookViewers->pop_back();  // not registered without a hook
    if (KeyHookViewers->empty()) DestroyViewerList();
}

void DetachKeyHook(TViewerState& s)
{
    if (!KeyHookViewers) return;
    auto& viewers = *KeyHookViewers;
    viewers.erase(std::remove(viewers.begin(), viewers.end(), &s), viewers.end());
    if (!viewers.empty()) return;
    if (KeyHook) UnhookWindowsHookEx(KeyHook);
    KeyHook = nullptr;
    DestroyViewerList();
}

LRESULT CALLBACK KeyHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    try {
        if (code == HC_ACTION && wParam == PM_REMOVE && msg && KeyHookViewers && IsTransferKey(*msg))
            HandOverTransferKey(*msg);
    } catch (...) {
        // The key goes on to the host as if no viewer were registered.
    }
    return CallNextHookEx(KeyHook, code, wParam, lParam);
}

HHOOK ThreadKeyHook() { return KeyHook; }
