// The file manager's window protocol as the plug-in, the launcher and the
// host simulator use it: the main window's class, the query message and its
// codes, and the WM_COPYDATA path request and reply. No <windows.h>, so the
// portable core can name the window class too.
#pragma once

#include <cstdint>

// Class name of the file manager's main window (compared ignoring ASCII case).
inline constexpr char16_t TCWindowClass[] = u"TTOTAL_CMD";
// Buffer, in characters, into which a window's class name is read for that comparison.
inline constexpr int TCClassNameChars = 64;

// Panels as the file manager numbers them.
inline constexpr std::int32_t TCSideLeft = 1;
inline constexpr std::int32_t TCSideRight = 2;

// WM_USER + 50, sent to the main window with lParam 0; wParam is a query code.
inline constexpr unsigned WM_TC_QUERY = 0x0400 + 50;
// Time-out of every timed send to the main window; a hung window fails at once.
inline constexpr unsigned TCQueryTimeoutMs = 1000;

// Query codes: the answer is the file list box of a side, the panel window
// that contains it, the active side, the item count or the view mode of a side.
constexpr std::uintptr_t TCQueryFileList(std::int32_t side) { return static_cast<std::uintptr_t>(side); }
constexpr std::uintptr_t TCQueryPanel(std::int32_t side) { return 14 + static_cast<std::uintptr_t>(side); }
inline constexpr std::uintptr_t TCQueryActiveSide = 1000;
constexpr std::uintptr_t TCQueryItemCount(std::int32_t side) { return 1000 + static_cast<std::uintptr_t>(side); }
constexpr std::uintptr_t TCQueryViewMode(std::int32_t side) { return 1014 + static_cast<std::uintptr_t>(side); }
// View mode answer of a panel that shows thumbnails instead of a list.
inline constexpr std::intptr_t TCThumbnailViewMode = 5;

// WM_COPYDATA to the main window (wParam: the asking window) with this tag and
// the 3 bytes "LP" or "RP" and a zero asks for a panel's folder; the main
// window answers with WM_COPYDATA tagged TCPathReplyTag holding the folder as
// UTF-16 text, before its send returns.
inline constexpr std::uintptr_t TCPathRequestTag = 0x5747;  // "GW"
inline constexpr std::uintptr_t TCPathReplyTag = 0x5752;    // "RW"
inline constexpr char TCPathRequestLeft[3] = {'L', 'P', 0};
inline constexpr char TCPathRequestRight[3] = {'R', 'P', 0};

// Starting the file manager so that its viewer shows a file: the program named
// by this environment variable, with TCOpenInViewerSwitch, a blank and the
// double-quoted path.
inline constexpr char16_t TCExecutableVariable[] = u"COMMANDER_EXE";
inline constexpr char16_t TCOpenInViewerSwitch[] = u"/S=L";
