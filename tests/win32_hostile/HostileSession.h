// One viewer session on a hostile path as the file manager runs it: the
// plug-in library in the host simulator's Lister window, tiles from the local
// tile server in its 1024-pixel mode. Open, zoom through every level, close,
// and wait for the threads to end, while another thread keeps asking the
// window's thread WM_NULL and samples the process's private bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Sampling and the guard that ends a run that has hung.
inline constexpr DWORD PingIntervalMs = 100;
inline constexpr DWORD PingTimeoutMs = 1000;
// A window thread that answers nothing for this long is taken as frozen: the
// session prints what it has and ends the process, so no run hangs for good.
inline constexpr ULONGLONG HangLimitMs = 60'000;
// Zoom steps stop being sent after this (a viewer that needs half a minute per
// level would otherwise take a quarter of an hour).
inline constexpr ULONGLONG ZoomPhaseLimitMs = 60'000;
// How long the thread count may take to return to its start after closing.
inline constexpr DWORD ThreadsSettleMs = 10'000;

struct TSessionSetup {
    std::u16string PluginFile;
    std::u16string Folder;        // for the settings file and the tile cache (trailing separator)
    std::u16string TileEndpoint;  // URL template of the standard style
    std::u16string Path;          // what Lister opens
    std::string Label;            // the row's name
};

struct TSessionResult {
    bool Opened = false;
    ULONGLONG OpenMs = 0;   // ListLoadW
    ULONGLONG CloseMs = 0;  // ListCloseWindow
    ULONGLONG LongestGapMs = 0;  // longest time between two answered WM_NULL
    int FailedPings = 0;         // SendMessageTimeout calls that got no answer
    int ZoomSteps = 0;           // wheel steps sent
    int ZoomStepsPlanned = 0;
    std::uint64_t PeakPrivateBytes = 0;
    int ThreadsBefore = 0;
    int PeakThreads = 0;   // most threads seen while the viewer was open
    int ThreadsAfter = 0;  // once back to ThreadsBefore, or when ThreadsSettleMs ran out
};

TSessionResult RunViewerSession(const TSessionSetup& setup);

// A row of the measurement table and its heading.
std::string SessionTableHeading();
std::string SessionRow(const std::string& label, const TSessionResult& r);

