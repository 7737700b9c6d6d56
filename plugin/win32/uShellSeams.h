// The system calls of the Win32 shell that tests replace, in one record: the
// real ones by default; tests install fakes for one scope (TSeamsGuard of the
// test support) and get the originals back.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "model/uSeams.h"
#include "uPlatform.h"

struct TShellSeams {
    // Runs once the viewer window exists, before CreateMapViewer returns: none
    // in the plug-in; tests make it throw to show that a failed creation
    // leaves no window, timer or worker behind.
    void (*AfterViewerWindowCreated)(HWND wnd);
    // How text reaches the clipboard.
    bool (*CopyTextToClipboard)(HWND owner, std::u16string_view text);
    // The settings write of the home position, and its error box.
    bool (*HomeSaver)(bool hasHome, double latitude, double longitude);
    int(WINAPI* HomeMessageBox)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
    // How a web page is opened.
    HINSTANCE(WINAPI* OpenInBrowser)(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                                     const wchar_t* folder, INT show);
    // How a photo is opened with its program.
    HINSTANCE(WINAPI* OpenFile)(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                                const wchar_t* folder, INT show);
    // Starts the visible-area transfer timer; tests send the timer message themselves.
    UINT_PTR(WINAPI* StartViewportSyncTimer)(HWND wnd, UINT_PTR id, UINT delayMs, TIMERPROC proc);
    // Shows the manual-mode transfer failures; tests make it never block.
    int(WINAPI* TransferMessageBox)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
    // The system shell's thumbnail provider, which ShellThumbnailWithDeadline
    // runs on a thread of its own; tests make it block.
    TShellThumbnailFunc ShellThumbnailProvider;
    // The DPI of a viewer window (WindowDPI); tests show the viewer at other DPIs.
    std::int32_t (*ViewerDpi)(plat::TWindowHandle wnd);
};

// The one record of the process, made on first use.
TShellSeams& ShellSeams();
