// The link to the owning file-manager window: finding it, asking it for a
// panel's folder, passing the map's selection or visible photos to its file
// list, and the keyboard hook for manual transfers.
#pragma once

#include <windows.h>

#include <string>

#include "photos/uManifest.h"
#include "uTCProtocol.h"
#include "viewer/uViewerMessages.h"
#include "viewer/uViewerState.h"

inline constexpr UINT ViewportSyncDelayMs = 150;  // timer ViewportSyncTimer

// Takes the file manager a source came from: its window, process and panel.
void ReadTCOrigin(TViewerState& s, const TManifestOrigin& origin);
// Top-level window enumeration callback: stores into *place the first
// "TTOTAL_CMD" window of this process and stops there.
BOOL CALLBACK FindOwnTC(HWND wnd, LPARAM place);
// Fills TCWindow, TCPid and TCSide from the windows of this process when
// TCWindow is not known yet.
void ResolveOwnTC(TViewerState& s);
// Asks the file manager for the folder of panel TCSide; true when a non-empty
// path came back. The reply arrives as WM_COPYDATA while the query waits.
bool QueryTCPath(TViewerState& s, std::u16string& path);
// Takes a WM_COPYDATA path reply into TCReply when one is awaited from
// TCWindow and the record is well formed; false for any other message.
bool AcceptTCReply(TViewerState& s, WPARAM wParam, LPARAM lParam);

// Selects in the panel's file list the visible photos (VisibleOnly) or the
// selected ones, and deselects every other item; true when the panel
// selection now matches. Every check runs before the first item is changed.
bool TransferSelection(TViewerState& s, bool visibleOnly);
// Automatic mode: transfers the selection and shows the outcome.
void AutoTransferSelection(TViewerState& s);
// Automatic mode: (re)starts the 150 ms timer for a visible-area transfer.
void ScheduleViewportSync(TViewerState& s);
// Runs a pending visible-area transfer now.
void AutoTransferViewport(TViewerState& s);
// Manual mode: transfers the visible photos; failures are shown in a message box.
void ManualTransferSelection(TViewerState& s);

// Registers the viewer for Ctrl+Shift+S caught in the file manager (manual mode).
void AttachKeyHook(TViewerState& s);
void DetachKeyHook(TViewerState& s);
// The message hook of this thread's registered viewers.
LRESULT CALLBACK KeyHookProc(int code, WPARAM wParam, LPARAM lParam);
// This thread's hook handle, 0 when no viewer is registered.
HHOOK ThreadKeyHook();
// Posts the key down and up to the Lister window: the keys the map does not
// use reach the host this way, once.
void ForwardKeyToLister(TViewerState& s, WPARAM key, LPARAM keyData);
