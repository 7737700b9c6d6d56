// A stand-in for the file manager's Lister as far as a Lister plug-in sees it:
// a top-level Lister window that loads the plug-in library, reads its detect
// string and calls its exports in the order the host does. Used by the
// PinshotHostSim program and by the Windows tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "uWlxApi.h"

class THostSim {
public:
    THostSim();
    ~THostSim();  // closes the viewer, destroys the Lister window, unloads the library
    THostSim(const THostSim&) = delete;
    THostSim& operator=(const THostSim&) = delete;

    // Loads the plug-in library and looks up the eight exports; false when
    // the library or one export is missing. Then tells the plug-in, through
    // ListSetDefaultParams, the settings file the file manager recommends.
    bool LoadPlugin(const std::u16string& libraryPath);
    // That recommended file (in the system's ANSI code page), as the file
    // manager names its own settings file.
    std::string DefaultIniName = "C:\\lsplugin.ini";
    void UnloadPlugin();
    std::string DetectString() const;
    // Whether the detect string accepts path: a folder, or one of its EXT="..."
    // extensions.
    bool DetectAccepts(const std::u16string& path) const;

    // Creates the Lister window with a client area of width x height.
    bool CreateLister(int width, int height, bool visible);
    // ListLoadW with the Lister window as parent; true when a viewer came back.
    bool Open(const std::u16string& path, int showFlags = 0);
    bool OpenAnsi(const std::string& path, int showFlags = 0);  // ListLoad
    // ListLoadNextW for the open viewer; the plug-in's result.
    int OpenNext(const std::u16string& path, int showFlags = 0);
    int SendCommand(int command, int parameter);
    // The first part of the viewer's status bar; empty without one.
    std::u16string StatusText() const;
    // The viewer loads its photos in the background and shows the progress in
    // its status bar: handles messages until it no longer does, for at most
    // timeoutMs. True when the load has finished.
    bool WaitForLoad(int timeoutMs = 60000);
    // ListCloseWindow for the open viewer.
    void CloseViewer();

    HMODULE Library() const { return library_; }
    HWND Lister() const { return lister_; }
    HWND Viewer() const { return viewer_; }
    // Handles this thread's messages for ms milliseconds.
    static void PumpFor(int ms);
    // Handles messages until the Lister window is gone.
    void RunUntilClosed();

    // Key presses that reached the Lister window from the viewer.
    std::vector<WPARAM> ReceivedKeys;
    bool ClosedByEscape = false;

    // The export functions, valid after LoadPlugin.
    TListLoadW ListLoadW = nullptr;
    TListLoad ListLoad = nullptr;
    TListLoadNextW ListLoadNextW = nullptr;
    TListLoadNext ListLoadNext = nullptr;
    TListCloseWindow ListCloseWindow = nullptr;
    TListGetDetectString ListGetDetectString = nullptr;
    TListSendCommand ListSendCommand = nullptr;
    TListSetDefaultParams ListSetDefaultParams = nullptr;

private:
    static LRESULT CALLBACK ListerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleListerMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    HMODULE library_ = nullptr;
    HWND lister_ = nullptr;
    HWND viewer_ = nullptr;
};

// The plug-in file name of this build: PinshotLister.wlx64 or PinshotLister.wlx.
std::u16string PluginFileName();
// The client area of a window as it shows on screen (its child windows
// included), as 0x00RRGGBB pixels row by row from the top; redrawn first.
bool CaptureWindow(HWND wnd, int& width, int& height, std::vector<std::uint32_t>& pixels);
// CaptureWindow written as a PNG file.
bool SaveWindowPng(HWND wnd, const std::u16string& pngPath);
// PNG file of 24-bit pixels (0x00RRGGBB, rows from the top).
bool WritePng(const std::u16string& path, int width, int height, const std::vector<std::uint32_t>& pixels);
