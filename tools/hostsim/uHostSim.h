// A stand-in for the file manager's Lister as far as a Lister plug-in sees it:
// a top-level Lister window that loads the plug-in library, reads its detect
// string and calls its exports in the order the host does. Used by the
// PinshotHostSim program and by the Windows tests.
//
// Two host styles: Commander, the file manager the plug-in is written for
// (the default), and Dc, the habits measured in a second real host:
// ListSetDefaultParams (size 32012, version 2.0, "<dir>\wlx.ini") before the
// first load and again for each viewer; show flags 0x62; a parent of class
// "Window", hidden during ListLoadW and sized afterwards; every WM_KEYDOWN the
// plug-in's window answers with 0 posted again to that parent, which acts on
// it as the host does; folders offered only where the detect string matches
// EXT=""; COMMANDER_INI naming an XML file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uWlxApi.h"

enum class THostStyle { Commander, Dc };

// "tc" or "dc"; false for another name.
bool ParseHostStyle(std::u16string_view name, THostStyle& style);
// Whether a detect string accepts a file whose extension is ext (without the
// dot; empty for a folder): EXT="..." and EXT!="...", MULTIMEDIA (true),
// FORCE and every other term (false), combined with & | ! and parentheses.
bool DetectStringMatches(std::string_view detect, std::u16string_view ext);

// Closes the message boxes that appear on this thread while it lives (also
// inside their own modal loops) and keeps their texts.
class TMessageBoxCloser {
public:
    TMessageBoxCloser();
    ~TMessageBoxCloser();
    TMessageBoxCloser(const TMessageBoxCloser&) = delete;
    TMessageBoxCloser& operator=(const TMessageBoxCloser&) = delete;

    std::vector<std::u16string> Texts;

private:
    static void CALLBACK Check(HWND, UINT, UINT_PTR, DWORD);
    UINT_PTR timer_ = 0;
};

class THostSim {
public:
    explicit THostSim(THostStyle style = THostStyle::Commander);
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

    THostStyle Style() const { return style_; }

    // Creates the Lister window with a client area of width x height.
    bool CreateLister(int width, int height, bool visible);
    // Quick view: the Lister area as a child of parent (a panel of the main
    // window); a viewer opened in it leaves the keyboard focus where it is.
    bool CreateQuickView(HWND parent, int width, int height);
    // ListLoadW with the Lister window as parent; true when a viewer came back.
    // A declined path counts as shown by the host's next viewer.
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

    // The files of the panel behind the Lister, for the keys that step
    // through them (N and P); the cursor on index current.
    void SetPanelFiles(std::vector<std::u16string> files, int current = 0);
    // The panel's cursor moved to index (quick view, N, P): the plug-in's
    // viewer shows the file when its detect string accepts it (ListLoadNextW,
    // or ListLoadW without a viewer); otherwise, or when it declines, the
    // viewer is closed and the host shows the file with its next viewer.
    bool ShowPanelFile(int index);
    int PanelIndex() const { return panelIndex_; }

    HMODULE Library() const { return library_; }
    HWND Lister() const { return lister_; }
    HWND Viewer() const { return viewer_; }
    // Handles this thread's messages for ms milliseconds.
    static void PumpFor(int ms);
    // Handles messages until the Lister window is gone.
    void RunUntilClosed();

    // What the host did. Key presses that reached the Lister window from the
    // viewer, and those of them it acted on.
    std::vector<WPARAM> ReceivedKeys;
    std::vector<WPARAM> ActedKeys;
    bool ClosedByEscape = false;
    struct TCommand {
        int Command;
        int Parameter;
    };
    std::vector<TCommand> Commands;          // ListSendCommand calls
    std::vector<std::u16string> Loads;       // paths given to ListLoadW / ListLoadNextW
    std::vector<std::u16string> Fallbacks;   // paths the host showed with its next viewer
    int DefaultParamsCalls = 0;
    int Searches = 0;                        // F3, Shift+F3, F7: ListSearchTextW, which the plug-in lacks
    int ViewSwitches = 0;                    // digit keys: the host's own view, the plug-in closed
    bool ParentVisibleDuringLoad = false;    // during the last ListLoadW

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
    static LRESULT CALLBACK RepostProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self);
    LRESULT HandleListerMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    bool CreateListerWindow(HWND parent, int width, int height, bool visible);
    void TellDefaultParams();
    void ActOnKey(WPARAM key);
    void StepPanel(int step);
    void FallBack(const std::u16string& path);

    THostStyle style_;
    HMODULE library_ = nullptr;
    std::u16string libraryPath_;
    HWND lister_ = nullptr;
    HWND viewer_ = nullptr;
    bool listerShown_ = false;  // once a viewer is in it (Dc)
    bool quickView_ = false;
    std::vector<std::u16string> panelFiles_;
    int panelIndex_ = 0;
    int viewParams_ = 0;  // the host's lc_newparams flags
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
